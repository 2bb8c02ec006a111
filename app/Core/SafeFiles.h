#pragma once

#include "platform/format/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <sys/stat.h>

namespace vexa::app {

// A file operation that failed; `stopped` when it ended because it was asked to stop.
struct FileError : std::runtime_error {
    FileError(const std::string& message, bool stopped = false)
        : std::runtime_error(message), stopped(stopped) {}
    bool stopped;
};

// Bytes copied so far of the current file.
using CopyProgress = std::function<void(int64_t bytes)>;

inline constexpr int64_t copyChunkBytes = 8 * 1024 * 1024;

// Moves a file to a name that must not exist yet; false with errno EEXIST when
// it does. Never replaces a file, also on file systems without no-replace
// renames (there a hard link and an unlink stand in).
bool renameNoReplace(const QString& from, const QString& to);

// `name` in `folder` under the working name our writers give a file until it
// is complete, the only name the leftover clean-up removes.
QString workingFile(const QString& folder, const QString& name);

// Moves a file we cannot read out of its place, beside it as NAME.unreadable
// (NAME.unreadable2… when that is taken; format::moveAside), never replacing
// anything. The kept file's path, or nothing when it could not be moved.
std::optional<QString> keepAside(const QString& file);
// Copies a file whose text was cut on reading beside it as NAME.whole
// (NAME.whole2… when that is taken; format::keepCopy), unless a copy there
// already holds the same bytes or passes `keeps`; the file itself stays in
// place. Throws format::CopyError.
format::KeptCopy keepWhole(const QString& file, const format::KeepsAlready& keeps = {});

// Makes `folder` and the folders above it that are missing; the ones this
// call made, outermost first, for removeMadeFolders when the write they
// were for fails.
QStringList makeFolders(const QString& folder);
// Removes the folders makeFolders made, innermost first, each only while it
// is empty: whatever landed in one meanwhile keeps it.
void removeMadeFolders(const QStringList& made);

// "Trip" for n = 1, "Trip 2", "Trip 3"… after: how every taken name is counted.
QString numberedStem(const QString& stem, int n);
// "Ride.mp4" in `folder` for n = 1, "Ride 2.mp4", "Ride 3.mp4"… after; a name
// without extension, or a hidden one, takes the number at its end.
QString numberedPath(const QString& folder, const QString& fileName, int n);

// How two files of one size are told to be the same.
enum class SameFileTest {
    // Photos by their bytes, anything else by its modification time (camera
    // names repeat across cards; a copy keeps its source's time).
    byKind,
    // Always by the bytes: received data carries no time of its own.
    byBytes,
    // Always by the modification time: a quick look that reads no bytes.
    byTime,
};
// Whether a file already in place holds what `source` holds.
bool sameFile(const QString& existing, const QString& source, SameFileTest test = SameFileTest::byKind);

// The calls that make a copy durable; tests make each one fail.
struct FinishCalls {
    // Writing behind the copy as it goes, chunk by chunk (sync_file_range).
    std::function<int(int fd, off_t from, off_t bytes, unsigned int flags)> syncRange;
    std::function<int(int fd, const struct timespec times[2])> setTimes;
    std::function<int(int fd)> sync;
    std::function<int(int fd)> close;

    static const FinishCalls& system();
};

// Copies `source` into a new file `target`, created exclusively, in chunks of
// 8 MiB, checking `stop` before each one. The target gets the source's
// modification time and is on the disk when this returns: its time set, its
// size checked against the source's, synced and closed, each checked. On any
// failure the partial target is removed. The target is a working file the
// rider never sees: failures name `destination`, the file it is to become.
void copyFileContents(const QString& source, const QString& target, const QString& destination,
                      std::stop_token stop, const CopyProgress& progress,
                      const FinishCalls& calls = FinishCalls::system());

// The file's size in bytes; 0 when it cannot be read.
int64_t fileSize(const QString& path);

} // namespace vexa::app
