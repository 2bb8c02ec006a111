/*
 * Opens one regular file and reads ranges of it by offset. The constructor fixes the length that
 * read later clamps to, and the descriptor stays open until the destructor. read uses pread, so no
 * file position is shared between calls.
 */
#include "platform/format/ReadHandle.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vexa::format {

namespace {

// Takes the reason from errno, so nothing that may change errno can come between the failed call
// and this one.
[[noreturn]] void fail(const char* operation, const std::filesystem::path& file) {
    throw std::filesystem::filesystem_error(operation, file, std::error_code(errno, std::generic_category()));
}

} // namespace

ReadHandle::ReadHandle(const std::filesystem::path& file) : path_(file) {
    descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) fail("cannot open", file);
    struct stat status {};
    // The error is held in a variable because close may overwrite errno.
    int error = ::fstat(descriptor_, &status) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        ::close(descriptor_);
        errno = error;
        fail("cannot read", file);
    }
    length_ = static_cast<std::uint64_t>(status.st_size);
}

ReadHandle::~ReadHandle() {
    // Nothing was written, so an error on closing loses nothing.
    ::close(descriptor_);
}

std::vector<std::uint8_t> ReadHandle::read(std::uint64_t offset, std::uint64_t count) const {
    // Also keeps the subtraction below from wrapping round to a huge count.
    if (offset >= length_) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, length_ - offset)));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got =
            ::pread(descriptor_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path_);
        }
        // The file has become shorter since it was opened; the resize below drops the unread tail.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace vexa::format
