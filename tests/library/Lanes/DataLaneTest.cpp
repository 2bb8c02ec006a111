/*
 * Checks how a finished lane is read: which row a time falls in, the extremes over a window, and
 * the text shown for one moment or for the whole lane. Lanes are filled by hand, without sensor
 * data, so every expected string follows from a few numbers. The fixture fixes the ICU locale
 * first, because digit grouping in the texts depends on it.
 */
#include "Lanes/DataLane.h"

#include "support/ProcessLocale.h"

#include <cmath>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace vexa {
namespace {

constexpr float noValue = std::numeric_limits<float>::quiet_NaN();

// Rate, unit, labels and marks keep their defaults; a test that needs them sets them on the
// returned lane.
DataLane lane(DataLaneKind kind, std::vector<float> values) {
    DataLane l;
    l.kind = kind;
    l.values = std::move(values);
    return l;
}

// The ICU default locale belongs to the whole process, so it is set before each test. With en_US,
// 7423.6 is grouped as 7,424.
class DataLaneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
};

} // namespace

TEST_F(DataLaneTest, IndexAndWindows) {
    const DataLane l = lane(DataLaneKind::lean, std::vector<float>(50, 1));
    EXPECT_EQ(l.index(0), 0u);
    // Fifty values at the default ten a second cover 5 s: 4.99 s is row 49, while 5.0 s is already
    // past the end.
    EXPECT_EQ(l.index(4.99), 49u);
    EXPECT_FALSE(l.index(5.0));
    EXPECT_FALSE(l.index(-0.01));

    const DataLane w = lane(DataLaneKind::gForce, {1, noValue, 3, 4});
    // The window touches rows 0 to 2. The empty row is skipped, and the 4 in row 3 lies outside.
    EXPECT_EQ(w.extent(0, 0.25), (DataLane::Extent{1, 3}));
    EXPECT_FALSE(w.extent(2, 2));
    EXPECT_FALSE(lane(DataLaneKind::gForce, {noValue, noValue}).extent(0, 1));
    // A window of zero length reads the one row it falls in, here the empty row 1.
    EXPECT_EQ(w.peak(w.values, 0.1, 0.1), std::nullopt);
    EXPECT_EQ(w.peak(w.values, 0, 10), 4.0f);
    EXPECT_FALSE(w.peak(std::nullopt, 0, 10));
}

TEST_F(DataLaneTest, Readouts) {
    // The mark is optional because its meaning depends on the kind: wind for audio, an estimated
    // value for rpm.
    struct Case {
        DataLaneKind kind;
        float value;
        std::optional<float> mark;
        const char* text;
    };
    // Numbers are rounded before the sign is looked at, so 0.4° has no side and -0.04 shows no
    // minus. Wind of 0.37 is mentioned, 0.05 is not.
    const Case cases[] = {
        {DataLaneKind::lean, 0.4f, {}, "0°"},
        {DataLaneKind::lean, -12.6f, {}, "13° left"},
        {DataLaneKind::lean, 7.5f, {}, "8° right"},
        {DataLaneKind::audio, -23.4f, 0.37f, "-23 dB · wind 37%"},
        {DataLaneKind::audio, -23.4f, 0.05f, "-23 dB"},
        {DataLaneKind::gradient, 3.27f, {}, "3.3 %"},
        {DataLaneKind::gradient, -0.04f, {}, "0.0 %"},
        {DataLaneKind::audio, -0.3f, {}, "0 dB"},
        {DataLaneKind::gForce, -0.004f, {}, "0.00 g"},
        {DataLaneKind::brightness, 0.426f, {}, "43%"},
        {DataLaneKind::rpm, 7423.6f, 1.0f, "7,424 rpm (from gear)"},
        {DataLaneKind::gForce, noValue, {}, "—"},
    };
    for (const Case& c : cases) {
        DataLane l = lane(c.kind, {c.value});
        if (c.mark) l.marks = std::vector<float>{*c.mark};
        EXPECT_EQ(l.text(0), c.text);
    }
    DataLane hr = lane(DataLaneKind::heartRate, {141.6f});
    hr.unit = "bpm";
    EXPECT_EQ(hr.text(0), "142 bpm");
}

