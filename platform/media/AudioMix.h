#pragma once

#include "platform/media/MediaTime.h"

#include <cstdint>
#include <vector>

namespace vexa::media {

// A linear change of volume over a time range; a zero-length range is a step.
struct VolumeRamp {
    TimeRange timeRange;
    float startVolume = 1;
    float endVolume = 1;

    friend bool operator==(const VolumeRamp&, const VolumeRamp&) = default;
};

// The volume curve of one composition audio track. Before the first ramp the volume is
// that ramp's start volume; after a ramp its end volume holds until the next one; a
// track without ramps plays at 1.
class AudioMixInputParameters {
  public:
    explicit AudioMixInputParameters(int32_t trackID) : trackID_(trackID) {}

    int32_t trackID() const { return trackID_; }
    // The volume from `at` on (a step).
    void setVolume(float volume, MediaTime at);
    // A ramp from `startVolume` to `endVolume` over `timeRange`. A ramp that starts where
    // another starts replaces it. Non-finite volumes count as 0; negative ones as 0.
    void setVolumeRamp(float startVolume, float endVolume, TimeRange timeRange);
    // Ramps in order of their start times.
    const std::vector<VolumeRamp>& ramps() const { return ramps_; }

    float volume(MediaTime t) const;
    // Gains for `count` consecutive samples, the first at sample `firstSample` of a
    // `sampleRate` timeline; written to `gains`.
    void volumes(int64_t firstSample, int sampleRate, float* gains, size_t count) const;

  private:
    float volumeAt(double seconds, size_t& rampIndex) const;

    int32_t trackID_;
    std::vector<VolumeRamp> ramps_;
};

// Volume curves of a composition's audio tracks; tracks not listed play unchanged.
struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;

    const AudioMixInputParameters* parameters(int32_t trackID) const;
};

} // namespace vexa::media
