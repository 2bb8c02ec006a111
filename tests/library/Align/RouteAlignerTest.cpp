#include "Align/RouteAligner.h"

#include "Activity/ActivityFile.h"
#include "Core/VexaError.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"
#include "support/Fixtures.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr double lat0 = 46.2, lon0 = 7.3;

// A trail of 500 m east, then 500 m north; negative distances continue west
// of the start. `aside` moves the rider that many metres to the left.
std::pair<double, double> onTrail(double s, double aside = 0) {
    double x = s, y = aside;
    if (s > 500) {
        x = 500 - aside;
        y = s - 500;
    }
    const double lat = lat0 + y / geo::metresPerDegree;
    return {lat, lon0 + x / (geo::metresPerDegree * std::cos(geo::radians(lat0)))};
}

struct Where {
    double along;
    double aside = 0;
};

std::shared_ptr<const TelemetrySeries> ride(double duration, const std::function<Where(double)>& where) {
    Telemetry telemetry;
    for (int i = 0; i <= static_cast<int>(duration * 10); ++i) {
        const double t = i / 10.0;
        const auto [along, aside] = where(t);
        const auto [lat, lon] = onTrail(along, aside);
        telemetry.gps.push_back(GPSPoint{t, lat, lon, 500, std::nullopt, std::nullopt, std::nullopt});
    }
    return std::make_shared<const TelemetrySeries>(telemetry, duration);
}

// Ride A stands at the start for 20 s, then rides the trail at 10 m/s.
std::shared_ptr<const TelemetrySeries> rideA() {
    return ride(130, [](double t) { return Where{std::clamp(10 * (t - 20), 0.0, 1000.0)}; });
}

VexaError failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const VexaError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return VexaError::alignmentFailed("");
}

TEST(RouteAligner, SlowerRiderIsFollowedAlongTheRoute) {
    const auto a = rideA();
    // B comes from 100 m west at 8 m/s: it crosses A's start at 12.5 s.
    const auto b = ride(160, [](double t) { return Where{std::min(-100 + 8 * t, 1000.0)}; });
    const auto alignment = RouteAligner::align(*a, {20, 120}, *b, std::nullopt, std::nullopt, 30);
    EXPECT_EQ(alignment.method, RideAlignment::Method::gps);
    EXPECT_NEAR(alignment.bStart, 12.5, 0.05);
    EXPECT_LT(alignment.startOffsetMeters, 1);
    EXPECT_NEAR(alignment.routeLength, 1000, 3);
    EXPECT_GE(alignment.coveredLength, alignment.routeLength - 1);
    EXPECT_DOUBLE_EQ(alignment.bAvailableEnd, 160);
    // A is at 500 m at 70 s; B gets there 62.5 s after its start, A after 50 s.
    EXPECT_NEAR(*alignment.gap(70), 12.5, 0.2);
    for (size_t i = 1; i < alignment.bS.size(); ++i)
        ASSERT_GE(alignment.bS[i], alignment.bS[i - 1]);
    // B's record ends where it reaches the end of A's route.
    EXPECT_LT(alignment.bT.back(), 138);

    const auto [mapA, mapB] = alignment.positionLockedMaps(0.5);
    EXPECT_NEAR(mapA.source(50), 70, 1e-9);
    EXPECT_NEAR(mapB.source(50), 75, 0.2);
}

TEST(RouteAligner, RealRideRiddenAgainMoreSlowly) {
    // Ten minutes of a real bike computer's track are A's section; B rides the
    // same road 20 % slower and reaches A's start 60 s into its recording.
    const auto activity = ActivityFile::load(test::fixture("fit/garmin-edge-500-activity.fit"));
    const double from = 2000, to = 2600;
    Telemetry telemetryA, telemetryB;
    for (size_t i = 0; i < activity.count(); ++i) {
        const double t = activity.times[i];
        if (t < from - 100 || t > to + 100 || !std::isfinite(activity.lat[i])) continue;
        const GPSPoint point{t, activity.lat[i], activity.lon[i], 80, std::nullopt, 3, std::nullopt};
        telemetryA.gps.push_back(point);
        if (t < from - 50) continue;
        telemetryB.gps.push_back(point);
        telemetryB.gps.back().time = (t - (from - 50)) * 1.2;
    }
    const TelemetrySeries a(telemetryA, to + 100), b(telemetryB, 900);
    const auto alignment = RouteAligner::align(a, {from, to}, b, std::nullopt, std::nullopt, 30);
    EXPECT_NEAR(alignment.bStart, 60, 0.5);
    EXPECT_LT(alignment.startOffsetMeters, 5);
    EXPECT_GT(alignment.routeLength, 1000);
    EXPECT_GE(alignment.coveredLength, alignment.routeLength - 1);
    // Wherever A is, B took a fifth longer to get there.
    for (double t : {100.0, 300.0, 500.0}) {
        const auto gap = alignment.gap(from + t);
        ASSERT_TRUE(gap) << t;
        EXPECT_NEAR(*gap, 0.2 * t, 1.5) << t;
    }
}

