/*
 * Checks the FIT decoder from two sides: real recordings compared with listings of their records,
 * and small files assembled byte by byte with FITEncoder. Most cases define a message layout under
 * a local type, append data in that layout, call finish() and hand the bytes to FIT::decode, which
 * gives an Activity, or to FIT::forEachMessage, which shows single messages before they become
 * rows. Layouts have to be defined before the data that uses them, since a data message carries
 * only its local type. Damaged input is expected to keep the rows read before the damage.
 */
#include "Activity/FIT.h"

#include "Core/VexaError.h"
#include "bench/support/HeapCount.h"
#include "support/FITEncoder.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

namespace vexa {
namespace {

using test::FITEncoder;
using Bytes = std::vector<std::uint8_t>;

// Base types as stored in definitions.
constexpr std::uint8_t tEnum = 0x00, tUint8 = 0x02, tSint8 = 0x01, tUint16 = 0x84, tSint32 = 0x85,
                       tUint32 = 0x86, tString = 0x07, tFloat32 = 0x88, tUint8z = 0x0A;

// Goes through FIT::date, so the expected times in the listings rest on the same epoch conversion
// as the activity they are compared with.
double fitSeconds(std::uint32_t fitTime) {
    return FIT::date(fitTime).time_since_epoch().count();
}

// Returns an empty string when decode does not throw, which includes the case where it returns no
// activity. Exceptions other than VexaError pass through and fail the calling test.
std::string decodeError(const Bytes& bytes) {
    try {
        FIT::decode(bytes, "x");
    } catch (const VexaError& error) {
        return error.errorDescription();
    }
    return "";
}

// A file of record messages {timestamp, heart rate}, one per second from `first`.
FITEncoder heartRateRide(std::uint32_t first, int count) {
    // The encoder is returned unfinished so that callers can append further messages. Local type 0
    // stays bound to this layout; callers that add another layout take a different number. The
    // heart rate is one byte starting at 100, so `count` has to stay below 156: row 155 would hold
    // 255, the invalid value.
    FITEncoder fit;
    fit.define(0, 20, {{253, 4, tUint32}, {3, 1, tUint8}});
    for (int i = 0; i < count; ++i)
        fit.data(0, {std::uint64_t(first + i), std::uint64_t(100 + i)});
    return fit;
}

// ---- Real files against an independent decode of their records ----

struct CsvRow {
    // Seconds since the Unix epoch, comparable with the activity's start plus its row offset.
    double time;
    std::vector<std::string> cells;
};

// Rows of a records listing, the last of each timestamp kept, as the activity
// merges points of the same second with the later one winning.
std::vector<CsvRow> recordListing(const std::string& file, double (*time)(const std::string&)) {
    std::istringstream in(test::readFile<std::string>(test::fixture("fit/" + file)));
    std::string line;
    // Drops the column headings, which `time` could not parse.
    std::getline(in, line);
    std::vector<CsvRow> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream stream(line);
        for (std::string cell; std::getline(stream, cell, ',');)
            cells.push_back(cell);
        // Each line needs at least one cell, because the first one holds the time.
        double t = time(cells[0]);
        // Only the row just before is compared, so lines of the same second have to be adjacent in
        // the listing to be merged.
        if (!rows.empty() && rows.back().time == t)
            rows.back().cells = cells;
        else
            rows.push_back({t, cells});
    }
    return rows;
}

// Reads text such as "Mon Jul 20 10:00:00 PDT 2009". The year follows the zone, so it is read as a
// plain number and then reduced by 1900 as std::tm wants it.
double pacificTime(const std::string& text) {
    std::tm tm{};
    std::istringstream stream(text);
    std::string weekday, zone;
    stream >> weekday;
    stream >> std::get_time(&tm, "%b %d %H:%M:%S") >> zone >> tm.tm_year;
    tm.tm_year -= 1900;
    // timegm takes the fields as UTC whatever zone the machine is in; adding the offset then gives
    // the true time. 10:00 PDT becomes 17:00 UTC, and a zone other than PDT counts as eight hours
    // behind.
    return static_cast<double>(timegm(&tm)) + (zone == "PDT" ? 7 : 8) * 3600;
}

// For listings that give the time as the raw FIT number instead of a written date.
double fitTimeText(const std::string& text) {
    return fitSeconds(static_cast<std::uint32_t>(std::stoul(text)));
}

// Compares an activity with a listing. The listing carries a missing value
// forward from the row before, so a missing value here must match that; rows
// of the activity without any value may be left out of the listing.
void expectMatchesListing(const Activity& activity, const std::vector<CsvRow>& rows,
                          const std::vector<std::pair<ActivityMetric, std::size_t>>& columns,
                          std::optional<std::pair<std::size_t, std::size_t>> positionColumns) {
    const double start = activity.start.time_since_epoch().count();
    std::size_t matched = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // index() gives the row at or before a time, so finding one is not enough: the time has to
        // be equal as well. Exact comparison works because both sides are whole seconds, which a
        // double holds exactly.
        auto row = activity.index(rows[r].time - start);
        ASSERT_TRUE(row && activity.times[*row] == rows[r].time - start) << "listing row " << r;
        ++matched;
        const auto& cells = rows[r].cells;
        auto expect = [&](double ours, std::size_t column, double scale, const char* what) {
            // "null" means the listing has had no value for this column so far, so the activity
            // must have none either.
            if (cells[column] == "null") {
                EXPECT_TRUE(std::isnan(ours)) << what << " row " << r;
            } else if (std::isnan(ours)) {
                // Nothing can be carried forward into the first row. The ASSERT leaves only this
                // lambda; the loop over the rows goes on.
                ASSERT_GT(r, 0u) << what;
                EXPECT_EQ(cells[column], rows[r - 1].cells[column]) << what << " row " << r;
            } else {
                // The tolerance is relative for values above 1 and 1e-9 absolute below that, so
                // large distances and small speeds are both held tightly.
                EXPECT_NEAR(ours, std::stod(cells[column]) * scale, 1e-9 * std::max(1.0, std::abs(ours)))
                    << what << " row " << r;
            }
        };
        for (auto [metric, column] : columns) {
            auto channel = activity.channels.find(metric);
            ASSERT_NE(channel, activity.channels.end()) << rawValue(metric);
            expect(channel->second[*row], column, 1, std::string(rawValue(metric)).c_str());
        }
        if (positionColumns) {
            // Positions are listed in semicircles, where 2^31 stands for 180 degrees: 2^29 times
            // this scale is 45 degrees.
            expect(activity.lat[*row], positionColumns->first, 180 / 2147483648.0, "lat");
            expect(activity.lon[*row], positionColumns->second, 180 / 2147483648.0, "lon");
        }
    }
    // The loop above runs from the listing to the activity, so it would not notice surplus
    // activity rows. This allows one at most.
    EXPECT_GE(matched + 1, activity.count());
}

