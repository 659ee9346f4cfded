// The engine as a command for the shell loop of bench_nspage:
//   ns_clean <input.wav> <output.wav> <policy>
#include "NoiseSuppression.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    return noise_suppression(argv[1], argv[2], std::atoi(argv[3])) ? 0 : 1;
}
