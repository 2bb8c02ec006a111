/*
 * Checks how GPMF sensor payloads become named streams with rows, units and times. The bytes come
 * from a real movie, from raw payload recordings that secondsOf() cuts into one payload per
 * second, and from small payloads put together with GPMFEncoder. expectWellFormed() holds the
 * rules that decoded camera streams must meet, so the tests on real data share it. The last test
 * covers parseStreamName(), which splits a stream's title into its name and column names.
 */
#include "Telemetry/SensorData.h"

#include "Telemetry/GPMFEncoder.h"
#include "Telemetry/SensorStreamName.h"
#include "support/CameraClip.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// Checks the shape of the streams rather than their values, with `what` naming the source in a
// failure.
void expectWellFormed(const SensorData& data, const std::string& what) {
    EXPECT_FALSE(data.isEmpty()) << what;
    for (const SensorStream& s : data.streams) {
        EXPECT_FALSE(s.name.empty()) << what << " " << s.key;
        EXPECT_EQ(s.columns.size(), s.width()) << what << " " << s.key;
        // One more offset than rows, so that each row's values end where the next row's begin, the
        // last row included.
        EXPECT_EQ(s.offsets.size(), s.times.size() + 1) << what << " " << s.key;
        EXPECT_TRUE(std::is_sorted(s.times.begin(), s.times.end())) << what << " " << s.key;
        const std::string csv = s.csv();
        size_t lines = std::count(csv.begin(), csv.end(), '\n');
        size_t entries = 0;
        for (size_t r = 0; r < s.count(); ++r)
            entries += s.entries(r).size();
        // The CSV has a header and one line per entry; a list row can hold several entries or
        // none. Counting line breaks works as long as no text value contains one.
        EXPECT_EQ(lines, entries + 1) << what << " " << s.key;
    }
}

// A longer recording holds one top-level item per second: each becomes its own payload.
std::vector<SensorData::Payload> secondsOf(const std::vector<uint8_t>& bytes) {
    std::vector<SensorData::Payload> payloads;
    size_t at = 0;
    // An item header takes 8 bytes: key, type, element size at +5 and a big-endian repeat count at
    // +6. The content is padded to a multiple of 4, so 5 bytes of data take (5 + 3) / 4 * 4 = 8.
    while (at + 8 <= bytes.size()) {
        const size_t length =
            (size_t{bytes[at + 5]} * ((size_t{bytes[at + 6]} << 8) | bytes[at + 7]) + 3) / 4 * 4;
        // A last item that claims more than is left is cut at the end of the bytes.
        const size_t end = std::min(bytes.size(), at + 8 + length);
        // The number of payloads so far serves as the start time, giving 0, 1, 2 and so on, each
        // lasting 1 s. The spans point into `bytes`, which has to outlive the result.
        payloads.push_back({std::span(bytes).subspan(at, end - at), static_cast<double>(payloads.size()), 1});
        at = end;
    }
    return payloads;
}

} // namespace

TEST(SensorData, ReadsEveryStreamOfARealCameraMovie) {
    const SensorData data = SensorData::read(test::fixture("camera/karma.mp4"));
    expectWellFormed(data, "karma.mp4");
    EXPECT_GT(data.duration, 10);
    const SensorStream* accl = data["ACCL"];
    ASSERT_TRUE(accl);
    EXPECT_EQ(accl->columns.size(), 3u);
    EXPECT_EQ(accl->units[0], "m/s²");
    // The drone sits level at the start: gravity dominates one axis.
    const double g = std::hypot(accl->value(0, 0), accl->value(0, 1), accl->value(0, 2));
    EXPECT_NEAR(g, 9.8, 1.5);
    EXPECT_NEAR(accl->times.back(), data.duration, 1.5);
    const SensorStream* temperature = data["TMPC"];
    ASSERT_TRUE(temperature);
    // The count of 23 is in bytes: the degree sign takes two in UTF-8.
    EXPECT_EQ(temperature->csv().substr(0, 23), "time,temperature (°C)\n");
    EXPECT_GT(temperature->value(0, 0), 10);
    EXPECT_LT(temperature->value(0, 0), 90);
}

TEST(SensorData, DecodesTheRawPayloadsOfSeveralCameras) {
    for (const char* name : {"hero5.raw", "hero6.raw", "Fusion.raw", "karma.raw", "hero7.raw"}) {
        // Kept in a variable because the payloads only refer to it while decode() runs.
        const auto bytes = test::readFile(test::fixture(std::string("gpmf/") + name));
        const SensorData data = SensorData::decode(secondsOf(bytes));
        expectWellFormed(data, name);
        EXPECT_TRUE(data.device) << name;
    }
}

