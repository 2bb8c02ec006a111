/*
 * Simulates a ride at ten samples a second, recording speed, rpm, gear and GPS in step. It
 * accelerates up through the gears, cruises for five seconds, slows down through them, and repeats
 * until the time is up.
 */
#include "SyntheticRide.h"

#include <algorithm>
#include <cmath>

namespace vexa::test {

SyntheticRide SyntheticRide::through(const std::vector<double>& rpmPerMps, double seconds) {
    SyntheticRide ride;
    ride.seconds = seconds;
    const double dt = 0.1;
    const int top = int(rpmPerMps.size());
    int gear = 1;
    // Starts at 4200 rpm in first gear, so at least one ratio is required.
    double speed = 4200 / rpmPerMps[0], cruise = 0, lat = 47, lon = 8;
    enum { pulling, cruising, slowing } phase = pulling;
    // The small margin keeps the last sample despite rounding in the summed steps.
    for (double t = 0; t <= seconds + 1e-9; t += dt) {
        const double rpm = speed * rpmPerMps[size_t(gear - 1)];
        ride.speed.push_back(speed);
        ride.rpm.push_back(rpm);
        ride.gear.push_back(gear);
        GPSPoint point;
        point.time = t;
        point.lat = lat;
        point.lon = lon;
        point.speed = speed;
        point.fix = 3;
        point.dop = 1.2;
        ride.gps.push_back(point);
        // The ride heads due north, at about 111195 m per degree of latitude.
        lat += speed * dt / 111195;
        if (phase == pulling) {
            speed += 1.5 * dt;
            if (speed * rpmPerMps[size_t(gear - 1)] >= 9000) {
                if (gear < top)
                    ++gear;
                else
                    phase = cruising;
            }
        } else if (phase == cruising) {
            cruise += dt;
            if (cruise >= 5) phase = slowing;
        } else {
            speed -= 2 * dt;
            if (speed * rpmPerMps[size_t(gear - 1)] < 4000) {
                if (gear > 1)
                    --gear;
                else {
                    phase = pulling;
                    cruise = 0;
                }
            }
        }
    }
    return ride;
}

double SyntheticRide::rpmAt(double time) const {
    // Time 0.25 gives 2.5, halfway between samples 2 and 3; times outside the ride take the
    // nearest end.
    const double x = std::clamp(time * 10, 0.0, double(rpm.size() - 1));
    const auto i = size_t(x);
    if (i + 1 >= rpm.size()) return rpm.back();
    return rpm[i] + (rpm[i + 1] - rpm[i]) * (x - double(i));
}

} // namespace vexa::test
