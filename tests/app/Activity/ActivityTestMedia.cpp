/*
 * Builds made-up activities and camera rides whose speeds come from one shared function of
 * absolute time, so two recordings that cover the same instant carry the same speed then. Each
 * builder turns its start into seconds since noon() and adds the time within the recording before
 * asking for the speed. The other values follow each recording's own time or are constant, so
 * speed is what ties a ride to an activity.
 */
#include "ActivityTestMedia.h"

#include <cmath>

namespace vexa::app::test {

namespace {

// The speed at `t` seconds after noon: uneven, so one offset matches best.
double speedAt(double t) {
    // The swings add up to at most 4.1, so the speed stays between 4.4 and 12.6 and never reaches
    // zero.
    return 8.5 + 2.5 * std::sin(t / 7.0) + 1.0 * std::sin(t / 3.1 + 1) + 0.6 * std::sin(t / 23.0);
}

double sinceNoon(Date date) {
    return (date - noon()).count();
}

} // namespace

Date noon() {
    return Date(std::chrono::duration<double>(1'780'315'200)); // 2026-06-01T12:00:00Z
}

std::shared_ptr<const Activity> testActivity(const std::string& name, Date start, double seconds,
                                             bool positions, std::optional<std::string> device) {
    std::vector<Activity::Sample> samples;
    const double from = sinceNoon(start);
    // Both ends are included: 3600 seconds give 3601 samples, the last exactly `seconds` after the
    // start.
    for (double t = 0; t <= seconds; t += 1) {
        Activity::Sample sample(start + std::chrono::duration<double>(t));
        sample.setValue(ActivityMetric::speed, speedAt(from + t));
        sample.setValue(ActivityMetric::altitude, 300 + 20 * std::sin(t / 300));
        if (positions) {
            sample.lat = 46 + t * 1e-4;
            sample.lon = 14 + 3e-4 * std::sin(t / 40);
        }
        samples.push_back(sample);
    }
    return std::make_shared<const Activity>(
        *Activity::build(name, std::move(samples), {}, std::move(device)));
}

std::shared_ptr<const Ride> cameraRide(const std::string& name, double seconds,
                                       std::optional<std::string> device, std::optional<Date> gpsStart,
                                       std::optional<Date> fileDate) {
    Ride::Fields fields;
    fields.name = name;
    Ride::Chapter chapter;
    chapter.url = "/nowhere/" + name + ".MP4";
    chapter.duration = seconds;
    fields.chapters = {chapter};
    fields.creationDate = fileDate;
    fields.telemetry.deviceName = std::move(device);
    // Without a GPS start the telemetry keeps its default source and gets no points, which leaves
    // a line-up no speeds to work with.
    if (gpsStart) {
        fields.telemetry.source = Telemetry::Source::gopro;
        fields.telemetry.utcAtZero = gpsStart;
        const double from = sinceNoon(*gpsStart);
        // Ten points a second against the activity's one, with the speed taken at the same
        // absolute time.
        for (double t = 0; t <= seconds; t += 0.1)
            fields.telemetry.gps.push_back({.time = t,
                                            .lat = 46 + t * 1e-4,
                                            .lon = 14,
                                            .alt = 300,
                                            .speed = speedAt(from + t),
                                            .fix = 3,
                                            .dop = 1});
    }
    return std::make_shared<const Ride>(fields);
}

} // namespace vexa::app::test