TEST(FITTest, EdgeRecordsMatchAnIndependentDecode) {
    auto activity = FIT::decode(test::readFile(test::fixture("fit/garmin-edge-500-activity.fit")), "edge");
    ASSERT_TRUE(activity);
    expectMatchesListing(*activity, recordListing("garmin-edge-500-activity-records.csv", pacificTime),
                         {{ActivityMetric::heartRate, 1},
                          {ActivityMetric::cadence, 2},
                          {ActivityMetric::speed, 3},
                          {ActivityMetric::distance, 4},
                          {ActivityMetric::altitude, 7},
                          {ActivityMetric::temperature, 8}},
                         std::pair<std::size_t, std::size_t>{5, 6});
    EXPECT_EQ(activity->device, "Garmin");
    EXPECT_EQ(activity->sport, "Cycling");
    EXPECT_TRUE(activity->has(ActivityMetric::grade));
    EXPECT_FALSE(activity->laps.empty());
}

TEST(FITTest, CompressedTimestampRecordsMatchAnIndependentDecode) {
    auto activity = FIT::decode(test::readFile(test::fixture("fit/compressed-speed-distance.fit")), "c");
    ASSERT_TRUE(activity);
    // This listing has no position columns, and its times are raw FIT numbers.
    expectMatchesListing(*activity, recordListing("compressed-speed-distance-records.csv", fitTimeText),
                         {{ActivityMetric::heartRate, 1},
                          {ActivityMetric::speed, 2},
                          {ActivityMetric::distance, 3},
                          {ActivityMetric::cadence, 4}},
                         std::nullopt);
    // The fraction is 11/16, so the value is exact in a double. It also lies far above 256 m, the
    // range a packed distance covers before it rolls over.
    EXPECT_DOUBLE_EQ(activity->channels.at(ActivityMetric::distance).back(), 10248.6875);
}

