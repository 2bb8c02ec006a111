/*
 * Connects a ride to the engine sound analysis by converting its chapters, duration and GPS into
 * that code's inputs. analyze runs the stages in order: readEvidence gathers the evidence,
 * EngineTracking turns it into a reading, and the ride's clip is stored with it. matches later
 * compares such a reading with a ride.
 */
#include "RideData/RideEngine.h"

#include "Engine/EngineTracking.h"

namespace vexa::RideEngine {

std::vector<EngineEvidence::Chapter> chapters(const Ride& ride) {
    std::vector<EngineEvidence::Chapter> list;
    list.reserve(ride.chapters().size());
    for (const Ride::Chapter& chapter : ride.chapters()) {
        const auto& audio = chapter.audioTrack;
        // A chapter without an audio track is still listed, with track ID and sample rate 0, so
        // the list keeps one entry per chapter.
        list.push_back({chapter.url, chapter.start, chapter.duration, audio.has_value(),
                        audio ? audio->trackID : 0, audio ? audio->sampleRate : 0});
    }
    return list;
}

std::shared_ptr<const EngineEvidence> readEvidence(const Ride& ride, const EngineProfile& profile,
                                                   bool useGPS, std::stop_token stop,
                                                   const Progress& progress) {
    return EngineEvidence::read(chapters(ride), ride.duration(), ride.telemetry().gps, profile, useGPS, stop,
                                progress);
}

EngineAnalysis::Clip clip(const Ride& ride) {
    return EngineAnalysis::Clip::of(ride.urls(), ride.duration());
}

bool matches(const EngineAnalysis& reading, const Ride& ride) {
    std::vector<std::string> names;
    // Only file names are compared, without folders.
    for (const auto& url : ride.urls())
        names.push_back(url.filename().string());
    return reading.matches(names, ride.duration());
}

EngineAnalysis analyze(const Ride& ride, const EngineProfile& profile, const EngineTuning& tuning,
                       bool useGPS, std::stop_token stop, const Progress& progress) {
    const auto evidence = readEvidence(ride, profile, useGPS, stop, progress.part(0, 0.92));
    // Tracking takes no stop token, so this is the last point where a requested stop takes effect.
    throwIfStopped(stop);
    auto reading = EngineTracking::track(*evidence, profile, tuning);
    reading.clip = clip(ride);
    progress(1.0);
    return reading;
}

} // namespace vexa::RideEngine
