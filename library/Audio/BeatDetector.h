#pragma once

#include "Audio/MusicAnalysis.h"
#include "Core/Job.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace vexa::BeatDetector {

// Samples per second of the signal every step below works on.
inline constexpr double sampleRate = 22050;
// Onset frames: 2048 samples every 512; frame t's time is its centre.
inline constexpr int frameLength = 2048;
inline constexpr int hopLength = 512;
// Beats per minute of a period of one onset frame: 22050 × 60 / 512.
inline constexpr double bpmPerFrameRate = 2583.984375;

// The audio track `trackID` of a file mixed down to mono floats at 22,050 per
// second, as a job (Core/Job.h): progress on this thread, Cancelled once `stop`
// is requested. The media layer's errors on opening pass through;
// a failure while decoding is VexaError::invalidFile ("audio decode failed: …"),
// and so is sound longer than an hour, which is refused before it can fill memory.
std::vector<float> decodeMono(const std::filesystem::path& file, int32_t trackID, std::stop_token stop = {},
                              const Progress& progress = {});

// Tempo, beats, bar phase and envelope of mono samples at 22,050 per second.
// Too little sound gives tempo 0 and no beats; never fails.
MusicAnalysis analyze(std::span<const float> samples);

// decodeMono, then analyze; a job like decodeMono.
MusicAnalysis analyze(const std::filesystem::path& file, int32_t trackID, std::stop_token stop = {},
                      const Progress& progress = {});
// The file's first audio track; VexaError::invalidFile ("has no audio") without one.
MusicAnalysis analyze(const std::filesystem::path& file, std::stop_token stop = {},
                      const Progress& progress = {});

// The steps of analyze, each usable alone.

// RMS over windows of ⌊22050 / rate⌋ samples, scaled so the loudest is 1.
std::vector<float> loudness(std::span<const float> samples, double rate);

struct OnsetEnvelopes {
    std::vector<float> all;    // spectral flux over 48 log bands, one per frame
    std::vector<float> low;    // the same over the bands up to 200 Hz
    std::vector<float> chroma; // 12 pitch-class magnitudes per frame, frame by frame
};
OnsetEnvelopes onsetEnvelopes(std::span<const float> samples);

// Minus a moving mean over 43 values, negatives cut to 0, divided by the RMS.
std::vector<float> normalized(std::span<const float> values);

struct TempoCandidate {
    double period; // onset frames per beat
    double score;
};
// Best first; empty for fewer than 177 values.
std::vector<TempoCandidate> tempoCandidates(std::span<const float> onset);

struct BeatTrack {
    std::vector<int> beatFrames;
    std::vector<float> localScore;
};
// Dynamic-programming beat tracker over an onset envelope of at least 3 values.
BeatTrack track(std::span<const float> onset, double period, double tightness);

// The index (0…3) of the first beat that starts a bar, voted by chroma change
// and bass onsets; 0 for fewer than 8 beats.
int barPhase(std::span<const int> beatFrames, std::span<const float> low, std::span<const float> chroma);

} // namespace vexa::BeatDetector
