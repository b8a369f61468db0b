// Runs a command with its standard input from a file and its standard output
// thrown away, and prints its wall time, CPU time and peak resident memory.
//
// usage: measure_run LABEL INPUT_FILE COMMAND [ARGS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage: measure_run LABEL INPUT_FILE COMMAND [ARGS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int in = open(argv[2], O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execv(argv[3], argv + 3);
        _exit(127);
    }
    if (child < 0) {
        std::printf("measure_run: fork failed\n");
        return 1;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6;
    const double system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    std::printf("%-22s wall %8.3f s   cpu %8.3f s (user %.3f, sys %.3f)   peak rss %7.1f MB   exit %d\n",
                argv[1], wall, user + system, user, system, usage.ru_maxrss / 1024.0,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