TEST(RouteAligner, SameWayPassIsPreferredAndHintPicksAmongPasses) {
    const auto a = rideA();
    // B rides west through the start at 10 s (20 m to the side), turns, and
    // comes back east through it at 40 s (25 m to the side), then laps again.
    const auto b = ride(200, [](double t) {
        if (t < 20) return Where{100 - 10 * t, 20};
        if (t < 40) return Where{-100 + 10 * (t - 20), 25};
        if (t < 60) return Where{100 - 10 * (t - 40), 5};
        return Where{-100 + 10 * (t - 60), 2};
    });
    const auto first = RouteAligner::align(*a, {20, 120}, *b, std::nullopt, std::nullopt, 30);
    EXPECT_NEAR(first.bStart, 30, 0.05);
    EXPECT_NEAR(first.startOffsetMeters, 25, 0.5);
    const auto hinted = RouteAligner::align(*a, {20, 120}, *b, std::nullopt, 75.0, 30);
    EXPECT_NEAR(hinted.bStart, 70, 0.05);

    // Only passes the other way: the first is used, at its closest sample
    // since B never crosses A's start line going A's way; B then leaves the
    // route backwards and is followed no further than the start.
    const auto away = ride(60, [](double t) { return Where{100 - 10 * t, 20}; });
    const auto backwards = RouteAligner::align(*a, {20, 120}, *away, std::nullopt, std::nullopt, 30);
    EXPECT_NEAR(backwards.bStart, 10, 0.05);
    EXPECT_NEAR(backwards.startOffsetMeters, 20, 0.1);
    EXPECT_DOUBLE_EQ(backwards.coveredLength, 0);
}

TEST(RouteAligner, RiderLeavingTheRouteStopsBeingFollowed) {
    const auto a = rideA();
    // Around 300 m, B swerves 60 m off the trail within 2 s, stays out for
    // 12 s and comes back. It is more than 40 m off from 34.33 s (293 m on).
    const auto b = ride(150, [](double t) {
        const double out = std::clamp((t - 33) / 2, 0.0, 1.0) - std::clamp((t - 45) / 2, 0.0, 1.0);
        return Where{std::min(-50 + 10 * t, 1000.0), 60 * out};
    });
    const auto alignment = RouteAligner::align(*a, {20, 120}, *b, std::nullopt, std::nullopt, 30);
    EXPECT_NEAR(alignment.coveredLength, 293, 3);
    EXPECT_LT(alignment.coveredLength, alignment.routeLength);
    EXPECT_NEAR(alignment.bT.back(), 44.4, 0.3);
    EXPECT_FALSE(alignment.gap(80)); // A is beyond where B was followed
    EXPECT_TRUE(alignment.gap(40));
}

TEST(RouteAligner, FailuresNameTheirCause) {
    const auto a = rideA();
    const auto b = ride(160, [](double t) { return Where{-100 + 8 * t}; });
    const auto noGPS = std::make_shared<const TelemetrySeries>(Telemetry{}, 100);
    struct Case {
        std::function<void()> call;
        VexaError::Kind kind;
        std::string message;
    };
    const auto parallel = ride(100, [](double t) { return Where{-200 + 5 * t, 42}; });
    const Case cases[] = {
        {[&] {
             RouteAligner::align(*noGPS, {0, 50}, *b, {}, {}, 30);
         },
         VexaError::Kind::noTelemetry, "ride A has no GPS"},
        {[&] {
             RouteAligner::align(*a, {0, 50}, *noGPS, {}, {}, 30);
         },
         VexaError::Kind::noTelemetry, "ride B has no GPS"},
        {[&] {
             RouteAligner::align(*a, {200, 300}, *b, {}, {}, 30);
         },
         VexaError::Kind::alignmentFailed, "ride A barely moves in the selected clip"},
        // 18 m of riding in the section.
        {[&] {
             RouteAligner::align(*a, {5, 21.8}, *b, {}, {}, 30);
         },
         VexaError::Kind::alignmentFailed, "ride A barely moves in the selected clip"},
        {[&] {
             RouteAligner::align(*a, {20, 120}, *parallel, {}, {}, 30);
         },
         VexaError::Kind::alignmentFailed, "ride B never passes within 30 m of A's start (closest 42 m)"},
        {[&] {
             RouteAligner::align(*a, {20, 120}, *b, ClosedRange{140, 160}, {}, 30);
         },
         VexaError::Kind::alignmentFailed, "ride B never passes within 30 m of A's start (closest 721 m)"},
    };
    for (const auto& c : cases) {
        const auto error = failure(c.call);
        EXPECT_EQ(error.kind(), c.kind) << c.message;
        EXPECT_EQ(error.message(), c.message);
    }
}

TEST(RouteAligner, AbsurdTimesStayBounded) {
    const auto a = rideA();
    const auto b = ride(160, [](double t) { return Where{-100 + 8 * t}; });
    // A section reaching far beyond the ride is followed only as far as the ride goes.
    const auto alignment = RouteAligner::align(*a, {20, 1e12}, *b, std::nullopt, std::nullopt, 30);
    EXPECT_LE(alignment.aT.back(), a->duration() + 0.1);
    EXPECT_THROW(RouteAligner::align(*a, {20, 120}, *b, ClosedRange{-1e300, 160}, 1e300, NAN), VexaError);
}

TEST(RouteAligner, NearestLooksOnlyAtTheWindow) {
    RouteAligner::Route route;
    route.points = {{0, 0}, {10, 0}, {20, 0}, {20, 10}};
    route.cumulative = {0, 10, 20, 30};
    const auto near = route.nearest({15, 3}, 0, 30);
    EXPECT_DOUBLE_EQ(near.distanceAlong, 15);
    EXPECT_DOUBLE_EQ(near.distanceFrom, 3);
    // Segments starting beyond sHi are not looked at.
    const auto windowed = route.nearest({20, 9}, 0, 5);
    EXPECT_DOUBLE_EQ(windowed.distanceAlong, 10);
    EXPECT_NEAR(windowed.distanceFrom, std::hypot(10, 9), 1e-12);
    const auto nothing = route.nearest({0, 0}, 40, 50);
    EXPECT_TRUE(std::isinf(nothing.distanceFrom));
}

} // namespace
} // namespace vexa