// Compressed speed and distance: 12 bits of speed in cm/s and 12 bits of a
// distance in 1/16 m that rolls over every 256 m; full fields win.
TEST(FITTest, CompressedSpeedAndDistanceAddUp) {
    // Speed takes the low 12 bits and distance the high 12, which together fill the three bytes of
    // field 8.
    const auto packed = [](std::uint64_t centimetresPerSecond, std::uint64_t sixteenths) {
        return centimetresPerSecond | sixteenths << 12;
    };
    FITEncoder fit;
    fit.define(0, 20, {{253, 4, tUint32}, {8, 3, 0x0D}});
    fit.define(1, 20, {{253, 4, tUint32}, {8, 3, 0x0D}, {6, 2, tUint16}, {5, 4, tUint32}});
    // 4000 sixteenths are 250 m. The next row's 100 is smaller, so the counter has wrapped at
    // 4096: 100 + 4096 - 4000 = 196 sixteenths, or 12.25 m, giving 262.25.
    fit.data(0, {std::uint64_t(1000), packed(1250, 4000)});
    fit.data(0, {std::uint64_t(1001), packed(1300, 100)});       // rolled over: 196 more
    fit.data(0, {std::uint64_t(1002), std::uint64_t(0xFFFFFF)}); // invalid
    // The full fields give 9000 / 1000 = 9 m/s and 70000 / 100 = 700 m. The packed total keeps its
    // own count: the last row repeats 300, which is 200 sixteenths past 100, so it reads 262.25 +
    // 12.5 = 274.75 and does not continue from 700.
    fit.data(1, {std::uint64_t(1003), packed(1300, 300), std::uint64_t(9000), std::uint64_t(70000)});
    fit.data(0, {std::uint64_t(1004), packed(0, 300)});
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    ASSERT_EQ(activity->count(), 5u);
    const auto& speed = activity->channels.at(ActivityMetric::speed);
    const auto& distance = activity->channels.at(ActivityMetric::distance);
    constexpr double nan = Activity::missing;
    const double rows[][2] = {{12.5, 250}, {13, 262.25}, {nan, nan}, {9, 700}, {0, 274.75}};
    for (std::size_t i = 0; i < 5; ++i) {
        // NaN never equals itself, so missing rows need a check of their own.
        if (std::isnan(rows[i][0])) {
            EXPECT_TRUE(std::isnan(speed[i]) && std::isnan(distance[i])) << "row " << i;
            continue;
        }
        EXPECT_DOUBLE_EQ(speed[i], rows[i][0]) << "row " << i;
        EXPECT_DOUBLE_EQ(distance[i], rows[i][1]) << "row " << i;
    }
}

TEST(FITTest, EveryRealFileReads) {
    // Covers whatever .fit files lie directly in the folder, the damaged ones used further down
    // included. A file added there has to give at least two rows and a position or a channel.
    for (const auto& entry : std::filesystem::directory_iterator(test::fixture("fit"))) {
        if (entry.path().extension() != ".fit") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto activity = FIT::decode(test::readFile(entry.path()), "x");
        ASSERT_TRUE(activity);
        EXPECT_GE(activity->count(), 2u);
        EXPECT_TRUE(activity->hasPosition() || !activity->metrics().empty());
    }
}

// One file is cut inside its CRC, the other has a damaged second file chained
// after a sound first one: both keep every record before the damage.
TEST(FITTest, DamagedRealFilesKeepWhatPrecedesTheDamage) {
    auto whole = FIT::decode(test::readFile(test::fixture("fit/Activity.fit")), "x");
    ASSERT_TRUE(whole);
    for (const char* damaged :
         {"fit/activity-unexpected-eof.fit", "fit/activity-settings-corruptheader.fit"}) {
        auto activity = FIT::decode(test::readFile(test::fixture(damaged)), "x");
        ASSERT_TRUE(activity) << damaged;
        // Times are offsets from the start, so equal vectors mean the same number of rows at the
        // same spacing.
        EXPECT_EQ(activity->times, whole->times) << damaged;
        EXPECT_EQ(activity->device, whole->device) << damaged;
    }
}

// Every prefix of a real file ends cleanly and never yields more rows than the whole.
TEST(FITTest, FileCutAnywhereEndsCleanly) {
    for (const char* name : {"Activity.fit", "garmin-edge-500-activity.fit", "developer-types-sample.fit"}) {
        const Bytes whole = test::readFile(test::fixture(std::string("fit/") + name));
        const std::size_t wholeRows = FIT::decode(whole, "w").value().count();
        // Small files are cut at every byte; larger ones at about 40 evenly spaced places, to
        // bound the run time. 100000 bytes give a step of 2501 and 40 cuts.
        const std::size_t step = whole.size() < 4096 ? 1 : whole.size() / 40 + 1;
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            auto activity = FIT::decode(part, "cut");
            // A short prefix may hold no record, so having no activity is a valid result. An
            // exception is not: nothing here catches it.
            if (activity) {
                ASSERT_LE(activity->count(), wholeRows) << name << " cut at " << cut;
            }
        }
    }
}

