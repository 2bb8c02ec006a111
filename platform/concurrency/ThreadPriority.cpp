#include "platform/concurrency/ThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace vexa::concurrency {

// On Linux a nice value set with the thread's own id holds for that thread alone.
int threadNiceValue() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? nice : 0;
}

int lowerThreadPriority(int steps) {
    const int lowest = 19;
    const int target = std::min(lowest, threadNiceValue() + std::max(0, steps));
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), target);
    return threadNiceValue();
}

} // namespace vexa::concurrency
