#pragma once

#include "Render/ClipTransition.h"
#include "Render/ExportPreset.h"
#include "Render/MontageClipTiming.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vexa::app::timeline {

// "1:05" or, with tenths, "1:05.3".
QString clockText(double seconds, bool tenths);
// "0:07.0 · 2 clips": the montage's length with tenths and its number of clips.
QString lengthText(double duration, size_t clips);
// "<preset> allows up to 1:00." when the montage is longer than the preset allows.
std::optional<QString> limitWarning(const ExportPreset& preset, double duration);
// "1 of 3 cuts have their own." while at least one cut has its own transition.
std::optional<QString> cutCountText(int64_t custom, size_t clips);

// The export sheet's title and the movie's base name ("Vexa Editor" before a first save).
QString exportTitle(size_t clips);
QString exportBaseName(const std::optional<QString>& projectPath);
// The crop toggle's help, naming the preset's output format.
QString cropHelp(const ExportPreset& preset);

// The facts line of a selected clip: "Ride 1 · 0:12.3–0:20.0 · 0:07.6", "Dawn · photo · 0:04.0".
QString rideClipDetail(const QString& name, double start, double end);
QString photoClipDetail(const QString& name, double start, double end);
// Whether beat snapping changed how long a clip plays (by more than 0.05 s).
bool playsOffTheTrim(double plays, double start, double end);
// "plays 0:03.5 on the beat" when clip `index` plays off its trim; none otherwise or
// while the lists disagree.
std::optional<QString> beatBadge(const std::vector<double>& durations, size_t index, double start,
                                 double end);
// "Trimmed to the beat: plays 0:03.5 (In–Out 0:04.0)".
QString beatTooltip(double plays, double start, double end);

// A card's width in points: four a second, 130 to 300.
double cardWidth(double plays);
// How far the playhead is through the playing card, 0 to 1; none for the others.
std::optional<double> cardProgress(const MontageClipTiming& timing, size_t index, double playhead);

// The chip's help: "Dissolve 0.8 s (the default) into clip 2. Click to change."
QString chipTooltip(const ClipTransition& effective, bool own, size_t index);
// The popover's heading: "Clip 2 → Clip 3" for the cut into the third clip.
QString popoverTitle(size_t index);
// The transition a slider value gives: its kind at the length to one decimal.
ClipTransition withLength(const ClipTransition& transition, double seconds);
// "Length 0.8 s".
QString lengthLabel(double seconds);

} // namespace vexa::app::timeline