TEST(FITTest, LyingSizesAndRandomBytesEndCleanly) {
    Bytes real = test::readFile(test::fixture("fit/Activity.fit"));
    const std::size_t rows = FIT::decode(real, "x").value().count();

    Bytes inflated = real; // data size far beyond the file
    // Bytes 4 to 7 of the header hold the data size, little-endian. With all bits set it claims
    // about 4 GB, and the decoder has to stop at the real end with the same rows.
    inflated[4] = inflated[5] = inflated[6] = inflated[7] = 0xFF;
    ASSERT_TRUE(FIT::decode(inflated, "x"));
    EXPECT_EQ(FIT::decode(inflated, "x")->count(), rows);

    // A fixed seed, and a generator whose output the standard defines, damage the same bytes on
    // each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = real;
        // The first 14 bytes, the header, are spared. Otherwise a round could end at the header
        // check without reaching the messages.
        for (int k = 0; k < 8; ++k)
            damaged[14 + random() % (damaged.size() - 14)] = static_cast<std::uint8_t>(random());
        EXPECT_NO_THROW(FIT::decode(damaged, "x"));
    }
}

TEST(FITTest, DefinitionThatLiesAboutItsFieldsStopsTheFile) {
    // The three good records come first, so they have to survive. The bytes that follow are
    // written raw: 0x41 defines local type 1 for message 20, and its 255 fields promise 255 * 255
    // = 65025 bytes for each record.
    FITEncoder fit = heartRateRide(1000, 3);
    // 255 fields of 255 bytes each, then a record far shorter than that.
    fit.raw({0x41, 0, 0, 20, 0, 255});
    for (int f = 0; f < 255; ++f)
        fit.raw({static_cast<std::uint8_t>(f), 255, tUint8});
    // Header byte 0x01 starts a data message of that layout, with only three bytes of content
    // behind it.
    fit.raw({0x01, 1, 2, 3});
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->count(), 3u);
}

// ---- Header and chained files ----

TEST(FITTest, HeadersThatAreNotFITFail) {
    // Input can be refused in two ways: these eight bytes give an empty result, while twelve bytes
    // with a wrong header throw.
    EXPECT_FALSE(FIT::decode(Bytes(8, 0x55), "x"));
    EXPECT_EQ(decodeError(Bytes(12, 0)), "file: not a FIT file");
    Bytes good = heartRateRide(1000, 2).finish();
    Bytes shortHeader = good;
    // The first byte is the header's own length. 11 is too short for a FIT header, and 255, tried
    // below, reaches past the 40 bytes passed in.
    shortHeader[0] = 11;
    EXPECT_EQ(decodeError(shortHeader), "file: not a FIT file");
    Bytes longHeader = good;
    longHeader[0] = 255;
    EXPECT_EQ(decodeError(Bytes(longHeader.begin(), longHeader.begin() + 40)), "file: not a FIT file");
}

TEST(FITTest, ChainedFilesAreReadEachWithItsOwnDefinitions) {
    // Both parts use local type 0 and each defines it for itself, so the chain gives 3 + 2 rows.
    Bytes first = heartRateRide(1000, 3).finish();
    FITEncoder second(12);
    second.data(0, {}); // local type 0 is undefined in this file: it ends here
    Bytes chained = first;
    Bytes secondBytes = heartRateRide(2000, 2).finish();
    chained.insert(chained.end(), secondBytes.begin(), secondBytes.end());
    auto both = FIT::decode(chained, "x");
    ASSERT_TRUE(both);
    EXPECT_EQ(both->count(), 5u);

    Bytes withUndefined = first;
    FITEncoder undefinedUse(12);
    // A data message for local type 0, which this part never defines. Were the first file's layout
    // still in force, the bytes would read as time 0x07E8 = 2024 with heart rate 99 and add a
    // fourth row.
    undefinedUse.raw({0x00, 0xE8, 0x07, 0, 0, 99});
    Bytes tail = undefinedUse.finish();
    withUndefined.insert(withUndefined.end(), tail.begin(), tail.end());
    // Unlike a bad header at the very start, a bad one after a sound file does not throw; reading
    // just ends with the rows it has.
    withUndefined.insert(withUndefined.end(),
                         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}); // a bad third header
    auto firstOnly = FIT::decode(withUndefined, "x");
    ASSERT_TRUE(firstOnly);
    EXPECT_EQ(firstOnly->count(), 3u);
}

// ---- Fields, base types and records ----

