/*
 * Lowers the process's soft file size limit for one object's lifetime, then puts back the limit
 * and signal handler it found.
 */
#include "support/DiskLimit.h"

#include <csignal>
#include <stdexcept>

namespace vexa::test {

DiskLimit::DiskLimit(uint64_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        throw std::runtime_error("cannot read the file size limit");
    // The default action of this signal ends the process; ignored, the write itself fails instead.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous_;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("cannot limit the file size");
}

DiskLimit::~DiskLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace vexa::test
