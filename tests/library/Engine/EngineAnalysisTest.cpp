/*
 * Checks an engine reading as it is stored and asked about: its JSON text, its lookups by time,
 * its summary, its CSV rows and whether it belongs to a ride. A reading is a set of parallel
 * series (rpm, confidence, source, line, speed) indexed by frame, and each entry of line points
 * into lines. Several tests start from sampleReading() and then shorten a series, drop a key or
 * set a bad number. They hold the rule that lookups and rows answer with nothing when an index
 * leads nowhere, while malformed text throws.
 */
#include "Engine/EngineAnalysis.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

EngineAnalysis sampleReading() {
    EngineAnalysis reading;
    reading.analyzedAt = Date(std::chrono::seconds(1714558830)); // 2024-05-01T10:20:30Z
    reading.profile = EngineProfile::fourStrokeSingle();
    reading.tuning.pins.push_back(EngineTuning::Pin::make(1.5, 4000));
    reading.clip = EngineAnalysis::Clip{{"GX010001.MP4", "GX020001.MP4"}, 123456789, 1.2};
    reading.duration = 1.2;
    reading.rate = 10;
    for (int i = 0; i < 13; ++i) {
        reading.rpm.push_back(i < 12 ? 1000 * (i + 1) : 0);
        reading.confidence.push_back(40 + i);
        reading.source.push_back(i % 3);
        reading.line.push_back(i % 4 - 1);
        reading.speed.push_back(i == 0 ? -1 : 100 + i);
    }
    // The first line has no gear number, the second is gear 2 and the third gear 4, so a position
    // in the list and a gear number can't be mistaken for each other.
    reading.lines = {{300.5, std::nullopt, false, std::nullopt, 0.5},
                     {200, 2, false, 0.03, 0.4},
                     {150, 4, true, std::nullopt, 0}};
    reading.sounds = {{80, 10, 5, "engine"}, {20, 60, 0, "speech"}};
    return reading;
}

// Whether every object of the text, at every depth, lists its keys in byte order.
bool keysSorted(const nlohmann::ordered_json& json) {
    if (json.is_object()) {
        std::string previous;
        for (const auto& [key, value] : json.items()) {
            // Equal neighbours pass, since only a smaller key breaks the order. The recursion
            // covers objects nested in values.
            if (key < previous || !keysSorted(value)) return false;
            previous = key;
        }
    }
    if (json.is_array())
        for (const auto& value : json)
            if (!keysSorted(value)) return false;
    return true;
}

TEST(EngineAnalysis, FileIsCompactSortedAndReadsBackEqual) {
    const auto reading = sampleReading();
    const std::string text = reading.encoded();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\": "), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so this is a
    // starts-with check.
    EXPECT_EQ(text.rfind("{\"analyzedAt\":\"2024-05-01T10:20:30Z\",\"clip\":{\"bytes\":123456789,", 0), 0u);
    // Parsed as ordered_json because the plain type sorts its keys itself and would hide a wrong
    // order in the text.
    EXPECT_TRUE(keysSorted(nlohmann::ordered_json::parse(text)));
    EXPECT_EQ(EngineAnalysis::decoded(text), reading);

    const auto file = std::filesystem::temp_directory_path() / "vexa-engine-test.engine.json";
    reading.write(file);
    EXPECT_EQ(EngineAnalysis::read(file), reading);
    std::filesystem::remove(file);
}

