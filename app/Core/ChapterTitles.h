#pragma once

#include "Publish/PublishChoices.h"
#include "app/Core/TimelineClip.h"

#include <QString>
#include <functional>
#include <vector>

namespace vexa::app {

class PhotoItem;
class RideItem;

// What a clip shows: its photo or its ride, neither once it is gone.
struct ClipSource {
    const RideItem* ride = nullptr;
    const PhotoItem* photo = nullptr;
};
using ClipSources = std::function<ClipSource(const TimelineClip&)>;

// The title each clip's chapter takes where the rider typed none: the photo's
// name; where the clip starts along its ride ("Start", "Km 12.4", "Mile 7.7"),
// after the ride's name when the clips come from several rides; otherwise
// "Part" and its number. Each clip's source is asked for once.
std::vector<QString> defaultChapterTitles(const std::vector<TimelineClip>& clips, const ClipSources& sourceOf,
                                          PublishUnits units);
// The title of the clip at `index` alone, `severalRides` where the clips come
// from more than one ride: a ride's data landing changes only its own clips' titles.
QString defaultChapterTitle(const TimelineClip& clip, const ClipSource& source, size_t index,
                            bool severalRides, PublishUnits units);
bool clipsOfSeveralRides(const std::vector<TimelineClip>& clips, const ClipSources& sourceOf);

} // namespace vexa::app
