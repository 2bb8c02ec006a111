/*
 * Copies, compares, names and moves files so that a failure leaves no half-written file behind. A
 * copy runs from copyFileContents through copyChunks, which moves the bytes and starts them
 * towards the disk, to finishCopy, which sets the time, checks the sizes, syncs and closes, in
 * that order. Failures on this path are thrown as FileError, and the new file is then removed. The
 * calls that make a copy durable go through FinishCalls, so they can be swapped one by one.
 */
#include "app/Core/SafeFiles.h"

#include "Project/Photo.h"
#include "platform/format/Leftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vexa::app {
namespace {

// The bytes the system calls take for a path. Where a caller passes constData(), the temporary
// array lives until that call has returned.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Names the file without its folder. The error number comes in as an argument because the text
// building here could change errno.
std::string fileErrorText(const QString& action, const QString& path, int error) {
    return action.toStdString() + " " + QFileInfo(path).fileName().toStdString() + ": " +
           std::strerror(error);
}

// An open descriptor closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // After release() the descriptor is -1, so nothing is closed a second time.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor over, to be closed by the caller.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

void writeAll(int fd, const char* data, size_t size, const QString& target) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // A write may take fewer bytes than asked, which is no error: the loop goes on with the
        // rest. One interrupted by a signal is simply tried again.
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError(fileErrorText(QStringLiteral("Couldn't write"), target, errno));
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
            throw FileError(fileErrorText(QStringLiteral("Couldn't read"), source, errno));
        }
        // Zero means the end of the file. The caller then gets a short count, and 0 once nothing
        // is left, which is how copyChunks knows it is done.
        if (got == 0) break;
        total += size_t(got);
    }
    return total;
}

// Sends the chunk just copied at `from` to the disk and waits for the one
// before it: the disk is kept busy, the dirty pages stay at two chunks and
// the closing sync, which no stop cuts short, has little left to write.
// Where the file system does not take it, the closing sync alone puts the
// copy on the disk; a write that failed is said here, as the wait has told
// it and the closing sync would not tell it again.
void writeBehind(int out, int64_t from, int64_t bytes, const QString& destination, const FinishCalls& calls) {
    const auto failed = [](int result) {
        // These four errors mean that the range sync is not supported here, not that data was
        // lost, so the copy goes on without it.
        return result != 0 && errno != EINVAL && errno != ESPIPE && errno != ENOSYS && errno != EOPNOTSUPP;
    };
    bool fails = failed(calls.syncRange(out, from, bytes, SYNC_FILE_RANGE_WRITE));
    // The first chunk has none before it to wait for. At 16 MiB this waits for the bytes from 8 to
    // 16 MiB; after a short first chunk of 3 MiB, for those from 0 to 3. It is skipped once the
    // first call has failed, so errno below still belongs to the call that failed.
    if (!fails && from > 0)
        fails = failed(calls.syncRange(
            out, std::max<int64_t>(0, from - copyChunkBytes), std::min(from, copyChunkBytes),
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER));
    if (fails) throw FileError(fileErrorText(QStringLiteral("Couldn't write"), destination, errno));
}

// Copies the whole file, letting the kernel move the bytes while it can; the
// count copied.
int64_t copyChunks(int in, int out, const QString& source, const QString& destination, std::stop_token stop,
                   const CopyProgress& progress, const FinishCalls& calls) {
    int64_t count = 0;
    bool kernelCopy = true;
    // Made only when the kernel copy is refused, then used again for each chunk.
    std::unique_ptr<char[]> buffer;
    for (;;) {
        if (stop.stop_requested()) throw FileError("Copy stopped", true);
        int64_t moved = -1;
        if (kernelCopy) {
            // With null offsets both files' own positions move along, so the read and write
            // fallback can take over at the exact byte where the kernel stopped.
            moved = ::copy_file_range(in, nullptr, out, nullptr, size_t(copyChunkBytes), 0);
            // Goes back to the top, so a stop request is seen before the call is tried again.
            if (moved < 0 && errno == EINTR) continue;
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                              errno == EPERM || errno == EBADF)) {
                // The kernel won't copy between these two files. The same pass goes on with the
                // buffer, and later passes don't ask again.
                kernelCopy = false;
            } else if (moved < 0) {
                throw FileError(fileErrorText(QStringLiteral("Couldn't copy"), source, errno));
            }
        }
        if (!kernelCopy) {
            if (!buffer) buffer = std::make_unique<char[]>(size_t(copyChunkBytes));
            moved = int64_t(readChunk(in, buffer.get(), size_t(copyChunkBytes), source));
            writeAll(out, buffer.get(), size_t(moved), destination);
        }
        // Both ways of copying give 0 at the end of the source; an empty file ends here on the
        // first pass with a count of 0.
        if (moved == 0) return count;
        // Needs the count from before this chunk, as that is the offset where the chunk begins.
        writeBehind(out, count, moved, destination, calls);
        count += moved;
        if (progress) progress(count);
    }
}