TEST(EngineAnalysis, MissingOptionalKeysTakeDefaultsAndBadFilesFail) {
    auto json = JSON::parse(sampleReading().encoded());
    for (const char* key : {"tuning", "clip", "speed"})
        json.erase(key);
    const auto read = EngineAnalysis::decoded(json.dump());
    EXPECT_EQ(read.tuning, EngineTuning());
    EXPECT_FALSE(read.clip);
    EXPECT_FALSE(read.hadSpeed());
    EXPECT_FALSE(read.speedAt(0.5));

    const auto good = JSON::parse(sampleReading().encoded());
    // Six copies with one fault each, so a throw can be put down to that fault alone.
    std::vector<JSON> bad(6, good);
    bad[0].erase("lines");
    bad[1]["rpm"][3] = 1000.5;
    bad[2]["analyzedAt"] = "2024-05-01 10:20:30";
    bad[3]["analyzedAt"] = "2024-05-01T10:20:30.250Z";
    bad[4]["sounds"][0].erase("top");
    bad[5]["clip"].erase("bytes");
    for (const auto& json : bad)
        EXPECT_THROW(EngineAnalysis::decoded(json.dump()), JSONDecodeError) << json.dump().substr(0, 80);
    // Empty text, valid JSON that is not an object, an object cut short and a broken literal must
    // all raise the same error type.
    for (const char* text : {"", "[]", "{\"rpm\":", "nul"})
        EXPECT_THROW(EngineAnalysis::decoded(text), JSONDecodeError) << text;

    auto infinite = sampleReading();
    // JSON has no way to write infinity, so encoding must fail instead of storing a value that
    // can't be read back.
    infinite.duration = std::numeric_limits<double>::infinity();
    EXPECT_THROW(infinite.encoded(), JSONEncodeError);
}

TEST(EngineAnalysis, LookUpsAtATime) {
    const auto reading = sampleReading();
    EXPECT_EQ(reading.rpmAt(1.04), 11000); // frame 10
    EXPECT_EQ(reading.rpmAt(1.05), 12000); // frame 11: halves away from zero
    // -0.01 s times 10 rounds to frame 0, which has an rpm, so negative times need refusing before
    // the rounding.
    EXPECT_FALSE(reading.rpmAt(-0.01));
    EXPECT_FALSE(reading.rpmAt(1.2)); // frame 12 has rpm 0
    EXPECT_FALSE(reading.rpmAt(1.3));
    // Converting a double that is NaN or too large to an integer is undefined in C++, so the range
    // must be checked before a frame index is made.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_FALSE(reading.rpmAt(bad));
        EXPECT_EQ(reading.sourceAt(bad), EngineAnalysis::Source::none);
    }
    EXPECT_EQ(reading.sourceAt(0.1), EngineAnalysis::Source::heard);
    EXPECT_EQ(reading.sourceAt(0.2), EngineAnalysis::Source::filled);
    // line values: frame 1 → 0 (unnumbered, so 1), 2 → 1 (gear 2), 3 → 2 (gear 4), 4 → -1.
    EXPECT_EQ(reading.gearAt(0.1), 1);
    EXPECT_EQ(reading.gearAt(0.2), 2);
    EXPECT_EQ(reading.gearAt(0.3), 4);
    EXPECT_FALSE(reading.gearAt(0.4));
    // Speeds are stored in tenths: frame 3 holds 103, read as 10.3. Frame 0 holds -1, which stands
    // for no speed.
    EXPECT_EQ(reading.speedAt(0.3), 10.3);
    EXPECT_FALSE(reading.speedAt(0));
    EXPECT_TRUE(reading.gearsNamed());

    auto broken = reading;
    broken.line[1] = 3; // one past the end of lines, as a hand-edited file may hold
    // Only frames 0 and 1 keep a source, so the lookup at 0.5 s, frame 5, must fall back to none.
    broken.source.resize(2);
    broken.rate = 0;
    EXPECT_FALSE(broken.rpmAt(0));
    broken.rate = std::nan("");
    EXPECT_FALSE(broken.rpmAt(0));
    broken.rate = 10;
    EXPECT_FALSE(broken.gearAt(0.1));
    EXPECT_EQ(broken.sourceAt(0.5), EngineAnalysis::Source::none);
}

