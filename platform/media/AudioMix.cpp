/*
 * Keeps a track's volume ramps sorted by start time and evaluates the curve at single times or for
 * runs of samples. Setters clean their input before storing it, so volumeAt can rely on valid
 * times, finite volumes and unique starts.
 */
#include "platform/media/AudioMix.h"

#include <algorithm>
#include <cmath>

namespace vexa::media {
namespace {

// The comparison also turns NaN and infinity into 0, so neither can spread into the mix.
float sane(float volume) {
    return std::isfinite(volume) && volume > 0 ? volume : 0.0f;
}

} // namespace

void AudioMixInputParameters::setVolume(float volume, MediaTime at) {
    setVolumeRamp(volume, volume, {at, MediaTime::zero()});
}

// Ramps with an invalid time are ignored, and a negative duration becomes a step. The sorted
// insert keeps the order volumeAt depends on. Ramps may overlap; from its start on, the later one
// takes over.
void AudioMixInputParameters::setVolumeRamp(float startVolume, float endVolume, TimeRange timeRange) {
    if (!timeRange.start.isValid() || !timeRange.duration.isValid()) return;
    if (timeRange.duration.value < 0) timeRange.duration = MediaTime::zero();
    const VolumeRamp ramp{timeRange, sane(startVolume), sane(endVolume)};
    const auto it = std::lower_bound(ramps_.begin(), ramps_.end(), timeRange.start,
                                     [](const VolumeRamp& r, MediaTime t) { return r.timeRange.start < t; });
    if (it != ramps_.end() && it->timeRange.start == timeRange.start)
        *it = ramp;
    else
        ramps_.insert(it, ramp);
}

// The volume at `seconds`; `rampIndex` is a hint that only moves forward, so a run of
// increasing times walks the ramps once.
float AudioMixInputParameters::volumeAt(double seconds, size_t& rampIndex) const {
    // The hint must not lie past the ramp wanted, so a caller going back in time starts again from
    // 0.
    if (ramps_.empty()) return 1.0f;
    while (rampIndex + 1 < ramps_.size() && ramps_[rampIndex + 1].timeRange.start.seconds() <= seconds)
        ++rampIndex;
    const VolumeRamp& ramp = ramps_[rampIndex];
    const double start = ramp.timeRange.start.seconds();
    const double length = ramp.timeRange.duration.seconds();
    if (seconds <= start) return ramp.startVolume;
    // A zero-length ramp always returns here or above, so the division below never sees a length
    // of 0. A ramp from 1 to 0 over 2 s to 4 s gives 0.5 at 3 s.
    if (seconds >= start + length) return ramp.endVolume;
    const double progress = (seconds - start) / length;
    return static_cast<float>(ramp.startVolume + (ramp.endVolume - ramp.startVolume) * progress);
}

float AudioMixInputParameters::volume(MediaTime t) const {
    size_t index = 0;
    return volumeAt(t.seconds(), index);
}

// One index serves the whole run, as sample times only rise.
void AudioMixInputParameters::volumes(int64_t firstSample, int sampleRate, float* gains, size_t count) const {
    size_t index = 0;
    for (size_t i = 0; i < count; ++i)
        gains[i] = volumeAt(static_cast<double>(firstSample + static_cast<int64_t>(i)) / sampleRate, index);
}

// Null means the track has no curve. The pointer goes stale when inputParameters is changed.
const AudioMixInputParameters* AudioMix::parameters(int32_t trackID) const {
    for (const AudioMixInputParameters& p : inputParameters)
        if (p.trackID() == trackID) return &p;
    return nullptr;
}

} // namespace vexa::media
