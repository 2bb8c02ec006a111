#pragma once

#include <functional>
#include <string>

namespace vexa::test {

// Wall time and CPU time of some work, the CPU time counting this process and
// the programs it ran, so a benchmark can set ours beside a command-line peer's.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing timed(const std::function<void()>& work);

// Runs a shell command of the benchmark's own making; ends the program when it fails.
void run(const std::string& command);

} // namespace vexa::test
