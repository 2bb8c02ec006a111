/*
 * Builds volume curves for a montage's sound and, if there is a song, lays it on a new audio
 * track. One base curve, shared by the ride tracks, carries the lowering under the song and the
 * picture's fade; each ride track multiplies it by its own crossfade curve. The song gets a
 * separate curve and takes no part in the picture's fade. The base must be finished before the
 * loop over the ride tracks, since that loop turns it into mix parameters.
 */
#include "Render/MontageAudio.h"

#include "Audio/GainCurve.h"
#include "Core/CompositionTime.h"

#include <algorithm>
#include <cmath>

namespace vexa::CompositionFactory {
namespace {

constexpr double shortestSong = 0.1;    // seconds of song worth laying
constexpr double startTolerance = 0.05; // a song started this close to 0 is not faded in

// Project values may be negative or not a number; a curve takes them as 0.
double nonNegative(double value) {
    // NaN fails the comparison and so becomes 0 as well.
    return value > 0 ? value : 0;
}

GainCurve fadeCurve(const FrameFade& fade, double duration) {
    const double start = nonNegative(fade.start);
    const double end = nonNegative(fade.end);
    GainCurve curve;
    if (start > 0)
        curve.points = {{0, 0}, {start, 1}};
    else
        curve.points = {{0, 1}};
    if (end > 0) {
        curve.points.push_back({duration - end, 1});
        curve.points.push_back({duration, 0});
    } else {
        curve.points.push_back({duration, 1});
    }
    return curve;
}

// The crossfades of the entries one ride track carries.
GainCurve trackCurve(const MontageTiming& timing, size_t track, size_t trackCount) {
    GainCurve curve;
    const size_t count = timing.starts.size();
    // Entry j lies on track j modulo trackCount, so with two tracks, track 1 takes entries 1, 3,
    // 5. This must match how the composition laid the rides, or the fades would land on the wrong
    // clips.
    for (size_t j = track; j < count; j += trackCount) {
        const double s = timing.starts[j];
        const double e = s + timing.durations[j];
        // overlaps[j] is shared with the entry before and overlaps[j + 1] with the one after, so
        // the last entry has no overlap at its end.
        const double in = timing.overlaps[j];
        const double out = j + 1 < count ? timing.overlaps[j + 1] : 0;
        if (in > 0) {
            curve.points.push_back({s, 0});
            // Holds silence through the first half of the overlap: with s = 10 and in = 2 the gain
            // is 0 at 10 and 11, then 1 at 12. The outgoing entry mirrors this, reaching 0 at 11,
            // so the two never sound together.
            if (timing.transitions[j].kind == TransitionKind::dipToBlack)
                curve.points.push_back({s + in / 2, 0});
            curve.points.push_back({s + in, 1});
        } else {
            curve.points.push_back({s, 1});
        }
        if (out > 0) {
            curve.points.push_back({e - out, 1});
            if (timing.transitions[j + 1].kind == TransitionKind::dipToBlack)
                curve.points.push_back({e - out / 2, 0});
            curve.points.push_back({e, 0});
        } else {
            curve.points.push_back({e, 1});
        }
    }
    return curve;
}

} // namespace

std::optional<media::AudioMix> montageAudio(media::Composition& composition,
                                            const std::vector<const media::CompositionTrack*>& rideTracks,
                                            const MontageTiming& timing, double duration,
                                            const FrameFade& fade, const MusicBed* music,
                                            const MusicSettings& settings) {
    media::AudioMix mix;
    GainCurve base{{{0, 1}}};

    if (music) {
        const double offset = music->startOffset(settings);
        // The song is not repeated: it ends with its own material or with the montage, whichever
        // comes first.
        const double length = std::min(music->duration - offset, duration);
        if (length > shortestSong) {
            media::CompositionTrack& songTrack = composition.addTrack(media::MediaType::audio);
            songTrack.insertTimeRange(
                media::TimeRange::fromStartEnd(compositionTime(offset), compositionTime(offset + length)),
                music->url, music->track.trackID, media::MediaTime::zero());
            // Each fade gets at most a third of the song, so the two cannot cross and the points
            // stay in time order. A 5 s fade-out on a 9 s song is cut to 3 s.
            const double limit = length / 3;
            const double volume = nonNegative(settings.volume);
            const double rideVolume = nonNegative(settings.rideVolume);
            const double fadeOut = std::min(limit, nonNegative(settings.fadeOut));
            const double fadeIn = offset > startTolerance ? std::min(limit, nonNegative(settings.fadeIn)) : 0;

            GainCurve song;
            if (fadeIn > 0)
                song.points = {{0, 0}, {fadeIn, volume}};
            else
                song.points = {{0, volume}};
            if (fadeOut > 0) {
                song.points.push_back({length - fadeOut, volume});
                song.points.push_back({length, 0});
            } else {
                song.points.push_back({length, volume});
            }
            media::AudioMixInputParameters songInput(songTrack.trackID());
            song.apply(songInput);
            mix.inputParameters.push_back(songInput);

            // When the song ends early, the rides rise as it fades: with length 40, fadeOut 3 and
            // duration 60 they hold rideVolume until 37 and reach 1 at 40. A gap of 0.05 s or less
            // at the end is ignored.
            if (length < duration - startTolerance)
                base.points = {{0, rideVolume}, {length - fadeOut, rideVolume}, {length, 1}};
            else
                base.points = {{0, rideVolume}};
        }
    }

    const bool fades = nonNegative(fade.start) > 0 || nonNegative(fade.end) > 0;
    if (fades) base = fadeCurve(fade, duration).multiplied(base);

    // With none of these, every ride curve would be a flat 1, so no parameters are added and the
    // result is none.
    const bool shaped = music != nullptr || timing.hasOverlaps() || fades;
    const size_t trackCount = std::max<size_t>(rideTracks.size(), 1);
    for (size_t k = 0; k < rideTracks.size(); ++k) {
        const GainCurve own = trackCurve(timing, k, trackCount);
        // A track's curve is empty when there are fewer entries than tracks.
        if (own.points.empty() || !shaped) continue;
        media::AudioMixInputParameters input(rideTracks[k]->trackID());
        base.multiplied(own).apply(input);
        mix.inputParameters.push_back(input);
    }

    if (mix.inputParameters.empty()) return std::nullopt;
    return mix;
}

} // namespace vexa::CompositionFactory
