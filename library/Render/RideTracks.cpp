/*
 * Copies a stretch of a ride, which may run over several chapters, onto a video track and an
 * optional audio track. One pass over the chapters moves three values together: the position in
 * ride time, the length still to lay and the insertion point in composition time.
 */
#include "Render/RideTracks.h"

#include "Core/VexaError.h"

#include <algorithm>
#include <exception>

namespace vexa::CompositionFactory {

namespace {

constexpr double epsilon = 1e-6;

media::TimeRange sourceRange(double start, double length) {
    return {compositionTime(start), compositionTime(length)};
}

} // namespace

void layRide(const Ride& ride, double from, double length, double at, media::CompositionTrack& video,
             media::CompositionTrack* audio) {
    double cursor = from, remaining = length;
    // Kept in ticks so the pieces meet exactly.
    media::MediaTime insertion = compositionTime(at);
    for (const Ride::Chapter& chapter : ride.chapters()) {
        if (remaining <= epsilon) break;
        const double chapterEnd = chapter.start + chapter.duration;
        // Also passes over a chapter with less than epsilon left, so rounding never yields a
        // sliver of a piece.
        if (chapterEnd <= cursor + epsilon) continue;
        // With chapters 0–10 s and 10–20 s, 5 s from ride time 8 become 2 s from chapter time 8,
        // then 3 s from chapter time 0.
        const double piece = std::min(chapterEnd - cursor, remaining);
        const media::TimeRange range = sourceRange(cursor - chapter.start, piece);
        video.insertTimeRange(range, chapter.url, chapter.videoTrack.trackID, insertion);
        if (audio && chapter.audioTrack) {
            try {
                audio->insertTimeRange(range, chapter.url, chapter.audioTrack->trackID, insertion);
            } catch (const std::exception&) {
                // Sound that cannot be laid leaves this stretch silent.
            }
        }
        insertion += range.duration;
        cursor += piece;
        remaining -= piece;
    }
}

} // namespace vexa::CompositionFactory
