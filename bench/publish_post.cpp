// Gathers the facts of a six-hour ride (10 Hz series, 1 Hz activity with
// power, heart rate, cadence and temperature, lean and G-force lanes), fills
// the field values and renders a YouTube post's title, text and plain text.
// Target: under 20 ms for the whole.
#include "Lanes/RideExtrasStats.h"
#include "Publish/PublishField.h"
#include "Publish/PublishTemplate.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace vexa;

// Builds all the inputs once, outside the clock, then times ten identical passes from raw series
// to plain text and reports the fastest. The result is only printed: the exit status is 0 whether
// or not the target is met.
int main() {
    using Clock = std::chrono::steady_clock;
    constexpr double duration = 6 * 3600, radius = 2000, speed = 15;
    Telemetry telemetry;
    // The ride circles at constant speed: at 15 m/s round a 2000 m radius, a lap takes about 838
    // s, so six hours make nearly 26 laps. Both ends are included, giving 216,001 points.
    for (int i = 0; i <= static_cast<int>(duration * 10); ++i) {
        const double t = i / 10.0, angle = speed * t / radius;
        // 0.78 is about the cosine of 38.5°, the shrinking of a degree of longitude at this
        // latitude; without it the circle would be an ellipse on the ground.
        telemetry.gps.push_back(GPSPoint{t, 38.5 + radius * std::sin(angle) / geo::metresPerDegree,
                                         -109.5 + radius * std::cos(angle) / (geo::metresPerDegree * 0.78),
                                         1300 + 80 * std::sin(t / 600) + 2 * std::sin(t), speed, 3, 1.2});
    }
    // Built before the timed loop, so the cost of constructing the series is not part of the
    // printed time.
    const TelemetrySeries series(telemetry, duration);

    std::vector<Activity::Sample> samples;
    for (int i = 0; i <= static_cast<int>(duration); ++i) {
        Activity::Sample sample(Date(std::chrono::duration<double>(1.77e9 + i)));
        sample.setValue(ActivityMetric::power, 200 + 50 * std::sin(i / 30.0));
        sample.setValue(ActivityMetric::heartRate, 140 + 10 * std::sin(i / 90.0));
        sample.setValue(ActivityMetric::cadence, 85 + 5 * std::sin(i / 20.0));
        // Climbs steadily from 18 to 24 over the six hours.
        sample.setValue(ActivityMetric::temperature, 18 + i / 3600.0);
        samples.push_back(sample);
    }
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(*Activity::build("ride", samples, {}));
    DataLane lean, gForce;
    // Ten values a second, like the GPS points, but without the end point: 216,000 in each lane.
    for (int i = 0; i < static_cast<int>(duration * 10); ++i) {
        lean.values.push_back(static_cast<float>(40 * std::sin(i / 50.0)));
        gForce.values.push_back(static_cast<float>(1 + 0.4 * std::sin(i / 7.0)));
    }

    PublishPost post("Moab loop", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.startPlace = PlaceName{"Slickrock Trail", "Moab", "Utah", "United States"};
    post.links = {PublishLink("Route", "https://example.com/route")};
    post.hashtags = {"#moab", "#enduro"};
    post.tags = {"dirt bike", "moab"};
    const std::vector<ClosedRange> ranges = {{0, duration}};

    // Starts above any real run, so the first pass always replaces it.
    double best = 1e9;
    size_t checksum = 0;
    for (int run = 0; run < 10; ++run) {
        const auto start = Clock::now();
        RideFacts facts;
        facts.date = Date(std::chrono::duration<double>(1.77e9));
        facts.add(series.stats(ranges[0]));
        // A metric without a result leaves its facts as RideFacts initialised them.
        if (auto power = stats(extras, ActivityMetric::power, ranges)) {
            facts.avgPower = power->average;
            facts.maxPower = power->maximum;
        }
        if (auto heart = stats(extras, ActivityMetric::heartRate, ranges)) {
            facts.avgHeartRate = heart->average;
            facts.maxHeartRate = heart->maximum;
        }
        if (auto cadence = stats(extras, ActivityMetric::cadence, ranges))
            facts.avgCadence = cadence->average;
        if (auto temperature = stats(extras, ActivityMetric::temperature, ranges))
            facts.temperature = temperature->average;
        facts.maxLean = lean.largest(ranges);
        facts.peakG = gForce.largest(ranges);
        facts.camera = RideFacts::cameraName("HERO12 Black");
        facts.videoLength = 600;
        facts.clips = 12;
        // Five starts but two titles, so three chapters are given none. The 600 s matches
        // facts.videoLength.
        const auto chapters = YouTubeChapters::make({0, 120, 240, 360, 480}, {"Start", "Climb"}, 600);
        // The fields must come first, as both templates read them; plainText then needs the
        // rendered title and text.
        const auto fields = values(post, facts, chapters, "en_US");
        const std::string title = PublishTemplate::renderLine(post.titleTemplate, fields);
        const std::string text = PublishTemplate::render(post.textTemplate, fields);
        const std::string plain = post.plainText(title, text, fields);
        // The clock is read before the checksum and the printing, so console output does not
        // count.
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Using each run's text keeps the work from being optimised away.
        checksum += plain.size();
        if (run == 0) std::printf("%s\n", plain.c_str());
    }
    std::printf(
        "facts, field values and rendered post of a six-hour ride (%zu samples at 10 Hz, %zu activity "
        "rows): %.2f ms (best of 10; target under 20 ms; checksum %zu)\n",
        series.count(), extras.activity->count(), best, checksum);
    return 0;
}
