/*
 * Loads one recorded activity and attaches it to a ride over the given chapters twice, as its GPS
 * and inside its extras, both with the same offset.
 */
#include "support/ActivityRide.h"

#include "Activity/ActivityFile.h"
#include "support/Fixtures.h"

namespace vexa::test {

std::shared_ptr<const Ride> activityRide(const std::vector<std::filesystem::path>& chapters, double offset) {
    const auto activity =
        std::make_shared<const Activity>(ActivityFile::load(fixture("fit/garmin-edge-500-activity.fit")));
    RideExtras extras;
    extras.activity = activity;
    extras.activityOffset = offset;
    return Ride::load(chapters)->withGPS(*activity, offset)->with(std::move(extras));
}

} // namespace vexa::test
