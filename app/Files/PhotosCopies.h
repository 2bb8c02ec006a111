#pragma once

#include "app/Core/SafeFiles.h"

#include <QString>
#include <optional>

namespace vexa::app {

// The folder of media received from other applications (picked photos and
// videos, dropped data), "Vexa Editor/From Photos" under the Videos folder.
// Its files belong to the user: nothing here deletes them.
struct PhotosCopies {
    // Created when missing; returned even when that fails.
    static QString folder();
    // The folder's path, for telling whether a file lies in it: nothing is created.
    static QString path();
    // Places one received file in the folder and returns the file to import.
    // A file already there with the same content is reused; otherwise the
    // first free numbered name is taken, never replacing a file. A sender's
    // own file (`isOriginal`) is copied and left where it is; a copy made for
    // the transfer is moved. Throws FileError when it cannot be placed.
    // `progress` hears the bytes copied so far, when a copy is made.
    static QString keep(const QString& received, bool isOriginal, const CopyProgress& progress = {});
    static QString keep(const QString& received, bool isOriginal, const QString& folder,
                        const CopyProgress& progress = {});
    // The copy of a sender's own file that keep() would reuse, told by its
    // size and time as a copy keeps its source's: no bytes are read.
    static std::optional<QString> existingCopy(const QString& received);
    // What the rider is told of a received file that could not be placed,
    // before the reason: every way in says the same.
    static QString failurePrefix();
};

} // namespace vexa::app
