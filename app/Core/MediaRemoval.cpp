#include "app/Core/AppModel.h"

#include <algorithm>

namespace vexa::app {

namespace {

// Keeps the clip selection on a clip that still exists: the last one, or none.
std::optional<UUID> survivingSelection(const std::optional<UUID>& selected,
                                       const std::vector<TimelineClip>& timeline) {
    if (!selected) return selected;
    const bool present = std::any_of(timeline.begin(), timeline.end(),
                                     [&](const TimelineClip& c) { return c.id == *selected; });
    if (present) return selected;
    return timeline.empty() ? std::nullopt : std::optional<UUID>(timeline.back().id);
}

std::vector<TimelineClip> withoutSource(std::vector<TimelineClip> timeline, const UUID& source) {
    std::erase_if(timeline, [&](const TimelineClip& c) { return c.sourceID == source; });
    return timeline;
}

} // namespace

void AppModel::remove(RideItem* ride) {
    if (!ride || !rides_.contains(ride)) return;
    const UUID id = ride->id();
    setTimeline(withoutSource(timeline_, id));
    QList<RideItem*> rides = rides_;
    rides.removeAll(ride);
    setRides(rides);
    if (selectedRideID_ == id) {
        setSelectedRideID(rides_.isEmpty() ? std::nullopt : std::optional<UUID>(rides_.front()->id()));
    }
    if (compareAID_ == id) setCompareAID(std::nullopt);
    if (compareBID_ == id) setCompareBID(std::nullopt);
    setSelectedClipID(survivingSelection(selectedClipID_, timeline_));
    ride->deleteLater();
}

void AppModel::remove(PhotoItem* photo) {
    if (!photo || !photos_.contains(photo)) return;
    const UUID id = photo->id();
    setTimeline(withoutSource(timeline_, id));
    QList<PhotoItem*> photos = photos_;
    photos.removeAll(photo);
    setPhotos(photos);
    if (selectedPhotoID_ == id) setSelectedPhotoID(std::nullopt);
    setSelectedClipID(survivingSelection(selectedClipID_, timeline_));
    photo->deleteLater();
}

void AppModel::remove(ActivityItem* activity) {
    if (!activity || !activities_.contains(activity)) return;
    const UUID id = activity->id();
    for (RideItem* ride : rides_)
        if (ride->link() && ride->link()->activityID == id)
            ride->apply(std::nullopt, nullptr, overlay_.units);
    bool keptChanged = false;
    for (auto& ride : unloaded_.rides)
        if (ride.activity == id) {
            ride.activity = std::nullopt;
            ride.entry.alignment = std::nullopt;
            keptChanged = true;
        }
    if (keptChanged) emit unloadedChanged();
    QList<ActivityItem*> activities = activities_;
    activities.removeAll(activity);
    setActivities(activities);
    if (adjustTimeActivityID_ == id) setAdjustTimeActivityID(std::nullopt);
    activity->deleteLater();
}

void AppModel::removeKept(const UUID& id) {
    const auto hasID = [&](const auto& kept) { return kept.id == id; };
    const size_t before = unloaded_.rides.size() + unloaded_.photos.size() + unloaded_.activities.size();
    std::erase_if(unloaded_.rides, hasID);
    std::erase_if(unloaded_.photos, hasID);
    std::erase_if(unloaded_.activities, hasID);
    if (unloaded_.rides.size() + unloaded_.photos.size() + unloaded_.activities.size() == before) return;
    // Rides kept with a link to a missing activity file keep no link to a removed one.
    std::erase_if(unloaded_.links, [&](const auto& link) { return link.second.activity == id; });
    for (auto& ride : unloaded_.rides)
        if (ride.activity == id) {
            ride.activity = std::nullopt;
            ride.entry.alignment = std::nullopt;
        }
    emit unloadedChanged();
    setTimeline(withoutSource(timeline_, id));
    if (compareAID_ == id) setCompareAID(std::nullopt);
    if (compareBID_ == id) setCompareBID(std::nullopt);
    setSelectedClipID(survivingSelection(selectedClipID_, timeline_));
}

} // namespace vexa::app
