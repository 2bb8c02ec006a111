/*
 * Turns a ride's sound into scores over a range of engine speeds, with a time and, where GPS
 * allows, a speed for each frame. read() checks the input, then decodes each chapter once at 16
 * kHz; every piece goes to the sound labeler, if it started, and through a second resampler into
 * one 8 kHz buffer laid out on the ride's timeline. fromSound() then runs the tracker over that
 * buffer and collects the result. covers() tells whether existing evidence also serves a changed
 * profile.
 */
#include "Engine/EngineEvidence.h"

#include "Core/CountCap.h"
#include "Core/VexaError.h"
#include "Engine/Resampler.h"
#include "Engine/SoundLabeler.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaError.h"
#include "platform/sound/FeatureClassifier.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

constexpr double bufferRate = 8000;
constexpr double labelRate = 16000;
constexpr double gridStep = 0.0073;
// Longer than any ride a camera records; a longer stated duration is a damaged file.
constexpr double longestRide = 48 * 3600;
// Samples asked for in one read, about 0.17 s at 48 kHz; decode looks for a stop request once per
// read.
constexpr size_t decodePiece = 8192;

// Writes a piece of 8 kHz sound at `position` into the buffer and moves the
// position on. The buffer grows as sound arrives, never past `limit` samples,
// so its size follows the sound decoded, not the duration a header claims.
void keep(std::vector<float>& buffer, size_t limit, int64_t& position, const std::vector<float>& piece) {
    const auto n = int64_t(piece.size());
    // Both ends are clamped, so a piece that straddles a limit is cut. At position -100, a piece
    // of 250 samples writes its last 150 to the start of the buffer.
    const int64_t from = std::clamp<int64_t>(position, 0, int64_t(limit));
    const int64_t to = std::clamp<int64_t>(position + n, 0, int64_t(limit));
    if (to > from) {
        // New samples start at zero, so a gap between chapters becomes silence.
        if (size_t(to) > buffer.size()) buffer.resize(size_t(to), 0.0f);
        std::copy_n(piece.begin() + (from - position), to - from, buffer.begin() + from);
    }
    // Moves on by the full length even when part of the piece was cut, or the following pieces
    // would land too early.
    position += n;
}

// Decodes one chapter's sound mono at its own rate and hands it on at
// `sampleRate`, piece by piece.
void decode(const EngineEvidence::Chapter& chapter, double sampleRate,
            const std::function<void(const std::vector<float>&)>& chunk, std::stop_token stop,
            const Progress& progress) {
    const int nativeRate = chapter.sampleRate > 0 ? chapter.sampleRate : 48000;
    std::unique_ptr<media::AudioDecoder> decoder;
    try {
        decoder = std::make_unique<media::AudioDecoder>(chapter.file, chapter.audioTrackID,
                                                        media::AudioFormat{nativeRate, 1});
    } catch (const media::MediaError&) {
        throw VexaError::invalidFile(chapter.file, "can't decode this audio");
    }
    const double duration = decoder->track().timeRange.duration.seconds();
    // At least 1, so that a stated duration of 0 does not make the progress divide by zero.
    const double expected = std::max(duration * nativeRate, 1.0);
    Resampler resampler(nativeRate, sampleRate);
    std::vector<float> samples(decodePiece);
    double read = 0;
    for (;;) {
        size_t got = 0;
        try {
            got = decoder->read(samples);
        } catch (const media::MediaError& error) {
            throw VexaError::invalidFile(chapter.file, std::string("audio decode failed: ") + error.what());
        }
        if (got == 0) break;
        read += double(got);
        // Passes on just the samples read, as the rest of the array may hold older sound.
        chunk(resampler.push(std::span<const float>(samples.data(), got)));
        progress(std::min(read / expected, 1.0));
        throwIfStopped(stop);
    }
    // Must follow the last push, as it ends the chapter's resampling.
    chunk(resampler.flush());
}

} // namespace