TEST(EngineAnalysis, Summary) {
    EngineAnalysis reading;
    reading.rate = 10;
    reading.rpm = {0, 1000, 2000, 3000, 4000};
    reading.source = {0, 1, 1, 2, 1};
    reading.line = {-1, 0, 0, 1, 5};
    reading.lines = {{300, std::nullopt, false, std::nullopt, 0.5}, {200, 3, false, 0.01, 0.4}};
    // The first two seconds both score 60 for speech, yet one second of speech is expected, so the
    // speech value alone doesn't decide.
    reading.sounds = {{34, 60, 0, ""}, {35, 60, 50, ""}, {50, 59, 49, ""}};
    const auto summary = reading.summary();
    // Sources 0, 1, 1, 2, 1 make three heard frames and one filled out of five.
    EXPECT_DOUBLE_EQ(summary.heard, 0.6);
    EXPECT_DOUBLE_EQ(summary.filled, 0.2);
    EXPECT_EQ(summary.median, 2000);
    // The largest rpm is 4000, so neither high nor top is a plain maximum.
    EXPECT_EQ(summary.high, 3000);
    EXPECT_EQ(summary.top, 3000);
    ASSERT_EQ(summary.gearSeconds.size(), 2u);
    EXPECT_EQ(summary.gearSeconds[0].first, 1);
    EXPECT_DOUBLE_EQ(summary.gearSeconds[0].second, 0.2);
    EXPECT_EQ(summary.gearSeconds[1].first, 3);
    EXPECT_EQ(summary.speechSeconds, 1);
    EXPECT_EQ(summary.windSeconds, 1);
    EXPECT_EQ(summary.engineSeconds, 1);
    EXPECT_EQ(reading.gearSeconds(), summary.gearSeconds);

    // The same in any order, and a gear no frame is in stays out.
    auto shuffled = reading;
    shuffled.rpm = {4000, 0, 2000, 3000, 1000};
    shuffled.lines.push_back({100, 4, false, std::nullopt, 0.3});
    auto expected = summary;
    expected.median = 2000;
    expected.high = 3000;
    expected.top = 3000;
    EXPECT_EQ(shuffled.summary(), expected);

    // With no rate a frame has no length, so there are no gear seconds to give.
    reading.rate = 0;
    EXPECT_TRUE(reading.summary().gearSeconds.empty());
    EXPECT_EQ(EngineAnalysis().summary(), EngineAnalysis::Summary());
}

TEST(EngineAnalysis, CSVNeverReadsPastItsSeries) {
    auto reading = sampleReading();
    reading.rpm.resize(3);
    reading.line = {2, 7};
    reading.source = {1};
    EXPECT_EQ(reading.csv(), "time,rpm,source,confidence,gear,engine,speech,wind\n"
                             "0.0,1000,1,40,4,80,10,5\n"
                             "0.1,2000,0,41,,80,10,5\n"
                             "0.2,3000,0,42,,80,10,5\n");
    reading.rpm.clear();
    EXPECT_EQ(reading.csv(), "time,rpm,source,confidence,gear,engine,speech,wind\n");
}

TEST(EngineAnalysis, MatchesARideByNamesAndDuration) {
    auto reading = sampleReading();
    const std::vector<std::string> names = {"GX010001.MP4", "GX020001.MP4"};
    // The reading lasts 1.2 s: a ride 0.7 s longer still matches, one 1 s longer does not.
    EXPECT_TRUE(reading.matches(names, 1.9));
    EXPECT_FALSE(reading.matches(names, 2.2));
    EXPECT_FALSE(reading.matches({"GX010001.MP4", "GX030001.MP4"}, 1.2));
    reading.clip.reset();
    EXPECT_TRUE(reading.matches({}, 1.2));
}

TEST(EngineAnalysis, AReadingKeepsABikeNameNoLongerThanTheSettingsDo) {
    auto json = JSON::parse(sampleReading().encoded());
    // An overlong name is cut to longestName on reading, not refused, and one of exactly that
    // length stays whole.
    json["profile"]["name"] = std::string(longestParsedString, 'n');
    EXPECT_EQ(EngineAnalysis::decoded(json.dump()).profile.name, std::string(longestName, 'n'));
    json["profile"]["name"] = std::string(longestName, 'k');
    EXPECT_EQ(EngineAnalysis::decoded(json.dump()).profile.name, std::string(longestName, 'k'));
}

} // namespace
} // namespace vexa
