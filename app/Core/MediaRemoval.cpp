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

} // namespace vexa::app
