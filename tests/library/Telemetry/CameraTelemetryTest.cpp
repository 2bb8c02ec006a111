/*
 * Tests the decoding of GPMF camera metadata into a Telemetry at several levels. The small helpers
 * encode items with GPMFEncoder and parse them back, so decodeStream receives one STRM node as the
 * parser would build it. Further down, decode gets a raw payload and extract gets whole MP4 files,
 * either fixtures or clips written to a temporary folder. decodeStream and decode fill a Telemetry
 * passed by reference, with a start time and a duration that place the rows in time, while extract
 * returns an optional result and takes only the start.
 */
#include "Telemetry/CameraTelemetry.h"

#include "Core/VexaError.h"
#include "Telemetry/GPMFEncoder.h"
#include "platform/geo/Geo.h"
#include "support/CameraClip.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MP4Writer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using namespace std::chrono;
using Bytes = std::vector<std::uint8_t>;
using E = GPMFEncoder;

// The seconds are a double, so 45.5 keeps its half second. The date is taken at midnight and the
// time of day is added to it.
Date utc(int y, unsigned mo, unsigned d, int h, int mi, double s) {
    return Date(sys_days(year{y} / mo / d)) + hours(h) + minutes(mi) + duration<double>(s);
}

// Keeps the items in the given order, which matters for streams where a clock item may come before
// or after the data. Taking element 0 relies on the encoded container parsing to at least one
// node.
GPMFNode stream(std::vector<Bytes> items) {
    return GPMF::parse(E::nested("STRM", items))[0];
}

// Five values make one row, so the list must hold a multiple of five; the encoder refuses an
// incomplete row.
Bytes gps5(std::vector<double> values) {
    return E::leaf("GPS5", 'l', 5, values);
}

// Each divisor is a structure of its own, so the repeat count of the item equals the number of
// divisors.
Bytes scale(std::vector<double> values, char type = 'l') {
    return E::leaf("SCAL", std::uint8_t(type), 1, values);
}

Bytes fix(double value) {
    return E::leaf("GPSF", 'L', 1, std::vector{value});
}

// GPS9 rows as the camera stores them: seven 'l' and two 'S' per 32-byte structure.
Bytes gps9(const std::vector<std::array<double, 9>>& rows) {
    // A leaf has a single number type for all its values, so this mixed structure is put together
    // by hand. Seven four-byte and two two-byte numbers give 7 * 4 + 2 * 2 = 32 bytes, the size
    // the header below must state.
    Bytes payload;
    for (const auto& row : rows) {
        for (int i = 0; i < 9; ++i) {
            const Bytes number = E::encodeNumber(i < 7 ? 'l' : 'S', row[std::size_t(i)]);
            payload.insert(payload.end(), number.begin(), number.end());
        }
    }
    Bytes item = E::header("GPS9", '?', 32, int(rows.size()));
    item.insert(item.end(), payload.begin(), payload.end());
    // Rows of 32 bytes already end on a four-byte boundary, so padding adds nothing here, but it
    // keeps the item valid by the same rule as the others.
    return E::pad(item);
}

TEST(CameraTelemetry, ScalesGPS5Rows) {
    Telemetry t;
    // Each column is divided by its own SCAL entry: 473000000 / 10000000 = 47.3 and 12345 / 1000 =
    // 12.345. With no GPSF item in the stream, the fix must stay absent instead of becoming 0.
    CameraTelemetry::decodeStream(stream({scale({10000000, 10000000, 1000, 1000, 100}),
                                          gps5({473000000, 85000000, 550000, 12345, 12000})}),
                                  0, 1, t);
    ASSERT_EQ(t.gps.size(), 1u);
    EXPECT_DOUBLE_EQ(t.gps[0].lat, 47.3);
    EXPECT_DOUBLE_EQ(t.gps[0].lon, 8.5);
    EXPECT_DOUBLE_EQ(t.gps[0].alt, 550);
    EXPECT_DOUBLE_EQ(*t.gps[0].speed, 12.345);
    EXPECT_EQ(t.gps[0].fix, std::nullopt);
    EXPECT_EQ(t.gps[0].dop, std::nullopt);
}

