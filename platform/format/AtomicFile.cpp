/*
 * Writes, moves and copies files so that a finished name does not show partial content. New bytes
 * go to a WorkingFile beside the target, in the order write, finish, then replace or place; if it
 * is destroyed before that last step succeeds, the working file is removed. writeFileAtomically
 * replaces its target, while moveAside and keepCopy walk numbered names and rely on
 * renameNoReplace, which reports a taken name through errno. Write failures are raised as
 * SaveError, which keepCopy turns into CopyError.
 */
#include "platform/format/AtomicFile.h"

#include "platform/format/Leftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vexa::format {
namespace {

[[noreturn]] void failWriting(const std::filesystem::path& file, int code) {
    throw SaveError(file, std::strerror(code), code);
}

// Guards fullDisk. Each WorkingFile copies the fault when it is made, so a later change does not
// affect a write under way.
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
        // Cuts short a write that would cross the fault: with byte 10, offset 8 and size 5, only 2
        // bytes go out, and the next call, at offset 10, fails.
        size = std::min(size, fault->byte - offset);
    }
    return ::write(descriptor, data, size);
}

// Sets errno as a failing system call would, so finish can report both kinds in the same way.
bool failsAt(const std::optional<FullDisk>& fault, FullDisk::At at) {
    if (!fault || fault->at != at) return false;
    errno = ENOSPC;
    return true;
}

// The rename itself on the disk, so a crash soon after cannot bring the old file back.
void syncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the rename has already happened, so a folder that cannot be opened or synced is
    // not reported as a failure.
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// A file written under a working name beside `file` (workingName), removed
// unless it was moved to its own name.
class WorkingFile {
  public:
    // Members are initialised in declaration order, so path_ must stay declared before
    // descriptor_, which opens it. O_EXCL refuses a working name that already exists, and mode
    // 0600 keeps the content from other users until finish sets the final mode.
    explicit WorkingFile(const std::filesystem::path& file)
        : file_(file), fault_(currentFault()),
          path_((file.parent_path() / workingName(file.filename().string())).string()),
          descriptor_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
        if (descriptor_ < 0) failWriting(file_, errno);
    }
    ~WorkingFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (!placed_) ::unlink(path_.c_str());
    }
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;

    void write(std::string_view bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n =
                writeSome(descriptor_, bytes.data() + done, bytes.size() - done, written_, fault_);
            if (n < 0) {
                if (errno == EINTR) continue;
                failWriting(file_, errno);
            }
            // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
            // written_ counts across calls because the simulated fault is placed by its offset in
            // the whole file.
            done += static_cast<size_t>(n);
            written_ += static_cast<size_t>(n);
        }
    }
    // Gives it `mode` and puts it on the disk, every step checked; the file
    // as written, which a rename leaves as it is.
    FileStamp finish(mode_t mode) {
        struct stat written {};
        // The chain stops at the first failure, so errno still belongs to that step when it is
        // reported. The mode is set before the sync so that the sync covers it too.
        if (::fchmod(descriptor_, mode) != 0 || failsAt(fault_, FullDisk::At::sync) ||
            ::fsync(descriptor_) != 0 || failsAt(fault_, FullDisk::At::flush) ||
            ::fstat(descriptor_, &written) != 0)
            failWriting(file_, errno);
        // descriptor_ becomes -1 before the close is checked, so the destructor does not close it
        // a second time when the close fails.
        if (::close(std::exchange(descriptor_, -1)) != 0) failWriting(file_, errno);
        return fileStamp(written);
    }
    // Renames it over `file`.
    void replace() {
        if (::rename(path_.c_str(), file_.c_str()) != 0) failWriting(file_, errno);
        placed_ = true;
    }
    // Renames it to `name`, which must not exist yet; false when it does.
    bool place(const std::filesystem::path& name) {
        if (!renameNoReplace(path_, name)) {
            // placed_ stays false here, so the working file remains and can be tried under another
            // name.
            if (errno == EEXIST) return false;
            failWriting(name, errno);
        }
        placed_ = true;
        return true;
    }

  private:
    std::filesystem::path file_;
    std::optional<FullDisk> fault_;
    std::string path_;
    int descriptor_;
    size_t written_ = 0;
    bool placed_ = false;
};

// Writes what `file` holds into `copy`, with the file's permissions.
void copyInto(WorkingFile& copy, const std::filesystem::path& file) {
    // Closes the source on every way out, including a throw from copy.write.
    const struct Source {
        int descriptor;
        ~Source() {
            if (descriptor >= 0) ::close(descriptor);
        }
    } in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat source {};
    if (in.descriptor < 0 || ::fstat(in.descriptor, &source) != 0) failWriting(file, errno);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.descriptor, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWriting(file, errno);
        if (n == 0) break;
        copy.write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    // The mask drops the file type bits from st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    copy.finish(source.st_mode & 07777);
}

