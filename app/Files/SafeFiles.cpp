/*
 * Copies, renames, numbers and compares files through POSIX calls, so that a copy or rename
 * doesn't overwrite an existing name. A copy opens both files, moves the bytes in chunks and then
 * gives the target the source's times, which the quick comparison relies on later. Copying reports
 * failure by throwing FileError with the system's reason, while the rename and the comparisons
 * answer false. Paths are turned into the file system's encoding at each call.
 */
#include "app/Files/SafeFiles.h"

#include "Project/Photo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::app {
namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

std::string describe(const QString& action, const QString& path, int error) {
    return action.toStdString() + " " + QFileInfo(path).fileName().toStdString() + ": " +
           std::strerror(error);
}

// An open descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

// A write may take fewer bytes than asked, so this goes on from where the last one ended; a
// signal's interruption is simply retried.
void writeAll(int fd, const char* data, size_t size, const QString& target) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe(QStringLiteral("Couldn't write"), target, errno));
        }
        data += written;
        size -= size_t(written);
    }
}

// Reads until `size` bytes came or the file ended; the count read.
size_t readChunk(int fd, char* data, size_t size, const QString& source) {
    size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, data + total, size - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError(describe(QStringLiteral("Couldn't read"), source, errno));
        }
        // End of the file: the count returned is then below `size`, and 0 if nothing was left.
        if (got == 0) break;
        total += size_t(got);
    }
    return total;
}

// Copies the whole file, letting the kernel move the bytes while it can.
void copyChunks(int in, int out, const QString& source, const QString& target, std::stop_token stop,
                const CopyProgress& progress) {
    int64_t count = 0;
    bool kernelCopy = true;
    std::unique_ptr<char[]> buffer;
    for (;;) {
        // A stop is noticed between chunks, so it waits for the current one. No other error here
        // passes true to FileError.
        if (stop.stop_requested()) throw FileError("Copy stopped", true);
        int64_t moved = -1;
        if (kernelCopy) {
            // With null offsets the kernel moves both descriptors' own positions, so the read and
            // write fallback can take over mid-file without a seek.
            moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(copyChunkBytes), 0);
            if (moved < 0 && errno == EINTR) continue;
            // These errors mean that the kernel can't copy between these two files; the rest goes
            // through the buffer. Other errors end the copy.
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EPERM || errno == EBADF)) {
                kernelCopy = false;
            } else if (moved < 0) {
                throw FileError(describe(QStringLiteral("Couldn't copy"), source, errno));
            }
        }
        if (!kernelCopy) {
            if (!buffer) buffer = std::make_unique<char[]>(size_t(copyChunkBytes));
            moved = int64_t(readChunk(in, buffer.get(), size_t(copyChunkBytes), source));
            writeAll(out, buffer.get(), size_t(moved), target);
        }
        if (moved == 0) return;
        count += moved;
        // Progress gets the bytes copied so far, not the size of the last chunk.
        if (progress) progress(count);
    }
}

bool isPhoto(const QString& path) {
    return Photo::isPhotoFile(native(path).toStdString());
}

// Compares 1 MiB at a time and stops at the first difference; a file that can't be opened counts
// as different.
bool sameBytes(const QString& a, const QString& b) {
    QFile first(a), second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 block = 1 << 20;
    for (;;) {
        const QByteArray x = first.read(block), y = second.read(block);
        if (x != y) return false;
        if (x.isEmpty()) return true;
    }
}

} // namespace

// Gives false when `to` exists, leaving both files as they were.
bool renameNoReplace(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    // Only a system without this kind of rename goes on to the link; an existing name must end
    // here.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // No no-replace rename here: a hard link fails on an existing name too.
    if (::link(native(from).constData(), native(to).constData()) != 0) return false;
    ::unlink(native(from).constData());
    return true;
}

// "clip.mp4" with 2 gives "clip 2.mp4", and "a.tar.gz" gives "a.tar 2.gz". A leading dot is no
// extension: ".notes" becomes ".notes 2". Numbers up to 1 leave the name alone.
QString numberedPath(const QString& folder, const QString& fileName, int n) {
    if (n <= 1) return folder + QLatin1Char('/') + fileName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString number = QLatin1Char(' ') + QString::number(n);
    if (dot <= 0) return folder + QLatin1Char('/') + fileName + number;
    return folder + QLatin1Char('/') + fileName.left(dot) + number + fileName.mid(dot);
}

bool sameFile(const QString& existing, const QString& source, SameFileTest test) {
    struct stat a {
    }, b{};
    if (::stat(native(existing).constData(), &a) != 0 || ::stat(native(source).constData(), &b) != 0)
        return false;
    if (!S_ISREG(a.st_mode) || a.st_size != b.st_size) return false;
    // Photos are compared byte by byte whatever the test asks; other files of equal size go by
    // their modification time, to the nanosecond.
    if (test == SameFileTest::byBytes || isPhoto(source)) return sameBytes(existing, source);
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

void copyFileContents(const QString& source, const QString& target, std::stop_token stop,
                      const CopyProgress& progress) {
    Descriptor in(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) throw FileError(describe(QStringLiteral("Couldn't open"), source, errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one that gets read.
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw FileError(QFileInfo(source).fileName().toStdString() + " is not a file");
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // O_EXCL fails on an existing target, so the removal below can only concern a file created
    // here.
    Descriptor out(::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out.valid()) throw FileError(describe(QStringLiteral("Couldn't create"), target, errno));
    try {
        copyChunks(in.get(), out.get(), source, target, stop, progress);
        // Set after the last write, which would change the modification time again.
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out.get(), times);
    } catch (...) {
        ::unlink(native(target).constData());
        // The half-written target is gone by now; the caller still learns why.
        throw;
    }
}

// A file that can't be examined gives 0, the same as an empty one.
int64_t fileSize(const QString& path) {
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0) return 0;
    return int64_t(info.st_size);
}

} // namespace vexa::app
