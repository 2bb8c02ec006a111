#pragma once

#include <sched.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// Rows that launch the editor run each in a process of their own, on two
// cores: the peak resident memory of that process's children is then the peak
// of the row's editor alone, and a row's figures do not depend on how many
// cores the machine has.
namespace vexa::bench {

// Keeps the calling process, and so the editor it starts, to two cores.
inline void pinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    sched_setaffinity(0, sizeof two, &two);
}

// What `run` returns, run in a child process pinned to two cores; the
// figures' defaults when the child could not run or report.
template <class Run> auto inRowProcess(Run run) {
    using Figures = std::invoke_result_t<Run>;
    static_assert(std::is_trivially_copyable_v<Figures>, "the figures cross a pipe as bytes");
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return Figures{};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        pinToTwoCores();
        const Figures figures = run();
        const ssize_t written = write(pipeEnds[1], &figures, sizeof figures);
        _exit(written == sizeof figures ? 0 : 1);
    }
    close(pipeEnds[1]);
    Figures figures;
    if (child < 0 || read(pipeEnds[0], &figures, sizeof figures) != sizeof figures) figures = {};
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return figures;
}

// The word a figure that misses its target carries.
inline const char* mark(bool met) {
    return met ? "" : " MISSED";
}

} // namespace vexa::bench