// Whether two files hold the same bytes.
bool sameBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code sizeOfA, sizeOfB;
    // file_size returns the same value for every failure, so two unreadable files would pass as
    // equal in size without the checks of both error codes.
    if (std::filesystem::file_size(a, sizeOfA) != std::filesystem::file_size(b, sizeOfB) || sizeOfA ||
        sizeOfB)
        return false;
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        // The last, short read sets eof and fail but still delivers gcount bytes, so they are
        // compared before the loop tests the streams. A file of exactly 65536 bytes takes a second
        // round with a count of 0.
        if (first.gcount() != second.gcount() ||
            !std::equal(x.begin(), x.begin() + first.gcount(), y.begin()))
            return false;
    }
    return first.eof() && second.eof() && !first.bad() && !second.bad();
}

} // namespace

void simulateFullDisk(std::optional<FullDisk> fault) {
    const std::lock_guard hold(faultLock);
    fullDisk = fault;
}

FileStamp writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    return writeFileAtomically(file, [bytes](const ByteSink& write) { write(bytes); });
}

FileStamp writeFileAtomically(const std::filesystem::path& file,
                              const std::function<void(const ByteSink&)>& write) {
    removeLeftovers(file.parent_path());
    WorkingFile working(file);
    write([&working](std::string_view piece) { working.write(piece); });
    // Keep the permissions of the file being replaced; a new one is 0644.
    struct stat existing {};
    const FileStamp written =
        working.finish(::stat(file.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
    // Must come after finish: a rename ahead of the sync could leave the name on incomplete data
    // after a crash.
    working.replace();
    syncFolder(file.parent_path());
    return written;
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL and ENOSYS say that the flag or the call is not supported. Other errors, EEXIST among
    // them, are the real answer and stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // No no-replace rename here: a hard link fails on an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

std::filesystem::path asideName(const std::filesystem::path& file, std::string_view label, int n) {
    // += extends the file name itself, where /= would add a path component.
    std::filesystem::path name = file;
    name += "." + std::string(label) + (n > 1 ? std::to_string(n) : "");
    return name;
}

std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view label) {
    for (int n = 1; n < 1000; ++n) {
        const std::filesystem::path name = asideName(file, label, n);
        // The rename itself tests whether the name is free, which leaves no gap between looking
        // and moving in which another process could take it.
        if (renameNoReplace(file, name)) {
            syncFolder(file.parent_path());
            return name;
        }
        if (errno != EEXIST)
            throw CopyError(file, "it could not be moved aside (" + std::string(std::strerror(errno)) + ")");
    }
    throw CopyError(file, "it could not be moved aside (every name for it is taken)");
}

KeptCopy keepCopy(const std::filesystem::path& file, std::string_view label, const KeepsAlready& keeps,
                  const CopyNames& earlier) {
    // The earlier names are expected without gaps: the first one that cannot be looked at ends the
    // search.
    if (earlier)
        for (int n = 1; n < 1000; ++n) {
            const std::filesystem::path name = earlier(n);
            struct stat taken {};
            if (::lstat(name.c_str(), &taken) != 0) break;
            // lstat does not follow links, so a symbolic link fails the S_ISREG test and does not
            // count as a copy.
            if (S_ISREG(taken.st_mode) && sameBytes(file, name)) return {name, false};
        }
    try {
        // Lives inside the try block, so a failure removes the working file before the handler
        // runs. It stays empty until a free name is found, which spares the copying when an
        // existing copy will do.
        std::optional<WorkingFile> copy;
        for (int n = 1; n < 1000;) {
            const std::filesystem::path name = asideName(file, label, n);
            struct stat taken {};
            if (::lstat(name.c_str(), &taken) == 0) {
                if (S_ISREG(taken.st_mode) && (sameBytes(file, name) || (keeps && keeps(name))))
                    return {name, false};
                ++n;
                continue;
            }
            // Not taken, but unusable: the next names would fail alike.
            if (errno != ENOENT) failWriting(name, errno);
            // Copied once only: if the name is lost to another process, the finished working file
            // is reused for the next free one.
            if (!copy) {
                copy.emplace(name);
                copyInto(*copy, file);
            }
            // On false, n is unchanged, so the next round examines the file that has just taken
            // this name and may accept it as the copy.
            if (copy->place(name)) {
                syncFolder(name.parent_path());
                return {name, true};
            }
            // Taken meanwhile, perhaps by another read's copy of the same bytes: looked at again.
        }
        throw SaveError(file, "every name for it is taken");
    } catch (const SaveError& failure) {
        // A full disk, a used-up quota and a file size limit all count as lack of room.
        const bool noRoom = failure.code == ENOSPC || failure.code == EDQUOT || failure.code == EFBIG;
        throw CopyError(file, noRoom ? "there was no room to keep a copy"
                                     : "no copy could be kept (" + failure.reason + ")");
    }
}

std::string readWholeFile(const std::filesystem::path& file, size_t limit) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot open " + file.string());
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw std::runtime_error("cannot read " + file.string() + ": " + error.message());
    // Checked before the string is allocated, so an oversized file costs no memory.
    if (size > limit) throw std::runtime_error("cannot read " + file.string() + ": the file is too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    // Asks for exactly the size measured above: a file that has shrunk since then fails here,
    // bytes added since are not read, and an empty file gives an empty string.
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + file.string());
    return bytes;
}

} // namespace vexa::format
