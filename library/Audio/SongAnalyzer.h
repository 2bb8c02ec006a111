#pragma once

#include "Audio/BeatDetector.h"
#include "Audio/MusicAnalysis.h"
#include "Core/Job.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>

namespace vexa {

// A song's tempo, beats, bar phase and loudness from its sound, fed in blocks
// of mono samples at BeatDetector::sampleRate. It keeps what the analysis
// needs of each onset frame and loudness window, about 10 MB an hour, never the
// sound itself; blocks may have any size and the result equals
// BeatDetector::analyze of the whole sound at once.
class SongAnalyzer {
  public:
    // Longer songs are refused: at about 10 MB an hour held and 14 MB an hour
    // at the beat search's peak, six hours stay under 85 MB.
    static constexpr double maxSeconds = 6 * 3600;

    // Fills `block` with the next samples and returns how many it wrote; 0 at the end.
    using Source = std::function<size_t(std::span<float> block)>;

    // The analysis of the audio track `trackID` of a file (its first audio
    // track for 0), as a job (Core/Job.h). The media layer's errors on opening
    // pass through; a failure while decoding is VexaError::invalidFile ("audio
    // decode failed: …"), and so is sound longer than maxSeconds ("is longer
    // than 6 hours"), refused as soon as the decoder passes it.
    static MusicAnalysis analyze(const std::filesystem::path& file, int32_t trackID,
                                 std::stop_token stop = {}, const Progress& progress = {});
    // The file's first audio track; VexaError::invalidFile ("has no audio") without one.
    static MusicAnalysis analyze(const std::filesystem::path& file, std::stop_token stop = {},
                                 const Progress& progress = {});
    // The same for any source of sound: `song` names it in errors and
    // `expectedSeconds`, which may be wrong, paces the progress.
    static MusicAnalysis analyze(const Source& source, const std::filesystem::path& song,
                                 double expectedSeconds, std::stop_token stop = {},
                                 const Progress& progress = {});

    void add(std::span<const float> samples);
    // Seconds of sound added so far.
    double seconds() const;
    // The bytes of what it keeps.
    size_t bytesHeld() const;
    MusicAnalysis finish() &&;

  private:
    BeatDetector::OnsetStream onsets_;
    BeatDetector::LoudnessStream loudness_{MusicAnalysis{}.envelopeRate};
    size_t sampleCount_ = 0;
};

} // namespace vexa
