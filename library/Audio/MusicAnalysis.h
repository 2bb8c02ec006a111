#pragma once

#include "Core/JSONCoding.h"

#include <string>
#include <vector>

namespace vexa {

// A song's tempo, beats, bar phase and loudness envelope. Made again on every
// load, never stored in a file.
struct MusicAnalysis {
    double duration = 0;         // seconds of decoded sound
    double bpm = 0;              // 0 when no beat was found
    std::vector<double> beats;   // seconds from the song's start, ascending
    int barPhase = 0;            // index in beats of the first beat that starts a bar, 0…3
    std::vector<float> envelope; // loudness, envelopeRate values per second, loudest 1
    double envelopeRate = 20;

    // The beat at the bar phase and every fourth beat after it.
    std::vector<double> bars() const;
    // A tempo and at least 8 beats: enough to cut on.
    bool hasBeat() const;

    // Every key is required when read.
    JSON toJSON() const;
    static MusicAnalysis fromJSON(const JSON& value, const std::string& path);

    bool operator==(const MusicAnalysis&) const = default;
};

} // namespace vexa
