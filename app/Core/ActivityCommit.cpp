// Line-ups settled by the user: a committed alignment, clock corrections and
// activity time shifts, and the line-ups they call for again.
#include "app/Core/AppModel.h"

#include <QPointer>

namespace vexa::app {

namespace {

bool linkedTo(const RideItem& ride, const UUID& activityID) {
    return ride.link() && ride.link()->activityID == activityID;
}

bool clockMade(ActivityAlignment::Method method) {
    return method == ActivityAlignment::Method::gpsClock || method == ActivityAlignment::Method::cameraClock;
}

} // namespace

void AppModel::commitAlignment(RideItem& ride, const UUID& activityID, ActivityAlignment alignment,
                               bool correctCamera, bool correctActivity, QList<RideItem*> alsoShift,
                               Done done) {
    ActivityItem* item = activity(activityID);
    if (!item) {
        if (done) done();
        return;
    }
    if (correctActivity && alignment.clockOffset) {
        const double d = *alignment.clockOffset - alignment.offset;
        item->setTimeShift(item->timeShift() + d);
        for (RideItem* other : media_.rides) {
            if (other == &ride || !linkedTo(*other, activityID)) continue;
            DataLink link = *other->link();
            // A line-up by the clocks was off by the activity's old error: it is
            // dropped here and made again below, as a time shift does.
            if (clockMade(link.alignment.method)) {
                other->apply(std::nullopt, nullptr, look_.overlay.units);
                continue;
            }
            if (link.alignment.clockOffset) *link.alignment.clockOffset -= d;
            other->apply(link, item->activity(), look_.overlay.units);
        }
        alignment.clockOffset = alignment.offset;
    }
    QList<RideItem*> moving;
    for (RideItem* other : alsoShift)
        if (linkedTo(*other, activityID)) moving << other;
    const double previous = linkedTo(ride, activityID) ? ride.link()->alignment.offset : alignment.offset;
    QList<RideItem*> sameCamera;
    if (correctCamera && !ride.hasGPSClock() && alignment.clockOffset) {
        const double d = alignment.offset - *alignment.clockOffset;
        ride.setClockCorrection(ride.clockCorrection() + d);
        sameCamera = sameCameraClipsWithoutGPS(ride);
        for (RideItem* other : sameCamera)
            other->setClockCorrection(other->clockCorrection() + d);
        alignment.clockOffset = alignment.offset;
    }
    ride.apply(DataLink{activityID, alignment}, item->activity(), look_.overlay.units);

    // Rides without a link may fall inside the activity once it moved.
    const auto lineUpUnlinked = [this, activityID, correctActivity, done] {
        if (!correctActivity) {
            if (done) done();
            return;
        }
        QList<RideItem*> unlinked;
        for (RideItem* other : media_.rides)
            if (!other->link()) unlinked << other;
        autoLink(unlinked, activityID, done);
    };
    if (correctCamera) {
        // Their clock changed: clips not placed by hand are lined up again with every activity.
        QList<RideItem*> relink;
        for (RideItem* other : sameCamera) {
            if (other->link() && other->link()->alignment.method == ActivityAlignment::Method::manual)
                continue;
            other->apply(std::nullopt, nullptr, look_.overlay.units);
            relink << other;
        }
        autoLink(relink, std::nullopt, lineUpUnlinked);
        return;
    }
    const double s = alignment.offset - previous;
    for (RideItem* other : moving) {
        if (!other->link()) continue;
        DataLink link = *other->link();
        link.alignment.offset += s;
        link.alignment.method = ActivityAlignment::Method::manual;
        link.alignment.score = std::nullopt;
        other->apply(link, item->activity(), look_.overlay.units);
    }
    lineUpUnlinked();
}

void AppModel::setTimeShift(ActivityItem& item, double seconds, Done done) {
    item.setTimeShift(seconds);
    const UUID id = item.id();
    QList<RideItem*> candidates;
    for (RideItem* ride : media_.rides) {
        if (!ride->link()) {
            candidates << ride;
        } else if (ride->link()->activityID == id &&
                   ride->link()->alignment.method != ActivityAlignment::Method::manual) {
            ride->apply(std::nullopt, nullptr, look_.overlay.units);
            candidates << ride;
        }
    }
    // Links set by hand keep their place in the activity's data and move with it.
    for (RideItem* ride : media_.rides)
        if (linkedTo(*ride, id)) ride->apply(ride->link(), item.activity(), look_.overlay.units);
    autoLink(candidates, id, std::move(done));
}

} // namespace vexa::app