TEST(CameraTelemetry, SpreadsRowsOverTheSample) {
    Telemetry t;
    // Ninety ones make 18 rows, and without SCAL they are used as they are. Row i lands at 5 +
    // 1.001 * i / 18, so the last row stays one step short of the sample's end and cannot collide
    // with the first row of a following sample.
    CameraTelemetry::decodeStream(stream({gps5(std::vector<double>(18 * 5, 1))}), 5.0, 1.001, t);
    ASSERT_EQ(t.gps.size(), 18u);
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_DOUBLE_EQ(t.gps[i].time, 5.0 + 1.001 * double(i) / 18);

    // Two rows over one second starting at 2 are half a second apart, hence the times 2 and 2.5.
    const auto samples = CameraTelemetry::motion({3, {1, 2, 3, 4, 5, 6}}, 2, 1);
    EXPECT_EQ(samples, (std::vector<MotionSample>{{2, 1, 2, 3}, {2.5, 4, 5, 6}}));
    // Rows narrower than three values cannot fill x, y and z, so they give no samples at all.
    EXPECT_TRUE(CameraTelemetry::motion({2, {1, 2, 3, 4}}, 0, 1).empty());
}

TEST(CameraTelemetry, TakesTheClockOnlyFromAUsableFix) {
    // The clock reads 12:30:45.5 and belongs to the start of the sample, which is placed at 10 s.
    // Time zero is therefore 12:30:35.5.
    const Bytes time = E::string("GPSU", "230615123045.500", 'U');
    const Bytes rows = gps5({1, 2, 3, 4, 5});
    struct Case {
        std::vector<Bytes> items;
        std::optional<Date> utcAtZero;
        std::optional<int> fix;
    };
    // A fix of 0 rejects the clock but keeps the point and its fix value. A stream without a fix
    // item still gets its clock accepted, so absent and 0 must not be treated alike.
    const Case cases[] = {
        {{fix(0), time, rows}, std::nullopt, 0},
        {{fix(3), time, rows}, utc(2023, 6, 15, 12, 30, 35.5), 3},
        {{time, rows}, utc(2023, 6, 15, 12, 30, 35.5), std::nullopt},
        {{fix(3), rows, time}, std::nullopt, 3}, // a clock after the data does not stamp it
    };
    for (const Case& c : cases) {
        Telemetry t;
        CameraTelemetry::decodeStream(stream(c.items), 10.0, 1, t);
        ASSERT_EQ(t.gps.size(), 1u);
        EXPECT_EQ(t.gps[0].fix, c.fix);
        ASSERT_EQ(t.utcAtZero.has_value(), c.utcAtZero.has_value());
        if (c.utcAtZero) {
            // Dates are floating-point seconds here, so the difference is compared with a
            // tolerance and not for equality.
            EXPECT_NEAR((*t.utcAtZero - *c.utcAtZero).count(), 0, 1e-6);
        }
    }
}

TEST(CameraTelemetry, ParsesGPSTimes) {
    // The text is two digits each for year, month, day, hour, minute and second, with an optional
    // fraction. Years count from 2000, and spaces or tabs around the text are ignored. Wrong
    // digits, trailing letters, a missing seconds field and impossible calendar dates all give no
    // value.
    const std::pair<std::string_view, std::optional<Date>> cases[] = {
        {"230615123045.500", utc(2023, 6, 15, 12, 30, 45.5)},
        {" \t230615123045.500\t ", utc(2023, 6, 15, 12, 30, 45.5)},
        {"230615123045", utc(2023, 6, 15, 12, 30, 45)},
        {"190103163334.094", utc(2019, 1, 3, 16, 33, 34.094)},
        {"2306151230", std::nullopt},
        {"231315123045.500", std::nullopt}, // month 13
        {"230230123045.500", std::nullopt}, // 30 February
        {"23061512304x.500", std::nullopt},
        {"230615123045xx", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        const auto parsed = CameraTelemetry::parseGPSU(text);
        // Stops the test when only one side has a value, because both are dereferenced below.
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_NEAR((*parsed - *expected).count(), 0, 1e-6) << text;
        }
    }
}

