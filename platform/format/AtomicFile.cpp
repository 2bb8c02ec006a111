#include "platform/format/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::format {
namespace {

[[noreturn]] void failWriting(const std::filesystem::path& file, const std::string& what) {
    throw std::runtime_error("cannot save " + file.string() + ": " + what);
}

} // namespace

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) failWriting(file, std::strerror(errno));
    auto fail = [&](const std::string& what) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        failWriting(file, what);
    };
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(std::strerror(errno));
        }
        written += static_cast<size_t>(n);
    }
    // Keep the permissions of the file being replaced; a new one is 0644.
    struct stat existing {};
    const mode_t mode = ::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(descriptor, mode) != 0 || ::fsync(descriptor) != 0) fail(std::strerror(errno));
    if (::close(descriptor) != 0) {
        ::unlink(temporary.c_str());
        failWriting(file, std::strerror(errno));
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string what = std::strerror(errno);
        ::unlink(temporary.c_str());
        failWriting(file, what);
    }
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
