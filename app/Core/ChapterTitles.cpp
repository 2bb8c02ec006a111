#include "app/Core/ChapterTitles.h"

#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"

#include <set>

namespace vexa::app {

namespace {

// Where the clip starts along its ride; none without a route.
std::optional<QString> distanceTitle(const RideItem* ride, double start, PublishUnits units) {
    if (!ride || !ride->ride() || !ride->ride()->series() || !ride->ride()->series()->isValid())
        return std::nullopt;
    const double distance = ride->ride()->series()->state(start).distance;
    if (distance < 80) return QStringLiteral("Start");
    if (units == PublishUnits::metric)
        return QStringLiteral("Km ") + QString::number(distance / 1000, 'f', 1);
    return QStringLiteral("Mile ") + QString::number(distance / 1609.344, 'f', 1);
}

} // namespace

std::vector<QString> defaultChapterTitles(const std::vector<TimelineClip>& clips, const ClipSources& sourceOf,
                                          PublishUnits units) {
    std::vector<ClipSource> sources;
    sources.reserve(clips.size());
    std::set<UUID> rides;
    for (const TimelineClip& clip : clips) {
        sources.push_back(sourceOf(clip));
        if (sources.back().ride) rides.insert(clip.sourceID);
    }
    std::vector<QString> titles;
    titles.reserve(clips.size());
    for (size_t index = 0; index < clips.size(); ++index) {
        const ClipSource& source = sources[index];
        if (source.photo) {
            titles.push_back(QString::fromStdString(source.photo->photo()->name()));
        } else if (const auto title = distanceTitle(source.ride, clips[index].start, units)) {
            titles.push_back(rides.size() < 2 ? *title
                                              : QString::fromStdString(source.ride->ride()->name()) +
                                                    QStringLiteral(" · ") + *title);
        } else {
            titles.push_back(QStringLiteral("Part %1").arg(index + 1));
        }
    }
    return titles;
}

} // namespace vexa::app
