#pragma once

#include <cstdint>
#include <sys/resource.h>

namespace vexa::test {

// Files of this process cannot grow past `bytes` while it lives: a write
// beyond fails (EFBIG) as it would on a disk that filled up at that byte.
// Works without privileges; SIGXFSZ is ignored meanwhile.
class DiskLimit {
  public:
    explicit DiskLimit(uint64_t bytes);
    ~DiskLimit();
    DiskLimit(const DiskLimit&) = delete;
    DiskLimit& operator=(const DiskLimit&) = delete;

  private:
    struct rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};

} // namespace vexa::test
