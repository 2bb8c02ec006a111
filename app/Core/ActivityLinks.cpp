#include "app/Core/AppModel.h"

namespace vexa::app {

// Commands that change which activity a ride is lined up with.

void AppModel::lineUpAgain(const UUID& activityID, Done done) {
    // Rides lined up with another activity file are left alone.
    QList<RideItem*> candidates;
    for (RideItem* ride : media_.rides)
        if (!ride->link() || ride->link()->activityID == activityID) candidates.append(ride);
    for (RideItem* ride : candidates)
        if (ride->link()) ride->apply(std::nullopt, nullptr, look_.overlay.units);
    autoLink(candidates, activityID, std::move(done));
}

void AppModel::relinkInUnits() {
    // Activity lanes carry units: a change of units builds them again.
    if (look_.overlay.units == linkedUnits_) return;
    linkedUnits_ = look_.overlay.units;
    for (RideItem* ride : media_.rides)
        if (ride->link()) ride->apply(ride->link(), ride->linkedActivity(), linkedUnits_);
}

} // namespace vexa::app
