/*
 * Builds a ride in memory, with one chapter and a straight GPS track along latitude 46.
 */
#include "support/EastboundRide.h"

namespace vexa::test {

std::shared_ptr<const Ride> eastboundRide(double seconds, double speed) {
    Ride::Fields fields;
    fields.name = "ride";
    Ride::Chapter chapter;
    chapter.url = "ride.mp4";
    chapter.duration = seconds;
    chapter.videoTrack.trackID = 1;
    fields.chapters.push_back(chapter);
    // Both ends count, so 10 seconds give 11 points. A degree of longitude here is about 77000 m,
    // which turns metres travelled into degrees.
    for (int t = 0; t <= seconds; ++t)
        fields.telemetry.gps.push_back({.time = double(t),
                                        .lat = 46.0,
                                        .lon = 14.0 + speed * t / 77000,
                                        .alt = 300,
                                        .speed = speed,
                                        .fix = 3,
                                        .dop = 1});
    return std::make_shared<const Ride>(std::move(fields));
}

} // namespace vexa::test
