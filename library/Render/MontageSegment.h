#pragma once

#include "Project/Photo.h"
#include "Project/Ride.h"
#include "Render/ClipTransition.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"

#include <memory>
#include <variant>

namespace vexa {

// One timeline entry handed to the montage builder: a stretch of a ride, or a
// photo shown for a while.
struct MontageSegment {
    using Source = std::variant<std::shared_ptr<const Ride>, std::shared_ptr<const Photo>>;

    Source source;
    double start = 0; // ride seconds where the entry begins; 0 for a photo
    double end = 0;   // ride seconds where it ends; for a photo, the seconds it shows
    Framing framing;
    bool slowZoom = false; // photos only
    ImageAdjustments adjust;
    ClipTransition transition; // of the cut into this entry; unused on the first

    // Clamped to the ride: start into 0...duration, end into start...duration.
    MontageSegment(std::shared_ptr<const Ride> ride, double start, double end, Framing framing,
                   ImageAdjustments adjust, ClipTransition transition);
    // A negative or NaN duration shows for 0 s.
    MontageSegment(std::shared_ptr<const Photo> photo, double duration, Framing framing, bool slowZoom,
                   ImageAdjustments adjust, ClipTransition transition);

    double duration() const { return end - start; }
    // How long the entry could run from its start: unbounded for a photo.
    double available() const;
    const Ride* ride() const;
    const Photo* photo() const;

    // A copy trimmed to play for `seconds`, within the ride.
    MontageSegment playing(double seconds) const;
};

} // namespace vexa