// The range that gets scored is wider than the one tracked: idle 1000 and maximum 9000 give 600 to
// 11250 here and 700 to 9450 in trackedRange. That margin lets covers() accept modest changes to a
// profile.
EngineEvidence::RPMRange EngineEvidence::scoredRange(const EngineProfile& profile) {
    const double low = std::max(profile.idleRPM * 0.6, 250.0);
    return {low, std::max(profile.maxRPM * 1.25, low + 300)};
}

EngineEvidence::RPMRange EngineEvidence::trackedRange(const EngineProfile& profile) {
    const double low = std::max(profile.idleRPM * 0.7, 300.0);
    return {low, std::max(profile.maxRPM * 1.05, low + 200)};
}

bool EngineEvidence::covers(const EngineProfile& profile) const {
    const auto wanted = trackedRange(profile);
    const auto inside = [this](double rpm) { return rpmRange.low <= rpm && rpm <= rpmRange.high; };
    // Evidence scored for 1000 to 9000 RPM spans 600 to 11250. With the same pulses per revolution
    // it covers an idle of 900 (630 tracked), but not one of 800 (560 tracked). The small
    // tolerance allows for rounding in the pulse count.
    return std::abs(profile.pulsesPerRev() - pulsesPerRev) < 0.000000001 && inside(wanted.low) &&
           inside(wanted.high);
}

std::optional<EngineEvidence::SpeedTrack> EngineEvidence::speedTrack(const std::vector<GPSPoint>& points) {
    struct Fix {
        double time;
        double speed;
    };
    std::vector<Fix> kept;
    for (const auto& point : TelemetrySeries::clean(points))
        if ((!point.fix || *point.fix >= 3) && (!point.dop || *point.dop < 5) && point.speed &&
            std::isfinite(*point.speed))
            kept.push_back({point.time, *point.speed});
    // Fewer than 20 usable fixes give no track at all. A fix that lacks its quality values is
    // kept, but one without a finite speed is not.
    if (kept.size() < 20) return std::nullopt;
    // The closure owns the fixes, so the track may outlive the points it was made from.
    return [kept = std::move(kept)](double x) -> std::optional<double> {
        // The binary search needs the fixes in ascending time. It finds the first fix at or after
        // x; without one on each side there is nothing to interpolate, so times up to and
        // including the first fix have no speed.
        const auto after = std::lower_bound(kept.begin(), kept.end(), x,
                                            [](const Fix& fix, double t) { return fix.time < t; });
        if (after == kept.begin() || after == kept.end()) return std::nullopt;
        const Fix& before = *(after - 1);
        const double dt = after->time - before.time;
        // Gaps over 1.5 s are left without a speed, and two fixes at one time would divide by zero
        // below.
        if (!(dt > 0 && dt <= 1.5)) return std::nullopt;
        // With speeds 20 at 10 s and 24 at 11 s, x = 10.25 gives a weight of 0.25 and a speed of
        // 21.
        const double w = (x - before.time) / dt;
        return before.speed + (after->speed - before.speed) * w;
    };
}

