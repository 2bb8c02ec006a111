#pragma once

#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"

#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::timeline {

// Which part of the song plays under a montage of `total` seconds.
struct PlayedPart {
    double start = 0;      // song seconds, snapped to the beat when the cuts follow it
    double playLength = 0; // how much of the song plays
    double length = 0.5;   // drawn on the waveform: at least half a second
    bool runsOut = false;  // the song ends before the montage
};
PlayedPart playedPart(const MusicBed& song, const MusicSettings& settings, double total);

// "3:25 · 128 BPM", or "3:25 · no steady beat".
QString musicDetails(double duration, bool hasBeat, double bpm);
// "90%": the value in whole percent, halves away from zero.
QString percent(double value);
// "Fade out 2.0 s".
QString fadeOutLabel(double seconds);
// "The song runs out at 2:30; ride audio comes back up after that."
QString runOutNote(double playLength);
// "Starts at 0:12.3".
QString startsAtText(double start);

// One bar of the waveform, in points of the strip.
struct WaveBar {
    double x = 0;
    double top = 0;
    double height = 0;
    bool played = false;
};
// A bar every 2 points, each the peak of the envelope values that fall to it,
// played between the song seconds `start` and `start + length`.
std::vector<WaveBar> waveBars(const std::vector<float>& envelope, double width, double height,
                              double duration, double start, double length);

// Dragging the start on the waveform: the press sets where the drag measures from
// (the played part when it falls on it, else the song time under it) and the
// movement moves that, within 0 … duration − 1.
double dragOrigin(double pressX, double width, double duration, double start, double length);
double dragValue(double origin, double movedX, double width, double duration);

} // namespace vexa::app::timeline