TEST(FITTest, RecordFieldsConvertToChannels) {
    FITEncoder fit;
    fit.define(0, 20,
               {{253, 4, tUint32},
                {0, 4, tSint32},
                {1, 4, tSint32},
                {2, 2, tUint16},
                {78, 4, tUint32},
                {6, 2, tUint16},
                {5, 4, tUint32},
                {3, 1, tUint8},
                {4, 1, tUint8},
                {53, 1, tUint8},
                {7, 2, tUint16},
                {9, 2, 0x83},
                {13, 1, tSint8}});
    // Altitudes are stored as (metres + 500) * 5, so 2600 is 20 m and the enhanced 12500 is 2000
    // m. The cadence fraction counts 128ths: 85 + 64 / 128 = 85.5. Grade is in hundredths, so -350
    // is -3.5 %.
    fit.data(0, {std::uint64_t(1000), FITEncoder::bits(std::int64_t(536870912)),
                 FITEncoder::bits(std::int64_t(-1073741824)), std::uint64_t(2600), std::uint64_t(12500),
                 std::uint64_t(8500), std::uint64_t(123456), std::uint64_t(150), std::uint64_t(85),
                 std::uint64_t(64), std::uint64_t(250), FITEncoder::bits(std::int64_t(-350)),
                 FITEncoder::bits(std::int64_t(-5))});
    fit.define(1, 20,
               {{253, 4, tUint32},
                {0, 4, tSint32},
                {2, 2, tUint16},
                {3, 1, tUint8},
                {6, 2, tUint16},
                {53, 1, tUint8},
                {10, 1, tUint8z}});
    // The second row holds half-complete or invalid data: a latitude alone, heart rate 255, speed
    // 0xFFFF and a cadence fraction with no cadence.
    fit.data(1, {std::uint64_t(1001), std::uint64_t(0), std::uint64_t(2600), std::uint64_t(255),
                 std::uint64_t(0xFFFF), std::uint64_t(64), std::uint64_t(0)});
    fit.define(2, 20, {{0, 4, tSint32}, {1, 4, tSint32}}); // no timestamp: no sample
    fit.data(2, {std::uint64_t(5), std::uint64_t(5)});
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    ASSERT_EQ(activity->count(), 2u);
    EXPECT_DOUBLE_EQ(activity->lat[0], 45.0);
    EXPECT_DOUBLE_EQ(activity->lon[0], -90.0);
    EXPECT_TRUE(std::isnan(activity->lat[1]) && std::isnan(activity->lon[1])); // latitude without longitude
    // at() throws when a channel does not exist, so a metric that was never decoded fails the test
    // instead of passing as missing.
    auto at = [&](ActivityMetric m, std::size_t row) { return activity->channels.at(m)[row]; };
    EXPECT_DOUBLE_EQ(at(ActivityMetric::altitude, 0), 2000); // enhanced wins
    EXPECT_DOUBLE_EQ(at(ActivityMetric::altitude, 1), 20);   // plain altitude alone
    EXPECT_DOUBLE_EQ(at(ActivityMetric::speed, 0), 8.5);
    EXPECT_DOUBLE_EQ(at(ActivityMetric::distance, 0), 1234.56);
    EXPECT_DOUBLE_EQ(at(ActivityMetric::heartRate, 0), 150);
    EXPECT_TRUE(std::isnan(at(ActivityMetric::heartRate, 1))); // 255 is invalid
    EXPECT_DOUBLE_EQ(at(ActivityMetric::cadence, 0), 85.5);
    EXPECT_TRUE(std::isnan(at(ActivityMetric::cadence, 1))); // fraction alone
    EXPECT_DOUBLE_EQ(at(ActivityMetric::power, 0), 250);
    EXPECT_DOUBLE_EQ(at(ActivityMetric::grade, 0), -3.5);
    EXPECT_DOUBLE_EQ(at(ActivityMetric::temperature, 0), -5);
}