// Puts the copy on the disk before anything may point at it: a copy that
// cannot be finished is a failure, never a file that looks complete.
void finishCopy(int in, Descriptor& out, const struct stat& source, int64_t copied, const QString& sourcePath,
                const QString& destination, const FinishCalls& calls) {
    // The times are those read before the copy began. They are set after the last write, which
    // would change them, and before the sync, so they reach the disk with the data.
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (calls.setTimes(out.get(), times) != 0)
        throw FileError(fileErrorText(QStringLiteral("Couldn't set the time of"), destination, errno));
    struct stat now {
    }, written{};
    // The source is measured again: if it grew or shrank during the copy, its size no longer
    // equals the bytes copied.
    if (::fstat(in, &now) != 0 || ::fstat(out.get(), &written) != 0 || now.st_size != copied ||
        written.st_size != copied)
        throw FileError(QFileInfo(sourcePath).fileName().toStdString() + " changed while it was copied");
    if (calls.sync(out.get()) != 0)
        throw FileError(fileErrorText(QStringLiteral("Couldn't write"), destination, errno));
    // The descriptor is given up before the close, so a close that fails is reported but not
    // repeated by the destructor.
    if (calls.close(out.release()) != 0)
        throw FileError(fileErrorText(QStringLiteral("Couldn't write"), destination, errno));
}

bool isPhoto(const QString& path) {
    return Photo::isPhotoFile(native(path).toStdString());
}

bool sameBytes(const QString& a, const QString& b) {
    QFile first(a), second(b);
    // A file that cannot be opened counts as different.
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly)) return false;
    constexpr qint64 block = 1 << 20;
    for (;;) {
        const QByteArray x = first.read(block), y = second.read(block);
        // Blocks of 1 MiB are compared by length and content, so a file that ends sooner differs
        // here. Past this line an empty block means that both have ended.
        if (x != y) return false;
        if (x.isEmpty()) return true;
    }
}

} // namespace

bool renameNoReplace(const QString& from, const QString& to) {
    return format::renameNoReplace(native(from).toStdString(), native(to).toStdString());
}

QString workingFile(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + QString::fromStdString(format::workingName(name.toStdString()));
}

// Only a failed move becomes an empty result; any other exception passes through.
std::optional<QString> keepAside(const QString& file) {
    try {
        return QFile::decodeName(format::moveAside(native(file).toStdString(), "unreadable").c_str());
    } catch (const format::CopyError&) {
        return std::nullopt;
    }
}

format::KeptCopy keepWhole(const QString& file, const format::KeepsAlready& keeps) {
    return format::keepCopy(native(file).toStdString(), "whole", keeps);
}

QStringList makeFolders(const QString& folder) {
    QStringList missing;
    // Climbs until something exists. With /a there, a request for /a/b/c lists /a/b, then /a/b/c.
    // exists() is false for a link to nothing, so links are asked for separately and the climb
    // stops at one.
    for (QString path = QDir::cleanPath(QDir(folder).absolutePath());
         !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this the climb would not end.
        if (parent == path) break;
        path = parent;
    }
    QStringList made;
    // Only folders whose mkdir succeeded are returned. One that somebody else made meanwhile is
    // not claimed, so removeMadeFolders leaves it alone. A failure shows only as a missing entry.
    for (const QString& path : missing)
        if (QDir().mkdir(path)) made << path;
    return made;
}

void removeMadeFolders(const QStringList& made) {
    for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
        QDir().rmdir(*folder);
}

QString numberedStem(const QString& stem, int n) {
    return n <= 1 ? stem : stem + QLatin1Char(' ') + QString::number(n);
}

QString numberedPath(const QString& folder, const QString& fileName, int n) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot gives -1 and a hidden name gives 0: ".config" becomes ".config 2". Otherwise only the
    // last dot counts, so "a.tar.gz" becomes "a.tar 2.gz".
    if (dot <= 0) return folder + QLatin1Char('/') + numberedStem(fileName, n);
    return folder + QLatin1Char('/') + numberedStem(fileName.left(dot), n) + fileName.mid(dot);
}

bool sameFile(const QString& existing, const QString& source, SameFileTest test) {
    struct stat a {
    }, b{};
    if (::stat(native(existing).constData(), &a) != 0 || ::stat(native(source).constData(), &b) != 0)
        return false;
    // Sizes come first, as files of different sizes need no reading.
    if (!S_ISREG(a.st_mode) || a.st_size != b.st_size) return false;
    if (test == SameFileTest::byBytes || (test == SameFileTest::byKind && isPhoto(source)))
        return sameBytes(existing, source);
    // Nanoseconds must match too; copyFileContents passes on the source's full time, not just its
    // seconds.
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

const FinishCalls& FinishCalls::system() {
    // Copies run on pool threads that may outlive static destructors.
    static const FinishCalls* calls = new FinishCalls{::sync_file_range, ::futimens, ::fsync, ::close};
    return *calls;
}

void copyFileContents(const QString& source, const QString& target, const QString& destination,
                      std::stop_token stop, const CopyProgress& progress, const FinishCalls& calls) {
    Descriptor in(::open(native(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) throw FileError(fileErrorText(QStringLiteral("Couldn't open"), source, errno));
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the very one copied. A folder
    // opens for reading too and is turned away here.
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw FileError(QFileInfo(source).fileName().toStdString() + " is not a file");
    ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // An existing target makes this fail, and it stands outside the try, so the removal below can
    // only hit a file this call created.
    Descriptor out(::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out.valid()) throw FileError(fileErrorText(QStringLiteral("Couldn't create"), destination, errno));
    try {
        const int64_t copied = copyChunks(in.get(), out.get(), source, destination, stop, progress, calls);
        finishCopy(in.get(), out, info, copied, source, destination, calls);
    } catch (...) {
        ::unlink(native(target).constData());
        throw;
    }
}

int64_t fileSize(const QString& path) {
    struct stat info {};
    // An empty file gives 0 as well, so the result alone doesn't tell the two apart.
    if (::stat(native(path).constData(), &info) != 0) return 0;
    return int64_t(info.st_size);
}

} // namespace vexa::app