TEST(CameraTelemetry, DecodesGPS9WithItsOwnClock) {
    Telemetry t;
    // Takes seconds in plain units and multiplies them by 1000, which the seventh divisor below
    // undoes. The other columns are passed as stored, so 150 / 100 becomes a dop of 1.5.
    const auto row = [](double days, double seconds, double fix) {
        return std::array<double, 9>{473000000, 85000000,       550000, 12345, 12000,
                                     days,      seconds * 1000, 150,    fix};
    };
    const Bytes type = E::string("TYPE", "lllllllSS");
    const Bytes scales = scale({10000000, 10000000, 1000, 1000, 100, 1, 1000, 100, 1});
    CameraTelemetry::decodeStream(stream({type, scales, gps9({row(8566, 45045.5, 1), row(0, 0, 3)})}), 20, 2,
                                  t);
    // Neither row sets the clock: the first has a full date but only fix 1, and the second has fix
    // 3 but day 0 and second 0. Both points are kept all the same, and two rows over 2 s from 20
    // put the second at 21.
    EXPECT_EQ(t.utcAtZero, std::nullopt);
    ASSERT_EQ(t.gps.size(), 2u);
    EXPECT_EQ(t.gps[0].fix, 1);
    EXPECT_DOUBLE_EQ(t.gps[0].dop.value_or(0), 1.5);
    EXPECT_DOUBLE_EQ(t.gps[1].time, 21);

    // Without TYPE the camera's own layout is assumed.
    Telemetry u;
    CameraTelemetry::decodeStream(stream({scales, gps9({row(8566, 45045.5, 3)})}), 20, 1, u);
    ASSERT_TRUE(u.utcAtZero);
    // Day 8566 counted from 1 January 2000 is 15 June 2023, and 45045.5 s into that day is
    // 12:30:45.5. Taking off the sample's start at 20 s leaves 12:30:25.5.
    EXPECT_NEAR((*u.utcAtZero - utc(2023, 6, 15, 12, 30, 25.5)).count(), 0, 1e-6);
    EXPECT_DOUBLE_EQ(u.gps[0].lat, 47.3);
}

TEST(CameraTelemetry, ScalesColumns) {
    const GPMFRows rows{3, {100, 200, 300, 400, 500, 600}};
    // A single divisor applies to every column.
    EXPECT_EQ(CameraTelemetry::scaled(rows, std::vector<double>{100}).values,
              (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // A divisor of 0 leaves its column unscaled, which avoids a division by zero, and so does a
    // column with no divisor. The first row becomes 100 / 10, 200, 300.
    EXPECT_EQ(CameraTelemetry::scaled(rows, std::vector<double>{10, 0}).values,
              (std::vector<double>{10, 200, 300, 40, 500, 600}));
}

TEST(CameraTelemetry, OutOfRangeFixIsAbsent) {
    Telemetry t;
    // 1e30 does not fit an int, and converting such a double is undefined in C++. The fix must be
    // dropped before the conversion while the point itself survives.
    CameraTelemetry::decodeStream(stream({E::leaf("GPSF", 'f', 1, std::vector{1e30}), gps5({1, 2, 3, 4, 5})}),
                                  0, 1, t);
    ASSERT_EQ(t.gps.size(), 1u);
    EXPECT_EQ(t.gps[0].fix, std::nullopt);
}

// karma.mp4: a drone camera's 12 s movie with accelerometer and gyroscope but no GPS.
TEST(CameraTelemetry, ExtractsMotionOfARealMovie) {
    // The second argument shifts the whole movie on the timeline: with 100, the first samples sit
    // at 100 and the last ones beyond 112.5.
    const auto t = CameraTelemetry::extract(test::fixture("camera/karma.mp4"), 100);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->source, Telemetry::Source::gopro);
    EXPECT_FALSE(t->hasGPS());
    EXPECT_EQ(t->utcAtZero, std::nullopt);
    EXPECT_EQ(t->deviceName, "Camera");
    ASSERT_GT(t->accel.size(), 2000u);
    ASSERT_GT(t->gyro.size(), 4000u);
    for (const auto* list : {&t->accel, &t->gyro}) {
        EXPECT_NEAR(list->front().time, 100, 1e-9);
        EXPECT_GT(list->back().time, 112.5);
        // Times must not step back where one metadata sample ends and the next begins.
        EXPECT_TRUE(
            std::is_sorted(list->begin(), list->end(), [](auto& a, auto& b) { return a.time < b.time; }));
    }
    // The drone hangs level: gravity dominates the accelerometer.
    const auto& a = t->accel.front();
    // The length of the vector is checked instead of one axis, so the result does not depend on
    // which axis points down.
    EXPECT_NEAR(std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), 9.81, 1.5);
}