TEST(FITTest, BaseTypesByteOrdersAndSizes) {
    struct Case {
        const char* what;
        bool bigEndian;
        std::uint8_t architecture;
        FITEncoder::Field field;
        std::uint64_t value; // raw bits, so the table holds no strings
        std::optional<double> expected;
    };
    // Values are raw bits, cut to the field's size and written in the byte order given. The array
    // case shows it: 0x04030209 is stored as 09 02 03 04, so its first element is 9.
    const Case cases[] = {
        {"big-endian uint16", true, 1, {7, 2, tUint16}, 0x0102, 0x0102},
        {"architecture 2 is little-endian", false, 2, {7, 2, tUint16}, 0x0102, 0x0102},
        {"uint16 of size 1", false, 0, {7, 1, tUint16}, 7, std::nullopt},
        {"uint8 array of 4 gives its first", false, 0, {7, 4, tUint8}, 0x04030209, 9},
        {"uint8z zero is invalid", false, 0, {7, 1, tUint8z}, 0, std::nullopt},
        {"sint8 0x7F is invalid", false, 0, {7, 1, tSint8}, 0x7F, std::nullopt},
        {"sint8 negative", false, 0, {7, 1, tSint8}, 0xFE, -2},
        {"enum", false, 0, {7, 1, tEnum}, 3, 3},
        {"float32", false, 0, {7, 4, tFloat32}, FITEncoder::bits(2.5f), 2.5},
        {"float32 all bits set", false, 0, {7, 4, tFloat32}, 0xFFFFFFFF, std::nullopt},
        {"big-endian float32", true, 1, {7, 4, tFloat32}, FITEncoder::bits(-0.75f), -0.75},
        {"float64", false, 0, {7, 8, 0x89}, FITEncoder::bits(1e300), 1e300},
        {"sint64", false, 0, {7, 8, 0x8E}, FITEncoder::bits(std::int64_t(-40)), -40},
        {"undefined base type", false, 0, {7, 8, 0x15}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FITEncoder fit;
        fit.define(0, 20, {{253, 4, tUint32}, c.field}, c.bigEndian, {}, c.architecture);
        fit.data(0, {std::uint64_t(1000), c.value});
        std::vector<FIT::Message> messages;
        FIT::forEachMessage(fit.finish(), [&](const FIT::Message& m) { messages.push_back(m); });
        // An unusable field costs only its own value. The message still arrives with its
        // timestamp, which also shows that the odd field was measured correctly.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].global, 20);
        EXPECT_EQ(messages[0].timestamp, 1000u);
        EXPECT_EQ(messages[0].value(7), c.expected);
    }
}

TEST(FITTest, CompressedTimestampsFollowTheLastFullOne) {
    // A compressed header carries only the low five bits of the time. An offset below those of the
    // last time means the next block of 32 s: 1000 is 992 + 8, so offset 3 gives 1027 and offset
    // 12 gives 1004. The second full 1000 matters, since counting on from 1027 would turn offset
    // 12 into 1036.
    FITEncoder fit;
    fit.define(0, 20, {{253, 4, tUint32}, {3, 1, tUint8}});
    fit.define(1, 20, {{3, 1, tUint8}});
    fit.data(0, {std::uint64_t(1000), std::uint64_t(90)});
    fit.compressed(1, 3, {std::uint64_t(91)}); // 992 + 3, rolled over: 1027
    fit.data(0, {std::uint64_t(1000), std::uint64_t(92)});
    fit.compressed(1, 12, {std::uint64_t(93)}); // 992 + 12 = 1004
    std::vector<std::uint32_t> times;
    FIT::forEachMessage(fit.finish(), [&](const FIT::Message& m) { times.push_back(*m.timestamp); });
    EXPECT_EQ(times, (std::vector<std::uint32_t>{1000, 1027, 1000, 1004}));
}

// Records are counted before they are read so the samples are made once, yet
// a file of bare one-byte headers in one second makes one sample: what is
// made ahead is bounded by the file's bytes, not by its count of records.
TEST(FITTest, SamplesMadeAheadAreBoundedByTheFilesBytes) {
    FITEncoder fit;
    fit.define(0, 20, {{253, 4, tUint32}, {3, 1, tUint8}});
    // With no fields, a message of this type is its header byte alone. Offset 8 equals the low
    // five bits of 1000, so the two million messages stay in the same second and merge into one
    // row.
    fit.define(1, 20, {});
    fit.data(0, {std::uint64_t(1000), std::uint64_t(90)});
    for (int i = 0; i < 2'000'000; ++i)
        fit.compressed(1, 8, {});
    const std::vector<std::uint8_t> bytes = fit.finish();
    // Restarted after the bytes are built, so that the encoder's own growing buffers do not set
    // the peak.
    bench::restartHeapPeak();
    const std::optional<Activity> activity = FIT::decode(bytes, "headers");
    // There is about one record per byte here, so making a sample for each would pass only if a
    // sample fitted in 16 bytes.
    EXPECT_LT(bench::heapPeakBytes(), 16 * bytes.size());
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->times.size(), 1u);
}

