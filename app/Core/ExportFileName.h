#pragma once

#include "Render/ExportPreset.h"

#include <QString>
#include <filesystem>
#include <optional>

namespace vexa::app::ExportFileName {

// A file name made from user text by the project's rule (control characters
// dropped, "/" and ":" as "-", trimmed, "Untitled" when empty or starting
// with "."), cut so that a whole export name fits every Linux file system.
QString safeName(const QString& text);

// "<base> – <platform> <name>" with the preset name's ":" as "x", without
// the extension: "Morning loop – YouTube Shorts 9x16".
QString stem(const QString& baseName, const ExportPreset& preset);

// The first of "<stem>.mp4", "<stem> 2.mp4", "<stem> 3.mp4"… in `folder`
// that names no file.
std::filesystem::path freePath(const std::filesystem::path& folder, const QString& stem);

// Moves the finished `movie` to the first free name of `stem` in `folder`,
// never replacing a file, even one that appeared while it was written.
// Returns the path it now has; throws std::filesystem::filesystem_error when
// it cannot be moved.
std::filesystem::path claim(const std::filesystem::path& movie, const std::filesystem::path& folder,
                            const QString& stem);

// A hidden name in `folder` to write `stem`'s movie under until it is done.
std::filesystem::path workingPath(const std::filesystem::path& folder, const QString& stem);

} // namespace vexa::app::ExportFileName
