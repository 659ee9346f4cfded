// amr_encode <raw 8 kHz mono s16le> <out.amr> <bit rate, e.g. 12.20k>
#include "AmrEncoder.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        fprintf(stderr, "usage: amr_encode in.pcm out.amr 12.20k\n");
        return 2;
    }
    return amr::encodeFile(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                           amr::modeFor(QString::fromLatin1(argv[3])))
               ? 0
               : 1;
}
