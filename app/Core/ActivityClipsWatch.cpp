/*
 * Rebuilds the map from activity id to linked rides and alignments on each change, then compares
 * it with the previous one to find the activities to notify.
 */
#include "app/Core/ActivityClipsWatch.h"

#include "app/Core/AppModel.h"

namespace vexa::app {

ActivityClipsWatch::ActivityClipsWatch(AppModel& model) : QObject(&model), model_(model) {
    for (auto signal : {&AppModel::ridesChanged, &AppModel::activitiesChanged})
        connect(&model, signal, this, &ActivityClipsWatch::update);
}

void ActivityClipsWatch::update() {
    std::map<UUID, Clips> clips;
    for (RideItem* ride : model_.rides()) {
        // Once per ride however often the rides are listed.
        connect(ride, &RideItem::linkChanged, this, &ActivityClipsWatch::update, Qt::UniqueConnection);
        if (const auto& link = ride->link()) clips[link->activityID].emplace_back(ride, link->alignment);
    }
    // From here clips holds the state before the change and clips_ the new one, so listeners are
    // called after the update.
    std::swap(clips, clips_);
    for (ActivityItem* activity : model_.activities()) {
        const auto before = clips.find(activity->id());
        const auto now = clips_.find(activity->id());
        const bool hadNone = before == clips.end();
        const bool hasNone = now == clips_.end();
        // The vectors compare in order, so linked rides that merely change places count as a
        // change too.
        if (hadNone != hasNone || (!hasNone && before->second != now->second)) emit activity->clipsChanged();
    }
}

} // namespace vexa::app
