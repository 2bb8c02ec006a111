/*
 * Builds a composition from one ride: adds the tracks, has layRide fill them, then sets the ride's
 * transform on the video track.
 */
#include "Render/PlainComposition.h"

#include "Render/RideTracks.h"

namespace vexa::CompositionFactory {

std::shared_ptr<media::Composition> plain(const Ride& ride) {
    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = composition->addTrack(media::MediaType::video);
    // A ride without sound gets no audio track, and layRide receives null.
    media::CompositionTrack* audio =
        ride.hasAudio() ? &composition->addTrack(media::MediaType::audio) : nullptr;
    layRide(ride, 0, ride.duration(), 0, video, audio);
    video.setPreferredTransform(ride.preferredTransform());
    return composition;
}

} // namespace vexa::CompositionFactory
