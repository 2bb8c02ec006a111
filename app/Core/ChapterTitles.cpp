/*
 * Works out default chapter titles in one pass over the clips. Each clip's source is resolved
 * first, into a list parallel to the clips, because whether ride names are needed depends on all
 * of them together. That answer then goes into the titling of each clip, which tries the photo,
 * then the distance along the ride, then a plain number.
 */
#include "app/Core/ChapterTitles.h"

#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"

#include <set>

namespace vexa::app {

namespace {

// Where the clip starts along its ride; none without a route.
std::optional<QString> distanceTitle(const RideItem* ride, double start, PublishUnits units) {
    // A ride item can exist without its ride or a valid series, so each is checked before the
    // distance is read.
    if (!ride || !ride->ride() || !ride->ride()->series() || !ride->ride()->series()->isValid())
        return std::nullopt;
    const double distance = ride->ride()->series()->state(start).distance;
    // Below 80 metres the clip counts as the beginning; 12400 gives "Km 12.4" or "Mile 7.7".
    if (distance < 80) return QStringLiteral("Start");
    if (units == PublishUnits::metric)
        return QStringLiteral("Km ") + QString::number(distance / 1000, 'f', 1);
    return QStringLiteral("Mile ") + QString::number(distance / 1609.344, 'f', 1);
}

std::vector<ClipSource> chapterSourcesOf(const std::vector<TimelineClip>& clips,
                                         const ClipSources& sourceOf) {
    std::vector<ClipSource> sources;
    sources.reserve(clips.size());
    for (const TimelineClip& clip : clips)
        sources.push_back(sourceOf(clip));
    return sources;
}

// Whether the clips with a ride come from more than one.
bool severalRidesAmong(const std::vector<TimelineClip>& clips, const std::vector<ClipSource>& sources) {
    std::set<UUID> rides;
    // Clips whose ride is gone don't count, and two clips of one ride add a single ID to the set.
    for (size_t index = 0; index < clips.size(); ++index)
        if (sources[index].ride) rides.insert(clips[index].sourceID);
    return rides.size() > 1;
}

} // namespace

std::vector<QString> defaultChapterTitles(const std::vector<TimelineClip>& clips, const ClipSources& sourceOf,
                                          PublishUnits units) {
    const std::vector<ClipSource> sources = chapterSourcesOf(clips, sourceOf);
    const bool severalRides = severalRidesAmong(clips, sources);
    std::vector<QString> titles;
    titles.reserve(clips.size());
    for (size_t index = 0; index < clips.size(); ++index)
        titles.push_back(defaultChapterTitle(clips[index], sources[index], index, severalRides, units));
    return titles;
}

QString defaultChapterTitle(const TimelineClip& clip, const ClipSource& source, size_t index,
                            bool severalRides, PublishUnits units) {
    if (source.photo) return QString::fromStdString(source.photo->photo()->name());
    // A title here means the ride was found, so its name can be read without another check.
    if (const auto title = distanceTitle(source.ride, clip.start, units))
        return severalRides
                   ? QString::fromStdString(source.ride->ride()->name()) + QStringLiteral(" · ") + *title
                   : *title;
    // The number is the clip's place among all clips, so a third clip is "Part 3" even after two
    // photos.
    return QStringLiteral("Part %1").arg(index + 1);
}

bool clipsOfSeveralRides(const std::vector<TimelineClip>& clips, const ClipSources& sourceOf) {
    return severalRidesAmong(clips, chapterSourcesOf(clips, sourceOf));
}

} // namespace vexa::app
