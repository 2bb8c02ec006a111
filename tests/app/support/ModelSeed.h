#pragma once

#include "app/Core/AppModel.h"

#include <utility>
#include <vector>

namespace vexa::app::test {

// The starting point of a test or benchmark: media and clips put straight
// into the model, past the commands that keep them in step in use. Items
// given here should be children of the model, as the commands make them.
struct ModelSeed {
    static void setRides(AppModel& model, QList<RideItem*> rides) { model.setRides(std::move(rides)); }
    static void setPhotos(AppModel& model, QList<PhotoItem*> photos) { model.setPhotos(std::move(photos)); }
    static void setActivities(AppModel& model, QList<ActivityItem*> activities) {
        model.setActivities(std::move(activities));
    }
    static void setTimeline(AppModel& model, std::vector<TimelineClip> timeline) {
        model.setTimeline(std::move(timeline));
    }
};

} // namespace vexa::app::test
