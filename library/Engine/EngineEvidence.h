#pragma once

#include "Engine/EngineAnalysis.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTracker.h"
#include "Engine/ScratchPool.h"
#include "Telemetry/Telemetry.h"
#include "platform/sound/SoundClassifier.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa {

// Everything the engine tracking needs from a ride's sound and GPS, read once
// and kept for re-tuning: the per-second sound labels, the tracker set up for
// the bike's RPM range with its scores for every 50 ms frame, and the time and
// GPS speed of each frame. Immutable; share it as std::shared_ptr<const>.
struct EngineEvidence {
    // One chapter file of a ride and where it lies on the ride's timeline.
    struct Chapter {
        std::filesystem::path file;
        double start = 0;    // s
        double duration = 0; // s
        bool hasAudio = false;
        int32_t audioTrackID = 0; // the chapter's audio track (0: its first)
        int sampleRate = 0;       // the track's own rate; 48000 when unknown
    };

    struct RPMRange {
        double low = 0;
        double high = 0;
    };

    using ClassifierFactory = std::function<std::unique_ptr<sound::SoundClassifier>()>;

    double duration = 0;
    std::vector<EngineAnalysis::SoundSecond> sounds;
    double pulsesPerRev = 0;
    RPMRange rpmRange;
    EngineTracker tracker;
    EngineTracker::Scores scores;
    std::vector<double> times;
    std::vector<std::optional<double>> speeds;
    // Working space that tracking keeps between re-tracks of this evidence.
    mutable ScratchPool scratch;

    // Decodes every chapter's sound, labels it, resamples it to 8 kHz into one
    // buffer for the whole ride and scores it, as a job (Core/Job.h): progress
    // runs 0…0.5 while decoding and 0.5…1 while scoring; never null, Cancelled
    // once `stop` is requested. Throws VexaError::invalidFile ("has no audio"
    // and decoding failures). The labeller's classifier comes from
    // `classifier` (our spectral one when empty).
    static std::shared_ptr<const EngineEvidence>
    read(const std::vector<Chapter>& chapters, double duration, const std::vector<GPSPoint>& gps,
         const EngineProfile& profile, bool useGPS, std::stop_token stop = {}, const Progress& progress = {},
         const ClassifierFactory& classifier = {});

    // The evidence of a ride's whole sound at 8000 samples per second: the
    // tracker for the profile's range, the scores and the time and speed of
    // each frame. A job like read.
    using SpeedTrack = std::function<std::optional<double>(double)>;
    static std::shared_ptr<const EngineEvidence>
    fromSound(const std::vector<float>& sound, double duration,
              std::vector<EngineAnalysis::SoundSecond> sounds, const std::optional<SpeedTrack>& speed,
              const EngineProfile& profile, std::stop_token stop = {}, const Progress& progress = {});

    // Whether tracking for `profile` can use this evidence without reading the ride again.
    bool covers(const EngineProfile& profile) const;

    // The RPM band the evidence is scored over for a profile, and the narrower
    // band tracking uses, which must lie within it.
    static RPMRange scoredRange(const EngineProfile& profile);
    static RPMRange trackedRange(const EngineProfile& profile);
    // Interpolated GPS speed at a time; nothing when fewer than 20 good points.
    static std::optional<std::function<std::optional<double>(double)>>
    speedTrack(const std::vector<GPSPoint>& points);
};

} // namespace vexa
