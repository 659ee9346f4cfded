// A child for the process tests: "ignore-term" ignores SIGTERM and waits,
// "crash" dies of a signal, "file-on-term <path>" makes that file on its way
// out after SIGTERM, as an ffmpeg still opening its output does.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t termed = 0;
void onTerm(int)
{
    termed = 1;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "file-on-term") == 0) {
        std::signal(SIGTERM, onTerm);
        for (int i = 0; i < 600 && !termed; ++i)
            usleep(100000);
        usleep(100000);
        if (std::FILE *f = std::fopen(argv[2], "w"))
            std::fclose(f);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        return 0;
    }
    std::signal(SIGTERM, SIG_IGN);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i)
        usleep(100000);
    return 0;
}