std::shared_ptr<const EngineEvidence> EngineEvidence::read(const std::vector<Chapter>& chapters,
                                                           double duration, const std::vector<GPSPoint>& gps,
                                                           const EngineProfile& profile, bool useGPS,
                                                           std::stop_token stop, const Progress& progress,
                                                           const ClassifierFactory& classifier) {
    const auto firstFile = chapters.empty() ? std::nullopt : std::optional(chapters.front().file);
    // none_of is also true for an empty list, so a ride without chapters ends here, with no file
    // to name.
    if (std::none_of(chapters.begin(), chapters.end(), [](const Chapter& c) { return c.hasAudio; }))
        throw VexaError::invalidFile(firstFile, "has no audio");
    // The duration bounds the buffer: refuse one no ride can have.
    if (!(std::isfinite(duration) && duration >= 0 && duration <= longestRide))
        throw VexaError::invalidFile(firstFile, "has an impossible duration");
    // Its reading, at 10 frames a second and a second's classes, would be refused on reading.
    if (duration >= double(mostReadingSeconds))
        throw VexaError::invalidFile(firstFile,
                                     "the ride is longer than the 27 hours an engine reading holds");

    SoundLabeler labeler(classifier ? classifier() : std::make_unique<sound::FeatureClassifier>());
    const bool labelling = labeler.start();

    // One more than the whole samples in the duration: 2.5 s gives 20001, and a duration of 0
    // still leaves room for one.
    const size_t limit = size_t(std::floor(duration * bufferRate)) + 1;
    std::vector<float> buffer;
    const double rideLength = std::max(duration, 1.0);
    for (const auto& chapter : chapters) {
        if (!chapter.hasAudio) continue;
        // Clamped before it is multiplied and cast to an integer, where a huge start would
        // overflow.
        const double start =
            std::isfinite(chapter.start) ? std::clamp(chapter.start, -longestRide, longestRide) : 0;
        const double length =
            std::isfinite(chapter.duration) ? std::clamp(chapter.duration, 0.0, longestRide) : 0;
        // A new resampler for each chapter keeps the end of one from running into the start of the
        // next.
        Resampler resampler(labelRate, bufferRate);
        auto position = int64_t(std::round(start * bufferRate));
        const auto take = [&](const std::vector<float>& piece) {
            if (labelling) labeler.feed(piece);
            keep(buffer, limit, position, resampler.push(piece));
        };
        // Decoding fills the first half of the progress: in a 120 s ride, a chapter from 30 s to
        // 60 s moves it from 0.125 to 0.25.
        decode(chapter, labelRate, take, stop,
               progress.part(start * 0.5 / rideLength, (start + length) * 0.5 / rideLength));
        // Written at the position where the last piece ended, so it has to happen before the next
        // chapter sets its own.
        keep(buffer, limit, position, resampler.flush());
    }

    auto sounds = labelling ? labeler.finish() : std::vector<EngineAnalysis::SoundSecond>();
    const auto speed = useGPS ? speedTrack(gps) : std::nullopt;
    return fromSound(buffer, duration, std::move(sounds), speed, profile, stop, progress.part(0.5, 1));
}

std::shared_ptr<const EngineEvidence>
EngineEvidence::fromSound(const std::vector<float>& sound, double duration,
                          std::vector<EngineAnalysis::SoundSecond> sounds,
                          const std::optional<SpeedTrack>& speed, const EngineProfile& profile,
                          std::stop_token stop, const Progress& progress) {
    auto evidence = std::make_shared<EngineEvidence>();
    evidence->sounds = std::move(sounds);
    const auto range = scoredRange(profile);
    // Chosen from the lowest tracked speed, not the lowest scored one. At 8 kHz, 1024 samples last
    // 0.128 s and hold fewer than two pulses below 15 Hz, so slow engines get twice the length.
    const int64_t window = profile.pulseHz(std::max(profile.idleRPM * 0.7, 300.0)) < 15 ? 2048 : 1024;
    evidence->tracker =
        EngineTracker(profile.pulseHz(range.low), profile.pulseHz(range.high), gridStep, window);
    evidence->scores = evidence->tracker.scores(sound, stop, progress);

    evidence->duration = duration;
    evidence->pulsesPerRev = profile.pulsesPerRev();
    evidence->rpmRange = range;
    const auto frames = size_t(evidence->scores.frames);
    evidence->times.resize(frames);
    evidence->speeds.resize(frames);
    for (size_t j = 0; j < frames; ++j) {
        // A frame's time is the middle of its window: with 1024 samples the first frame is at
        // 0.064 s, and each later one follows by a hop.
        const double time = (double(window) * 0.5 + double(EngineTracker::hop) * double(j)) / bufferRate;
        evidence->times[j] = time;
        if (speed) evidence->speeds[j] = (*speed)(time);
    }
    return evidence;
}

} // namespace vexa