// Readouts use a point whatever the C locale; grouping follows the ICU locale.
TEST_F(DataLaneTest, ReadoutsIgnoreTheProcessLocale) {
    const test::ProcessLocale german(test::commaDecimalLocale);
    // Under a locale with a decimal point the checks below would pass without proving anything, so
    // the test stops if the switch failed.
    ASSERT_TRUE(german.active());
    EXPECT_EQ(lane(DataLaneKind::gForce, {1.26f}).text(0), "1.26 g");
    EXPECT_EQ(lane(DataLaneKind::gradient, {3.27f}).text(0), "3.3 %");
    EXPECT_EQ(lane(DataLaneKind::gForce, {0.5f, 1.26f}).summary(), "peak 1.3 g");
}

TEST_F(DataLaneTest, Summaries) {
    // With an even count the median is the upper of the two middle values, 5,000, not their mean.
    EXPECT_EQ(lane(DataLaneKind::rpm, {3000, 4000, 5000, 6000}).summary(), "median 5,000 · top 6,000 rpm");
    EXPECT_EQ(lane(DataLaneKind::lean, {-32.4f, 0, 28.6f}).summary(), "32° left … 29° right");
    EXPECT_EQ(lane(DataLaneKind::brightness, {noValue}).summary(), "no data");
    // A lane without values can carry the reason in its unit, which then replaces the summary.
    DataLane noGear = lane(DataLaneKind::gear, {});
    noGear.unit = "needs GPS speed";
    EXPECT_EQ(noGear.summary(), "needs GPS speed");

    DataLane gears = lane(DataLaneKind::gear, {});
    // Labels are looked up by gear number, so slot 0 is a filler.
    gears.labels = {"", "1st", "2nd", "3rd", "4th", "5th", "6th"};
    for (auto [gear, count] : {std::pair{1, 50}, {2, 30}, {5, 19}, {6, 1}})
        gears.values.insert(gears.values.end(), count, static_cast<float>(gear));
    EXPECT_EQ(gears.summary(), "1st 50% · 2nd 30% · 5th 19% · 6th 1%");
    // Third and sixth gear now have one row each. Four entries are shown, the lower gear wins the
    // tie, and the list stays in gear order.
    gears.values.push_back(3);
    EXPECT_EQ(gears.summary(), "1st 50% · 2nd 30% · 3rd 1% · 5th 19%");

    DataLane scene = lane(DataLaneKind::scene, {0, 0, 0, 1, 2, 2});
    scene.labels = {"VEGE", "WATR", "URBA"};
    // Scenes are ordered by share, unlike gears: 3, 2 and 1 of 6 rows.
    EXPECT_EQ(scene.summary(), "Vegetation 50% · Urban 33% · Water 17%");

    DataLane elevation = lane(DataLaneKind::elevation, {1200.4f, 1350});
    elevation.unit = "m";
    EXPECT_EQ(elevation.summary(), "1,200 – 1,350 m");

    EXPECT_EQ(lane(DataLaneKind::gradient, {-0.3f, 4.2f}).summary(), "0 % … 4 %");
}

TEST_F(DataLaneTest, NamesOrdinalsAndPercentiles) {
    // The last two digits decide first: 11, 12, 13 and 111 take "th", though 21 and 101 take "st".
    const std::pair<long long, const char*> ordinals[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},   {12, "12th"},
        {13, "13th"}, {21, "21st"}, {22, "22nd"}, {101, "101st"}, {111, "111th"}, {-1, "-1th"}};
    for (auto [n, text] : ordinals)
        EXPECT_EQ(DataLane::ordinal(n), text);
    EXPECT_EQ(DataLane::sceneName("WATR"), "Water");
    // An unknown code is shown as it is, while an index without a label reads as a question mark.
    EXPECT_EQ(DataLane::sceneName("FOGG"), "FOGG");
    EXPECT_EQ(lane(DataLaneKind::scene, {7}).label(7), "?");

    EXPECT_FALSE(DataLanes::percentile({}, 0.5));
    EXPECT_EQ(DataLanes::percentile({5}, 0.5), 5);
    // Sorted, the list is 1, 2, 3, 4; the result is an element of it, with no interpolation
    // between 2 and 3.
    EXPECT_EQ(DataLanes::percentile({4, 1, 3, 2}, 0.5), 3);
    EXPECT_EQ(DataLanes::percentile({4, 1, 3, 2}, 0.995), 4);

    EXPECT_EQ(dataLaneKind("heartRate"), DataLaneKind::heartRate);
    EXPECT_FALSE(dataLaneKind("HeartRate"));
    EXPECT_TRUE(fromActivity(DataLaneKind::gradient));
    EXPECT_TRUE(fromEngine(DataLaneKind::sounds));
    EXPECT_EQ(title(DataLaneKind::gForce), "G-force");
}

} // namespace vexa
