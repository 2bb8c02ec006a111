#include "platform/concurrency/CoreWait.h"

#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace vexa::concurrency {

// The thread's schedstat reads "<ns on a core> <ns waiting for one> <time slices>".
double secondsWaitingForACore() {
    const int file = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char text[128];
    const ssize_t size = ::read(file, text, sizeof text);
    ::close(file);
    if (size <= 0) return 0;
    const char* end = text + size;
    uint64_t running = 0, waiting = 0;
    auto read = std::from_chars(text, end, running);
    if (read.ec != std::errc() || read.ptr == end || *read.ptr != ' ') return 0;
    read = std::from_chars(read.ptr + 1, end, waiting);
    return read.ec == std::errc() ? static_cast<double>(waiting) * 1e-9 : 0;
}

} // namespace vexa::concurrency
