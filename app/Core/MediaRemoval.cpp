/*
 * Takes a ride, photo, activity or unloaded entry out of the project together with what refers to
 * it by id. The remove overloads first drop the clips or links that use the item, then set the
 * shortened list, then repair the selections that named it, and delete the object last. removeKept
 * does the same for entries in unloaded_, which have no item object to delete. Clip selection is
 * repaired after the timeline is set, because survivingSelection looks for the selected clip among
 * those left.
 */
#include "app/Core/AppModel.h"

#include <algorithm>

namespace vexa::app {

namespace {

// Keeps the clip selection on a clip that still exists: the last one, or none.
std::optional<UUID> survivingSelection(const std::optional<UUID>& selected,
                                       const std::vector<TimelineClip>& timeline) {
    // No selection stays no selection: a removal does not select a clip by itself.
    if (!selected) return selected;
    const bool present = std::any_of(timeline.begin(), timeline.end(),
                                     [&](const TimelineClip& c) { return c.id == *selected; });
    if (present) return selected;
    // With clips A, B, C and B selected, removing B's source selects C, or A if C shared that
    // source.
    return timeline.empty() ? std::nullopt : std::optional<UUID>(timeline.back().id);
}

// Works on its own copy, so the model's timeline changes through setTimeline and not here.
std::vector<TimelineClip> withoutSource(std::vector<TimelineClip> timeline, const UUID& source) {
    std::erase_if(timeline, [&](const TimelineClip& c) { return c.sourceID == source; });
    return timeline;
}

} // namespace

void AppModel::remove(RideItem* ride) {
    // A null ride, or one already taken out, changes nothing, so a second call before the deferred
    // delete is harmless.
    if (!ride || !media_.rides.contains(ride)) return;
    const UUID id = ride->id();
    setTimeline(withoutSource(montage_.timeline, id));
    QList<RideItem*> rides = media_.rides;
    rides.removeAll(ride);
    setRides(rides);
    // Checked after setRides, so the front is a ride that remains: with R1, R2, R3 and R2
    // selected, removing R2 selects R1.
    if (media_.selectedRideID == id) {
        setSelectedRideID(media_.rides.isEmpty() ? std::nullopt
                                                 : std::optional<UUID>(media_.rides.front()->id()));
    }
    if (compare_.compareAID == id) setCompareAID(std::nullopt);
    if (compare_.compareBID == id) setCompareBID(std::nullopt);
    setSelectedClipID(survivingSelection(montage_.selectedClipID, montage_.timeline));
    // Deletion waits for the event loop, so code further up the call stack can still finish with
    // the item.
    ride->deleteLater();
}

void AppModel::remove(PhotoItem* photo) {
    if (!photo || !media_.photos.contains(photo)) return;
    const UUID id = photo->id();
    setTimeline(withoutSource(montage_.timeline, id));
    QList<PhotoItem*> photos = media_.photos;
    photos.removeAll(photo);
    setPhotos(photos);
    // Unlike a ride, a removed photo passes its selection to no other photo.
    if (media_.selectedPhotoID == id) setSelectedPhotoID(std::nullopt);
    setSelectedClipID(survivingSelection(montage_.selectedClipID, montage_.timeline));
    photo->deleteLater();
}

void AppModel::remove(ActivityItem* activity) {
    if (!activity || !media_.activities.contains(activity)) return;
    const UUID id = activity->id();
    // Loaded rides drop their link while the activity still exists.
    for (RideItem* ride : media_.rides)
        if (ride->link() && ride->link()->activityID == id)
            ride->apply(std::nullopt, nullptr, look_.overlay.units);
    bool keptChanged = false;
    for (auto& ride : unloaded_.rides)
        if (ride.activity == id) {
            // The alignment describes the fit to this activity, so both are cleared together.
            ride.activity = std::nullopt;
            ride.entry.alignment = std::nullopt;
            keptChanged = true;
        }
    // Signalled once after the loop, however many rides changed.
    if (keptChanged) emit unloadedChanged();
    QList<ActivityItem*> activities = media_.activities;
    activities.removeAll(activity);
    setActivities(activities);
    if (media_.adjustTimeActivityID == id) setAdjustTimeActivityID(std::nullopt);
    activity->deleteLater();
}

void AppModel::removeKept(const UUID& id) {
    const auto hasID = [&](const auto& kept) { return kept.id == id; };
    const size_t before = unloaded_.rides.size() + unloaded_.photos.size() + unloaded_.activities.size();
    std::erase_if(unloaded_.rides, hasID);
    std::erase_if(unloaded_.photos, hasID);
    std::erase_if(unloaded_.activities, hasID);
    // An unchanged total means no list held the id, so nothing is touched or signalled.
    if (unloaded_.rides.size() + unloaded_.photos.size() + unloaded_.activities.size() == before) return;
    // Rides kept with a link to a missing activity file keep no link to a removed one.
    std::erase_if(unloaded_.links, [&](const auto& link) { return link.second.activity == id; });
    for (auto& ride : unloaded_.rides)
        if (ride.activity == id) {
            ride.activity = std::nullopt;
            ride.entry.alignment = std::nullopt;
        }
    emit unloadedChanged();
    setTimeline(withoutSource(montage_.timeline, id));
    if (compare_.compareAID == id) setCompareAID(std::nullopt);
    if (compare_.compareBID == id) setCompareBID(std::nullopt);
    setSelectedClipID(survivingSelection(montage_.selectedClipID, montage_.timeline));
}

} // namespace vexa::app
