/*
 * Checks how recordings are joined, how a source maps to its raw text, and how single records
 * survive a trip through JSON.
 */
#include "Telemetry/Telemetry.h"

#include <gtest/gtest.h>

namespace vexa {

TEST(Telemetry, AppendKeepsTheFirstClockNameAndSource) {
    Telemetry first;
    first.accel = {{0, 1, 2, 3}};
    EXPECT_FALSE(first.hasGPS());

    Telemetry second;
    second.gps = {{1.0, 45, 7, 100, 5.0, 3, 1.2}};
    second.utcAtZero = Date(std::chrono::duration<double>(1e9));
    second.deviceName = "HERO9";
    second.source = Telemetry::Source::gopro;
    // The first recording holds motion samples only, so its clock, device name and source are
    // still unset and come from the appended one.
    first.append(second);
    EXPECT_TRUE(first.hasGPS());
    EXPECT_EQ(first.deviceName, "HERO9");
    EXPECT_EQ(first.source, Telemetry::Source::gopro);

    Telemetry third;
    third.utcAtZero = Date(std::chrono::duration<double>(2e9));
    third.deviceName = "Other";
    third.source = Telemetry::Source::gpx;
    // All three are set by now, so the later values must lose: the clock stays at 1e9 seconds, not
    // 2e9.
    first.append(third);
    EXPECT_EQ(first.utcAtZero, second.utcAtZero);
    EXPECT_EQ(first.deviceName, "HERO9");
    EXPECT_EQ(first.source, Telemetry::Source::gopro);

    Telemetry empty;
    empty.append(Telemetry{});
    EXPECT_EQ(empty.source, Telemetry::Source::none);
}

TEST(Telemetry, SourceRawValues) {
    EXPECT_EQ(telemetrySource("gpx"), Telemetry::Source::gpx);
    EXPECT_EQ(rawValue(Telemetry::Source::activity), "activity");
    // The lookup is case-sensitive.
    EXPECT_FALSE(telemetrySource("GPX"));
}

TEST(Telemetry, RecordsRoundTripThroughJson) {
    const GPSPoint full{1.5, 45.1, 7.2, 300, 12.5, 3, 0.9};
    EXPECT_EQ(GPSPoint::fromJSON(full.toJSON(), ""), full);
    const GPSPoint bare{1.5, 45.1, 7.2, 300, std::nullopt, std::nullopt, std::nullopt};
    // An unset optional leaves no key behind, and reading takes the missing key as unset again.
    EXPECT_FALSE(bare.toJSON().contains("speed"));
    EXPECT_EQ(GPSPoint::fromJSON(bare.toJSON(), ""), bare);
    // The fourth value is not optional, so a record without it is rejected.
    EXPECT_THROW(GPSPoint::fromJSON(JSON::parse(R"({"time":1,"lat":2,"lon":3})"), ""), JSONDecodeError);
    EXPECT_THROW(MotionSample::fromJSON(JSON::parse(R"({"time":1,"x":"a","y":0,"z":0})"), ""),
                 JSONDecodeError);
}

} // namespace vexa
