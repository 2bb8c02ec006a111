/*
 * Checks how an engine tuning survives JSON, how spans order their ends and which edits count as
 * changed settings. A default-built tuning is the yardstick for decoding, and the round trip rests
 * on whole-object equality, so a field that equality ignored could be lost here unnoticed.
 */
#include "Engine/EngineTuning.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(EngineTuning, DefaultsFillMissingKeys) {
    EXPECT_EQ(EngineTuning::fromJSON(JSON::object(), "tuning"), EngineTuning());
    const auto written = EngineTuning().toJSON();
    EXPECT_EQ(written.size(), 8u);
    EXPECT_EQ(written.at("pins"), JSON::array());
    // An explicit null reads like an absent key, so only smoothing departs from the defaults.
    const auto read = EngineTuning::fromJSON({{"smoothing", 0.8}, {"fillFromGears", nullptr}}, "tuning");
    EngineTuning expected;
    expected.smoothing = 0.8;
    EXPECT_EQ(read, expected);
}

TEST(EngineTuning, FixesRoundTripAndRequireTheirKeys) {
    EngineTuning tuning;
    tuning.pins = {EngineTuning::Pin::make(3, 5200), EngineTuning::Pin::make(9.5, 7000)};
    tuning.spans = {EngineTuning::Span::make(12, 5, std::nullopt), EngineTuning::Span::make(20, 30, 3)};
    tuning.hiddenLines = {120.5};
    const auto json = tuning.toJSON();
    // A span without a gear drops the key instead of writing a null.
    EXPECT_FALSE(json.at("spans")[0].contains("gear"));
    EXPECT_EQ(EngineTuning::fromJSON(json, "tuning"), tuning);

    // Leniency covers absent keys of the tuning itself: a pin lacking its id, or text in place of
    // a number, throws.
    auto withoutId = json;
    withoutId["pins"][0].erase("id");
    auto wrongType = json;
    wrongType["readings"] = "high";
    for (const auto& bad : {withoutId, wrongType})
        EXPECT_THROW(EngineTuning::fromJSON(bad, "tuning"), JSONDecodeError);

    // Equality depends on the order of the pins.
    auto swapped = tuning;
    std::swap(swapped.pins[0], swapped.pins[1]);
    EXPECT_NE(swapped, tuning);
}

TEST(EngineTuning, SpansOrderTheirEnds) {
    const auto span = EngineTuning::Span::make(12, 5, 2);
    EXPECT_EQ(span.start, 5);
    EXPECT_EQ(span.end, 12);
    EXPECT_TRUE(span.contains(5) && span.contains(12));
    EXPECT_FALSE(span.contains(4.999) || span.contains(12.001));
}

TEST(EngineTuning, DefaultSettingsIgnoreFixes) {
    EngineTuning tuning;
    tuning.pins.push_back(EngineTuning::Pin::make(1, 2000));
    tuning.hiddenLines.push_back(80);
    EXPECT_TRUE(tuning.hasDefaultSettings());
    // The smallest possible step above 0.5 already counts as a change, so the comparison has no
    // tolerance.
    tuning.readings = std::nextafter(0.5, 1.0);
    EXPECT_FALSE(tuning.hasDefaultSettings());
    tuning = {};
    tuning.leaveOutTalking = false;
    EXPECT_FALSE(tuning.hasDefaultSettings());
}

} // namespace
} // namespace vexa
