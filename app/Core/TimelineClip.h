#pragma once

#include "Core/ClosedRange.h"
#include "Core/JSONCoding.h"
#include "Core/UUID.h"
#include "Render/ClipTransition.h"
#include "Render/FramingSet.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace vexa::app {

// One entry of the montage: a stretch of a ride or a photo, with its own
// crops and slow zoom copied from the source when it was added.
struct TimelineClip {
    UUID id;
    UUID sourceID;    // a RideItem's or PhotoItem's id
    double start = 0; // seconds in the source; 0 for a photo
    double end = 0;   // seconds in the source; a photo's length
    FramingSet framings;
    bool slowZoom = true;
    std::optional<ClipTransition> transition; // into this clip; none: the model's default
    // The project file's entry it was opened from, whose keys the editor does
    // not know are saved with it (ProjectDocument::ClipEntry::stored).
    std::shared_ptr<const JSON> stored = nullptr;

    // Never shorter than half a second.
    ClosedRange range() const { return {start, std::max(end, start + 0.5)}; }
    bool operator==(const TimelineClip&) const = default;
};

// Where a ride is used on the timeline.
struct TimelineUse {
    UUID id;            // the clip's id
    int64_t number = 0; // the clip's place, from 1
    ClosedRange range;  // source seconds
    bool operator==(const TimelineUse&) const = default;
};

} // namespace vexa::app