// hero7.raw: metadata with 18 Hz GPS recorded in Galicia in January 2019.
TEST(CameraTelemetry, DecodesGPSOfARealSample) {
    Telemetry t;
    CameraTelemetry::decode(test::readFile(test::fixture("gpmf/hero7.raw")), 0, 1, t);
    EXPECT_EQ(t.deviceName, "Hero7 Black");
    EXPECT_EQ(t.accelAxisOrder, "YxZ");
    ASSERT_GT(t.gps.size(), 300u);
    for (const auto& p : t.gps) {
        EXPECT_NEAR(p.lat, 42.342, 0.01);
        EXPECT_NEAR(p.lon, -8.752, 0.01);
        EXPECT_NEAR(p.alt, 57, 10);
        // Comparing an empty optional with >= gives false, so this line also demands that a speed
        // is present.
        EXPECT_TRUE(p.speed >= 0 && p.speed < 15);
        EXPECT_EQ(p.fix, 3);
    }
    EXPECT_NEAR(t.gps[0].lat, 42.3425835, 1e-7);
    EXPECT_NEAR(t.gps[0].lon, -8.7526142, 1e-7);
    EXPECT_NEAR(t.gps[0].alt, 58.512, 1e-3);
    ASSERT_TRUE(t.utcAtZero);
    // The sample is placed at 0, so its GPS clock is the time at zero with nothing to subtract.
    EXPECT_NEAR((*t.utcAtZero - utc(2019, 1, 3, 16, 33, 34.094)).count(), 0, 0.01);
    EXPECT_GT(t.accel.size(), 3000u);
}

TEST(CameraTelemetry, ReadsBackAWrittenRecording) {
    test::TemporaryFolder folder;
    // A 3.5 s recording cut every 2 s gives two files, of 2 s and 1.5 s.
    test::CameraClipOptions options;
    options.duration = 3.5;
    options.chapterDuration = 2;
    options.width = 64;
    options.height = 48;
    options.startUTC = utc(2024, 5, 1, 8, 0, 0.25);
    options.leanDegrees = [](double) { return 30.0; };
    const auto files = test::writeCameraClip(folder.path(), options);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].filename(), "GX020001.MP4");

    Telemetry ride;
    for (std::size_t c = 0; c < files.size(); ++c) {
        // Each file is read with its own start, 0 and then 2, so the appended samples continue the
        // timeline. The clock of the ride must still be that of the first file's beginning.
        const auto chapter = CameraTelemetry::extract(files[c], 2.0 * double(c));
        ASSERT_TRUE(chapter);
        ride.append(*chapter);
    }
    EXPECT_EQ(ride.deviceName, options.deviceName);
    ASSERT_TRUE(ride.utcAtZero);
    EXPECT_NEAR((*ride.utcAtZero - options.startUTC).count(), 0, 1e-6);
    ASSERT_EQ(ride.gps.size(), 3u * 18u + 9u); // the last half second holds half the rows
    for (const auto& p : ride.gps) {
        const auto expected = test::cameraClipPosition(options, p.time);
        EXPECT_LT(geo::distance(p.lat, p.lon, expected.lat, expected.lon), 0.05) << p.time;
        EXPECT_NEAR(p.alt, expected.alt, 1e-3);
        EXPECT_EQ(p.speed, 10);
        EXPECT_EQ(p.fix, 3);
        EXPECT_EQ(p.dop, 1.5);
    }
    EXPECT_EQ(ride.accel.size(), 700u);
    EXPECT_EQ(ride.gyro.size(), 700u);
    // 700 samples in 3.5 s are 200 per second, so the last one starts 1 / 200 s before the end, at
    // 3.495.
    EXPECT_NEAR(ride.accel.back().time, 3.5 - 0.5 / 100, 1e-9);
    // Leaning 30° right: half of gravity sideways.
    EXPECT_NEAR(ride.accel[0].x, 9.80665 / 2, 0.01);
}

TEST(CameraTelemetry, ReadsBackGPS9) {
    test::TemporaryFolder folder;
    test::CameraClipOptions options;
    options.duration = 2;
    options.video = false;
    options.gps9 = true;
    // Ten rows per second for 2 s give the 20 points expected below. Midnight falls at 0.5 s,
    // where the stored day goes up by one and the seconds of the day restart, yet positions are
    // still matched by clip time.
    options.gpsRate = 10;
    options.startUTC = utc(2025, 12, 31, 23, 59, 59.5); // the day changes inside the clip
    const auto t = CameraTelemetry::extract(test::writeCameraClip(folder.path(), options).front(), 0);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->utcAtZero);
    EXPECT_NEAR((*t->utcAtZero - options.startUTC).count(), 0, 1e-6);
    ASSERT_EQ(t->gps.size(), 20u);
    for (const auto& p : t->gps) {
        const auto expected = test::cameraClipPosition(options, p.time);
        EXPECT_LT(geo::distance(p.lat, p.lon, expected.lat, expected.lon), 0.05) << p.time;
        EXPECT_EQ(p.fix, 3);
        EXPECT_EQ(p.dop, 1.5);
    }
}