TEST(FITTest, TimestampFieldNeedsAnUnsignedType) {
    struct Case {
        std::uint8_t baseType;
        std::optional<std::uint32_t> expected;
    };
    // The field is four bytes wide in each case. As uint16 it is therefore an array of two, whose
    // first element is 1000. The signed type gives no timestamp, yet the message is still
    // delivered.
    for (Case c : {Case{tUint16, 1000}, Case{tUint32, 1000}, Case{0x8C, 1000}, Case{tSint32, std::nullopt}}) {
        FITEncoder fit;
        fit.define(0, 20, {{253, 4, c.baseType}});
        fit.data(0, {std::uint64_t(1000)});
        std::vector<FIT::Message> messages;
        FIT::forEachMessage(fit.finish(), [&](const FIT::Message& m) { messages.push_back(m); });
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].timestamp, c.expected) << int(c.baseType);
        EXPECT_EQ(messages[0].value(253), 1000); // kept as a value either way
    }
}

TEST(FITTest, DeveloperFieldsAreSkipped) {
    FITEncoder fit;
    // The developer fields add bytes to each record that belong to no channel. They still have to
    // be counted, or the second record would be read from the wrong place; three correct heart
    // rates show that it is not.
    fit.define(0, 20, {{253, 4, tUint32}, {3, 1, tUint8}}, false, {3, 5});
    for (std::uint32_t t = 0; t < 3; ++t)
        fit.data(0, {std::uint64_t(1000 + t), std::uint64_t(120 + t)});
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->channels.at(ActivityMetric::heartRate), (std::vector<double>{120, 121, 122}));
}

TEST(FITTest, DeviceAndSportComeFromTheirMessages) {
    auto decodeWith = [](auto&& write) {
        // Two heart rate records guarantee an activity to dereference, and leave local type 3 free
        // for the message under test.
        FITEncoder fit = heartRateRide(1000, 2);
        write(fit);
        return *FIT::decode(fit.finish(), "x");
    };
    auto productName = [](std::optional<std::uint64_t> index, std::string name) {
        // Captures by value, because the returned function runs after productName's parameters are
        // gone.
        return [=](FITEncoder& fit) {
            if (index) {
                fit.define(3, 23, {{0, 1, tUint8}, {27, 20, tString}});
                fit.data(3, {*index, name});
            } else {
                fit.define(3, 23, {{27, 20, tString}});
                fit.data(3, {name});
            }
        };
    };
    // A product name counts when the message has no device index or index 0. Index 1 is another
    // device, such as a sensor, and must not name the recorder. Surrounding blanks are trimmed,
    // and bytes that are not valid UTF-8 give no name.
    EXPECT_EQ(decodeWith(productName(std::nullopt, " Edge 530 ")).device, "Edge 530");
    EXPECT_EQ(decodeWith(productName(0, "Edge 530")).device, "Edge 530");
    EXPECT_EQ(decodeWith(productName(1, "HRM-Pro")).device, std::nullopt);
    EXPECT_EQ(decodeWith(productName(std::nullopt, "\xff\xfe")).device, std::nullopt);
    EXPECT_EQ(decodeWith([](FITEncoder& fit) {
                  fit.define(3, 0, {{1, 2, tUint16}, {2, 2, tUint16}});
                  fit.data(3, {std::uint64_t(1), std::uint64_t(3121)});
              }).device,
              "Garmin");
    EXPECT_EQ(decodeWith([](FITEncoder& fit) {
                  fit.define(3, 0, {{1, 2, tUint16}});
                  fit.data(3, {std::uint64_t(999)});
              }).device,
              "Device 999");
    // Sport 0 is generic and is passed over. The first specific one, 2, is kept, and the later 22
    // does not replace it.
    auto sessions = decodeWith([](FITEncoder& fit) {
        fit.define(3, 18, {{5, 1, tEnum}});
        fit.data(3, {std::uint64_t(0)});
        fit.data(3, {std::uint64_t(2)});
        fit.data(3, {std::uint64_t(22)});
    });
    EXPECT_EQ(sessions.sport, "Cycling");
    EXPECT_EQ(FIT::manufacturerName(70), "Device 70");
    EXPECT_EQ(FIT::sportName(22), "Motorcycling");
}

TEST(FITTest, LapsBecomeMarks) {
    FITEncoder fit = heartRateRide(1000, 10);
    fit.define(3, 19, {{2, 4, tUint32}});
    // The first lap starts with the ride and so makes no mark. The other two arrive out of order
    // and come out sorted, as seconds from the start.
    for (std::uint64_t start : {1000u, 1005u, 1003u})
        fit.data(3, {start});
    EXPECT_EQ(FIT::decode(fit.finish(), "x").value().laps, (std::vector<double>{3, 5}));
}

