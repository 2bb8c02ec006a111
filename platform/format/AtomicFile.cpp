#include "platform/format/AtomicFile.h"

#include "platform/format/Leftovers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::format {
namespace {

[[noreturn]] void failWriting(const std::filesystem::path& file, const std::string& what) {
    throw SaveError(file, what);
}

std::mutex faultLock;
std::optional<FullDisk> fullDisk;

std::optional<FullDisk> currentFault() {
    const std::lock_guard hold(faultLock);
    return fullDisk;
}

// write(2) as a disk that fills after the fault's byte would answer it.
ssize_t writeSome(int descriptor, const char* data, size_t size, size_t offset,
                  const std::optional<FullDisk>& fault) {
    if (fault && fault->at == FullDisk::At::data) {
        if (offset >= fault->byte) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, fault->byte - offset);
    }
    return ::write(descriptor, data, size);
}

bool failsAt(const std::optional<FullDisk>& fault, FullDisk::At at) {
    if (!fault || fault->at != at) return false;
    errno = ENOSPC;
    return true;
}

// The rename itself on the disk, so a crash soon after cannot bring the old file back.
void syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

void simulateFullDisk(std::optional<FullDisk> fault) {
    const std::lock_guard hold(faultLock);
    fullDisk = fault;
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const auto fault = currentFault();
    removeLeftovers(file.parent_path());
    const std::string temporary = (file.parent_path() / workingName(file.filename().string())).string();
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) failWriting(file, std::strerror(errno));
    auto fail = [&](const std::string& what) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        failWriting(file, what);
    };
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n =
            writeSome(descriptor, bytes.data() + written, bytes.size() - written, written, fault);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(std::strerror(errno));
        }
        written += static_cast<size_t>(n);
    }
    // Keep the permissions of the file being replaced; a new one is 0644.
    struct stat existing {};
    const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(descriptor, mode) != 0 || failsAt(fault, FullDisk::At::sync) || ::fsync(descriptor) != 0)
        fail(std::strerror(errno));
    if (failsAt(fault, FullDisk::At::flush)) fail(std::strerror(errno));
    if (::close(descriptor) != 0) {
        const std::string what = std::strerror(errno);
        ::unlink(temporary.c_str());
        failWriting(file, what);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string what = std::strerror(errno);
        ::unlink(temporary.c_str());
        failWriting(file, what);
    }
    syncFolder(file.parent_path());
}

std::string readWholeFile(const std::filesystem::path& file, size_t limit) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot open " + file.string());
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw std::runtime_error("cannot read " + file.string() + ": " + error.message());
    if (size > limit) throw std::runtime_error("cannot read " + file.string() + ": the file is too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

} // namespace vexa::format
