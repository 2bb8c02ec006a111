#pragma once

#include "app/Core/SafeFiles.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stop_token>

namespace vexa::app {

// Copies one media file into a folder of the project.
struct MediaCopier {
    // The copy keeps the source's name; a name taken by a different file gets
    // the next number ("Ride 2.mp4"), and a file that is already there (same
    // size, and same bytes or time) is used as it is. The bytes go to
    // the name's working name first, are put on the disk, and only then take the final
    // name, without replacing anything. Throws FileError, naming the source or
    // the name the copy was to take, with `stopped` when `stop` was requested.
    static QString copy(const QString& source, const QString& folder, const CopyProgress& progress,
                        std::stop_token stop = {}, const FinishCalls& calls = FinishCalls::system());
    // The copy of `source` that `copy` would find already in `folder`, told by
    // size and time alone, so a whole card is looked over without reading it.
    static std::optional<QString> existingCopy(const QString& source, const QString& folder);
    static int64_t size(const QString& file) { return fileSize(file); }
};

} // namespace vexa::app