// A metadata track whose thousand samples all point at the same bytes.
TEST(CameraTelemetry, OverlappingSamplesAreNotReadOverAndOver) {
    using test::box;
    using test::BoxBytes;
    using test::fullBox;
    // One GPS5 row makes a 28-byte item, and the two containers add 8 bytes each, so the payload
    // is 44 bytes.
    const double row[] = {473000000, 85000000, 550000, 12345, 12000};
    const Bytes stream[] = {E::leaf("GPS5", 'l', 5, row)};
    const Bytes devc[] = {E::nested("STRM", stream)};
    const Bytes payload = E::nested("DEVC", devc);

    BoxBytes tkhd, mdhd, hdlr, stsd, stsz, stco, stsc, stts;
    tkhd.zeros(8).u32(1).zeros(68);
    mdhd.zeros(8).u32(1000).zeros(8);
    hdlr.u32(0).fourCC("meta").zeros(13);
    stsd.u32(1).u32(16).fourCC("gpmd").zeros(8);
    // A non-zero sample size in stsz applies to every sample, so no table of sizes follows the
    // count.
    stsz.u32(std::uint32_t(payload.size())).u32(1000);
    // The single chunk starts at byte 8, right after the header of the mdat box. This holds only
    // because mdat is written to the file before moov.
    stco.u32(1).u32(8);
    stsc.u32(1).u32(1).u32(1000).u32(1);
    // Each sample lasts 1000 ticks, and mdhd sets 1000 ticks per second, so each covers one
    // second.
    stts.u32(1).u32(1000).u32(1000);
    const Bytes stbl = box("stbl", {fullBox("stsd", 0, 0, stsd.data()), fullBox("stsz", 0, 0, stsz.data()),
                                    fullBox("stco", 0, 0, stco.data()), fullBox("stsc", 0, 0, stsc.data()),
                                    fullBox("stts", 0, 0, stts.data())});
    const Bytes trak = box("trak", {fullBox("tkhd", 0, 3, tkhd.data()),
                                    box("mdia", {fullBox("mdhd", 0, 0, mdhd.data()),
                                                 fullBox("hdlr", 0, 0, hdlr.data()), box("minf", {stbl})})});
    test::TemporaryFolder folder;
    {
        // The inner block closes the stream, which flushes the bytes to disk before extract opens
        // the file.
        std::ofstream out(folder / "overlap.mp4", std::ios::binary);
        for (const Bytes& part : {box("mdat", payload), box("moov", {trak})})
            out.write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size()));
    }
    const auto t = CameraTelemetry::extract(folder / "overlap.mp4", 0);
    ASSERT_TRUE(t);
    // The file holds fewer than three payloads' worth of bytes.
    EXPECT_GE(t->gps.size(), 1u);
    EXPECT_LE(t->gps.size(), 3u);
}

TEST(CameraTelemetry, MovieWithoutMetadataTrackHasNoTelemetry) {
    test::TemporaryFolder folder;
    test::MP4WriterTrack video;
    video.kind = test::MP4WriterTrack::Kind::video;
    video.width = 16;
    video.height = 16;
    // One dummy sample of ten bytes is enough, since only the tracks of the movie matter here.
    video.samples = {Bytes(10, 1)};
    video.durations = {1000};
    video.keyFrames = {true};
    test::writeMP4(folder / "video.mp4", std::span(&video, 1), utc(2024, 1, 1, 0, 0, 0));
    // A readable movie without metadata is a normal case and gives an empty optional, while a file
    // that is no movie throws. Callers can tell the two apart.
    EXPECT_EQ(CameraTelemetry::extract(folder / "video.mp4", 0), std::nullopt);

    // The temporary stream is destroyed at the end of this statement, so the text is on disk
    // before the next line reads it.
    std::ofstream(folder / "text.mp4") << "not a movie at all";
    EXPECT_THROW(CameraTelemetry::extract(folder / "text.mp4", 0), VexaError);
}

} // namespace
} // namespace vexa