TEST(FITTest, StrayUndatedRecordDoesNotMoveTheStart) {
    constexpr std::uint32_t june2024 = 1086048000;
    FITEncoder fit = heartRateRide(june2024, 5);
    // Three seconds after the FIT epoch. If it were kept, it would become the start and stretch
    // the duration from 4 s to decades.
    fit.data(0, {std::uint64_t(3), std::uint64_t(60)}); // a record from a reset clock: 1989
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->count(), 5u);
    EXPECT_EQ(activity->start, FIT::date(june2024));
    EXPECT_DOUBLE_EQ(activity->duration(), 4);
}

// A damaged file whose last records carry a garbage date decades after the
// ride, in either direction; a multi-day file stays whole.
TEST(FITTest, RecordsDatedFarFromTheRestAreDropped) {
    constexpr std::uint32_t june2021 = 992000000;
    constexpr std::uint32_t year2085 = 3000000000;
    FITEncoder fit = heartRateRide(june2021, 20);
    fit.define(3, 19, {{2, 4, tUint32}});
    fit.data(3, {std::uint64_t(june2021 + 10)});
    // Lap starts go through the same check as records: this one is dropped, while the lap at 10 s
    // stays.
    fit.data(3, {std::uint64_t(year2085)});
    fit.data(0, {std::uint64_t(year2085), std::uint64_t(60)});
    fit.data(0, {std::uint64_t(year2085 + 1), std::uint64_t(61)});
    fit.data(0, {std::uint64_t(0x10000001), std::uint64_t(62)}); // 1998
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->count(), 20u);
    EXPECT_EQ(activity->start, FIT::date(june2021));
    EXPECT_DOUBLE_EQ(activity->duration(), 19);
    EXPECT_EQ(activity->laps, std::vector<double>{10});

    constexpr std::uint32_t day = 86400;
    // The counterpart to the case above: nights of almost 24 hours without rows must not look like
    // stray dates. Nine days of three rows give 27 rows, and the last is 8 days and 2 s after the
    // first.
    FITEncoder tour;
    tour.define(0, 20, {{253, 4, tUint32}, {3, 1, tUint8}});
    for (std::uint32_t d = 0; d < 9; ++d)
        for (std::uint32_t s = 0; s < 3; ++s)
            tour.data(0, {std::uint64_t(june2021 + d * day + s), std::uint64_t(100)});
    auto nineDays = FIT::decode(tour.finish(), "tour");
    ASSERT_TRUE(nineDays);
    EXPECT_EQ(nineDays->count(), 27u);
    EXPECT_DOUBLE_EQ(nineDays->duration(), 8.0 * day + 2);
}

TEST(FITTest, LongRealFileStaysWhole) {
    auto activity = FIT::decode(test::readFile(test::fixture("fit/garmin-edge-500-activity.fit")), "x");
    ASSERT_TRUE(activity);
    const auto listing = recordListing("garmin-edge-500-activity-records.csv", pacificTime);
    EXPECT_EQ(activity->start.time_since_epoch().count(), listing.front().time);
    EXPECT_DOUBLE_EQ(activity->duration(), listing.back().time - listing.front().time);
    EXPECT_GE(activity->count(), listing.size());
}

TEST(FITTest, NonFiniteValuesCountAsMissing) {
    FITEncoder fit;
    fit.define(0, 20, {{253, 4, tUint32}, {78, 4, tFloat32}, {7, 8, 0x89}});
    const double inf = std::numeric_limits<double>::infinity();
    // bits() follows its argument's type, so the float32 altitude needs float values and the
    // float64 power needs doubles.
    fit.data(0, {std::uint64_t(1000), FITEncoder::bits(std::nanf("")), FITEncoder::bits(100.0)});
    fit.data(0, {std::uint64_t(1001), FITEncoder::bits(2600.0f), FITEncoder::bits(inf)});
    fit.data(0, {std::uint64_t(1002), FITEncoder::bits(2605.0f), FITEncoder::bits(-inf)});
    auto activity = FIT::decode(fit.finish(), "x");
    ASSERT_TRUE(activity);
    EXPECT_TRUE(std::isnan(activity->channels.at(ActivityMetric::altitude)[0]));
    // 2600 and 2605 are 20 m and 21 m, so half-way between them is 20.5.
    EXPECT_DOUBLE_EQ(*activity->value(ActivityMetric::altitude, 1.5, 10), 20.5);
    EXPECT_DOUBLE_EQ(*activity->value(ActivityMetric::power, 0.5, 10), 100);
    // Both infinite rows count as missing, and the last real power is 2 s back, too far to be
    // held.
    EXPECT_FALSE(activity->value(ActivityMetric::power, 2, 10));
}

} // namespace
} // namespace vexa
