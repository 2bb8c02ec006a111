#pragma once

#include "Audio/MusicAnalysis.h"
#include "Audio/OnsetAttacks.h"

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace vexa::BeatDetector {

// Samples per second of the signal every step below works on.
inline constexpr double sampleRate = 22050;
// Onset frames: 2048 samples every 512; frame t's time is its centre.
inline constexpr int frameLength = 2048;
inline constexpr int hopLength = 512;
// Silence the frames start with before the song, so a hit at its very start
// rises from one frame to the next like any other: frame t covers the song's
// samples from 512·t − 1536 on.
inline constexpr int leadIn = frameLength / 2 + hopLength;
// Beats per minute of a period of one onset frame: 22050 × 60 / 512.
inline constexpr double bpmPerFrameRate = 2583.984375;

// Tempo, beats, bar phase and envelope of mono samples at 22,050 per second.
// Too little sound gives tempo 0 and no beats; never fails. Songs read from
// files go through SongAnalyzer, which never holds the whole sound.
MusicAnalysis analyze(std::span<const float> samples);

// The steps of analyze, each usable alone.

// RMS over windows of ⌊22050 / rate⌋ samples, scaled so the loudest is 1.
std::vector<float> loudness(std::span<const float> samples, double rate);

// loudness of sound that arrives in blocks of any size; the result is the same.
class LoudnessStream {
  public:
    explicit LoudnessStream(double rate);
    void add(std::span<const float> samples);
    std::vector<float> finish() &&;
    // The bytes of the values and the partial window it holds.
    size_t bytesHeld() const;

  private:
    size_t windowLength_ = 0;
    std::vector<float> window_; // the samples of a window cut by a block's end
    std::vector<float> values_;
};

// 12 pitch-class magnitudes of one frame.
using ChromaRow = std::array<float, 12>;
// A deque: hours of rows grow without copying the ones held.
using ChromaFrames = std::deque<ChromaRow>;

struct OnsetEnvelopes {
    std::vector<float> all; // spectral flux over 48 log bands, one per frame
    std::vector<float> low; // the same over the bands up to 200 Hz
    ChromaFrames chroma;    // one row per frame
    Attacks attacks;        // one per hop of the song
};
OnsetEnvelopes onsetEnvelopes(std::span<const float> samples);

// onsetEnvelopes of sound that arrives in blocks of any size; the result is
// the same. It keeps the envelopes (61 bytes a frame, 9.5 MB an hour) and the
// last frame's worth of samples.
class OnsetStream {
  public:
    OnsetStream();
    ~OnsetStream();

    void add(std::span<const float> samples);
    OnsetEnvelopes finish() &&;
    size_t bytesHeld() const;

  private:
    struct Spectrum;
    void addFrame(size_t start);
    void addSilentFrame();

    std::unique_ptr<Spectrum> spectrum_;
    AttackStream attacks_;
    std::vector<float> pending_; // samples from the next frame's start on
    size_t soundEnd_ = 0;        // pending_ is silent (exactly 0) from here on
    size_t received_ = 0;
    OnsetEnvelopes envelopes_;
};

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
int barPhase(std::span<const int> beatFrames, std::span<const float> low, const ChromaFrames& chroma);

// Tempo, beats and bar phase found in a song's onset envelopes, with the
// song's length and loudness envelope (at MusicAnalysis's envelopeRate). Each
// beat is the attack nearest its onset frame.
MusicAnalysis analyze(const OnsetEnvelopes& onsets, std::vector<float> envelope, double duration);

} // namespace vexa::BeatDetector
