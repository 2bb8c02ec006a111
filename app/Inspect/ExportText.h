#pragma once

#include "Render/ExportPreset.h"

#include <QString>
#include <optional>

namespace vexa::app::ExportText {

// "1920×1080 · up to 60 fps · H264 16 Mbps · AAC 320 kbps".
QString formatLine(const ExportPreset& preset);

// The file size the nominal bitrates give over `seconds`, in megabytes of
// 1,000,000 bytes; 0 for a length that is not a positive finite number.
double sizeEstimateMB(const ExportPreset& preset, double seconds);

// "Length 1:00.0 · about 122 MB".
QString lengthLine(const ExportPreset& preset, double seconds);

// The platform's limit when `seconds` is beyond it; none otherwise.
std::optional<QString> lengthWarning(const ExportPreset& preset, double seconds);

// "4K" from 3840 pixels wide, else the shorter side and "p" ("1080p").
QString resolutionText(const ExportPreset& preset);

// The preset's description under the inspector's format picker:
// "1920×1080 · up to 60 fps. " and its notes.
QString presetSummary(const ExportPreset& preset);

// "50% · about 1:05 left" once more than 2 % is done and the start is
// known, else "50%"; a full bar is the file being finished. Fractions that
// are not finite count as 0.
QString progressText(double fraction, std::optional<double> elapsedSeconds);
// Under the full bar of an export that succeeded after `seconds`.
QString finishedText(double seconds);

// The preset of `id`, or the default preset when none has that id.
ExportPreset presetOrDefault(const QString& id);

} // namespace vexa::app::ExportText
