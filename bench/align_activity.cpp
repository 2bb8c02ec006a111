// Lines a one-hour ride up with a six-hour activity by speed matching, the
// camera's file date an hour off, as the automatic linking does when an
// activity is added. Target: under 200 ms per alignment.

#include "RideData/ActivityAligner.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexa;
using Seconds = std::chrono::duration<double>;

namespace {

// Speeds that change every few seconds, like riding through traffic.
double speedAt(double t) {
    // k numbers the five-second block and f is the place within it: t = 12 gives k = 2, f = 0.4.
    // Using floor keeps f between 0 and 1 for the negative times the activity asks for too.
    const double k = std::floor(t / 5), f = t / 5 - k;
    // Scattered but repeatable values from 0 to below 1, so the ride and the activity get the same
    // speeds.
    auto knot = [](double x) { return std::fmod(std::fabs(std::sin(x * 12.9898) * 43758.5453), 1.0); };
    // The cosine blend meets both knots without a jump and keeps the speed between 4 and 14.
    return 4 + 10 * (knot(k) + (knot(k + 1) - knot(k)) * (1 - std::cos(f * geo::pi)) / 2);
}

} // namespace

int main() {
    const double rideSeconds = 3600, activitySeconds = 6 * 3600, truth = 7777.7;
    const Date start{Seconds(1.7e9)};

    std::vector<Activity::Sample> samples;
    for (double t = 0; t <= activitySeconds; t += 1) {
        Activity::Sample sample(start + Seconds(t));
        // Ride time 0 falls at activity second 7777.7, between two samples: the one at 7778 holds
        // speedAt(0.3).
        sample.setValue(ActivityMetric::speed, speedAt(t - truth));
        samples.push_back(sample);
    }
    const auto activity = *Activity::build("six hours", std::move(samples), {});

    Telemetry telemetry;
    double travelled = 0;
    for (int i = 0; i <= static_cast<int>(rideSeconds * 10); ++i) {
        const double t = i / 10.0, v = speedAt(t);
        telemetry.gps.push_back(GPSPoint{t, 46 + travelled / geo::metresPerDegree, 7, 300, v, 3, 1.0});
        travelled += v / 10;
    }
    const TelemetrySeries series(telemetry, rideSeconds);
    // The file date is 3641 s late, so the clock alone would point 11418.7 s into the activity.
    const Date created = start + Seconds(truth + 3600 + 41);

    std::vector<double> times;
    std::optional<ActivityAlignment> result;
    for (int run = 0; run < 7; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        // Building the signal is timed together with the alignment.
        const auto signal = ActivityAligner::signal(rideSeconds, series, telemetry, created, 0);
        result = ActivityAligner::align(signal, activity);
        times.push_back(Seconds(std::chrono::steady_clock::now() - begin).count() * 1000);
    }
    // Seven sorted runs put the median at index 3 and the best at the front.
    std::sort(times.begin(), times.end());
    if (!result) {
        std::printf("align_activity: no alignment found\n");
        return 1;
    }
    std::printf("align_activity: 1 h ride against 6 h activity by speed: median %.1f ms, best %.1f ms "
                "(target < 200 ms; %u cores)\n",
                times[times.size() / 2], times.front(), std::thread::hardware_concurrency());
    std::printf("  found offset %.1f s (true %.1f s), method %s, score %.3f\n", result->offset, truth,
                std::string(rawValue(result->method)).c_str(), result->score.value_or(NAN));
    // Only the offset decides this exit status; a median over the target is printed but doesn't
    // fail the run.
    return std::fabs(result->offset - truth) <= 0.1 ? 0 : 1;
}