// Stream shapes built from encoded payloads: sample rows, list rows, several keys, scales.
TEST(SensorData, RowsNamesAndScalesOfEncodedStreams) {
    using E = GPMFEncoder;
    const double samples[] = {1, 2, 3, 4};
    const double pair[] = {10, 20};
    // Level holds four samples with a scale of 1 and a temperature of 10.
    const E::Bytes first[] = {E::string("STNM", "Level (a)"), E::leaf("SCAL", 's', 1, std::span(samples, 1)),
                              E::leaf("LEVL", 's', 1, samples), E::leaf("TMPC", 'f', 1, std::span(pair, 1))};
    // Mixed has an empty scale, one AAAA row of two values, three separate BBBB items and a
    // temperature of 20. The repeated key is what makes BBBB a list stream.
    const E::Bytes second[] = {E::string("STNM", "Mixed"),
                               E::leaf("SCAL", 's', 1, std::span(pair, 0)),
                               E::leaf("AAAA", 's', 2, pair),
                               E::leaf("BBBB", 'l', 1, std::span(pair, 1)),
                               E::leaf("BBBB", 'l', 1, std::span(pair, 1)),
                               E::leaf("BBBB", 'l', 1, std::span(pair, 1)),
                               E::leaf("TMPC", 'f', 1, std::span(pair + 1, 1))};
    const E::Bytes streams[] = {E::nested("STRM", first), E::nested("STRM", second)};
    const E::Bytes device[] = {E::string("DVNM", "Cam"), streams[0], streams[1]};
    const E::Bytes payload = E::nested("DEVC", std::span(device));
    // The same payload twice with the same start, so rows come out doubled unless they are merged,
    // as the temperature is.
    const SensorData::Payload payloads[] = {{payload, 10, 1}, {payload, 10, 1}};
    const SensorData data = SensorData::decode(payloads);

    const SensorStream* level = data["LEVL"];
    ASSERT_TRUE(level);
    EXPECT_EQ(level->name, "Level");
    EXPECT_EQ(level->columns, (std::vector<std::string>{"a"}));
    // Four samples spread over the 1 s payload are 0.25 s apart. The second payload starts at 10
    // again, so the times start over.
    EXPECT_EQ(level->times, (std::vector<double>{10, 10.25, 10.5, 10.75, 10, 10.25, 10.5, 10.75}));
    EXPECT_EQ(level->value(3, 0), 4); // a scale of 1 leaves values as stored

    const SensorStream* mixed = data["AAAA"];
    ASSERT_TRUE(mixed);
    // The stream carries several data keys under one title, so the key is added to tell them
    // apart.
    EXPECT_EQ(mixed->name, "Mixed · AAAA");
    EXPECT_EQ(mixed->value(0, 1), 20); // an empty scale divides by 1
    const SensorStream* list = data["BBBB"];
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isList);
    // The three BBBB items share the payload's second evenly, which puts the second one a third of
    // the way in.
    EXPECT_NEAR(list->times[1], 10 + 1.0 / 3, 1e-12);

    // One temperature row per payload start, from the first stream that carries one.
    const SensorStream* temperature = data["TMPC"];
    ASSERT_TRUE(temperature);
    // Both payloads hold the values 10 and 20 and start at the same time; a single row with the
    // first stream's 10 remains.
    EXPECT_EQ(temperature->count(), 1u);
    EXPECT_EQ(temperature->value(0, 0), 10);
    EXPECT_EQ(data.device, "Cam");
}

TEST(SensorData, BadPayloadsContributeNothing) {
    const std::vector<uint8_t> garbage(1000, 0xAB);
    const SensorData::Payload payloads[] = {{garbage, 0, 1}, {{}, 1, 1}};
    EXPECT_TRUE(SensorData::decode(payloads).isEmpty());
    EXPECT_EQ(SensorData::decode({}).duration, 0);

    const auto bytes = test::readFile(test::fixture("gpmf/hero6.raw"));
    // Steps of 97 bytes put the cuts at many different places in headers and values, beginning
    // with an empty payload.
    for (size_t cut = 0; cut < bytes.size(); cut += 97) {
        const SensorData::Payload truncated{std::span(bytes).first(cut), 0, 1};
        EXPECT_NO_THROW(SensorData::decode(std::span(&truncated, 1)));
    }
}

TEST(SensorStreamName, TitlesAndDefaults) {
    struct Case {
        const char* title;
        const char* key;
        size_t width;
        std::optional<std::string> orin;
        const char* name;
        std::vector<std::string> columns;
    };
    // Names in brackets count only if they match the width: two names for one column leave the
    // title whole, and three for the five GPS columns give way to the default names. Without a
    // title the key stands in and columns are numbered. An axis order such as ZXY sets the column
    // order, but one with two letters for three columns is ignored.
    const Case cases[] = {
        {"Level (a,b,c)", "XXXX", 3, {}, "Level", {"a", "b", "c"}},
        {"Items[[name,score], ...]", "XXXX", 2, {}, "Items", {"name", "score"}},
        {"Exposure (time)", "XXXX", 1, {}, "Exposure", {"time"}},
        {"Pair (a, b)", "XXXX", 1, {}, "Pair (a, b)", {""}},
        {"GPS (Lat., Long., Alt.) [deg,deg,m]",
         "GPS5",
         5,
         {},
         "GPS (Lat., Long., Alt.)",
         {"lat", "lon", "alt", "speed 2D", "speed 3D"}},
        {"", "XXXX", 3, {}, "XXXX", {"1", "2", "3"}},
        {"Accelerometer", "ACCL", 3, "ZXY", "Accelerometer", {"z", "x", "y"}},
        {"Accelerometer", "ACCL", 3, "ZX", "Accelerometer", {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        const auto [name, columns] = parseStreamName(c.title, c.key, c.width, c.orin);
        EXPECT_EQ(name, c.name) << c.title;
        EXPECT_EQ(columns, c.columns) << c.title;
    }
}

} // namespace vexa
