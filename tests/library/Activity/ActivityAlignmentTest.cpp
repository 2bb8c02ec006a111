/*
 * Pins down how an alignment is judged, worded and stored: when it needs a check, its summary, its
 * difference from the clock, its duration texts and its JSON form. Most tests loop over a table of
 * inputs and expected results. The alignments are built by position: offset, method, score, the
 * clock's offset, margin.
 */
#include "Activity/ActivityAlignment.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using Method = ActivityAlignment::Method;

TEST(ActivityAlignment, NeedsCheckByMethodScoreAndMargin) {
    struct Case {
        Method method;
        std::optional<double> score, margin;
        bool expected;
    };
    // A match needs a check at a margin of 0.08 but not at 0.1, and at a score of 0.49 even with
    // no margin known. The camera clock needs one however high its numbers are; the GPS clock and
    // a manual offset do not, however low or absent theirs are.
    const Case cases[] = {
        {Method::matched, 0.62, 0.08, true},         {Method::matched, 0.62, 0.1, false},
        {Method::matched, 0.49, std::nullopt, true}, {Method::gpsClock, std::nullopt, std::nullopt, false},
        {Method::cameraClock, 0.99, 0.9, true},      {Method::manual, 0.1, 0.0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((ActivityAlignment{0, c.method, c.score, std::nullopt, c.margin}.needsCheck()), c.expected)
            << rawValue(c.method);
}

TEST(ActivityAlignment, SummaryAndRawValues) {
    const std::pair<Method, const char*> summaries[] = {{Method::gpsClock, "GPS clock"},
                                                        {Method::cameraClock, "Camera clock"},
                                                        {Method::matched, "Matched"},
                                                        {Method::manual, "Set by hand"}};
    for (const auto& [method, text] : summaries) {
        EXPECT_EQ((ActivityAlignment{0, method, {}, {}, {}}.summary()), text);
        EXPECT_EQ(activityAlignmentMethod(rawValue(method)), method);
    }
    // The shown text is not the stored one: the raw value is "matched", and case counts.
    EXPECT_FALSE(activityAlignmentMethod("Matched"));
}

TEST(ActivityAlignment, ClockDifference) {
    auto difference = [](double offset, std::optional<double> clock) {
        return ActivityAlignment{offset, Method::matched, {}, clock, {}}.clockDifference();
    };
    EXPECT_FALSE(difference(10, std::nullopt));
    // The fractions are exact in binary, so no rounding error blurs the limit: 10 - 9.96875 =
    // 0.03125 would show as 0.0 and gives nothing, while 0.0625 below shows as 0.1.
    EXPECT_FALSE(difference(10, 9.96875));
    EXPECT_EQ(difference(10, 9.9375), "+0.1 s");
    // The clock is taken from the offset: 0 - 3600 is minus one hour, written with a true minus
    // sign, not a hyphen.
    EXPECT_EQ(difference(0, 3600), "\u22121:00:00");
}

TEST(ActivityAlignment, DurationTexts) {
    struct Case {
        double seconds;
        bool isSigned;
        const char* expected;
    };
    // The switch to minutes looks at the unrounded value, so 89.96 still reads "90.0 s". A small
    // negative keeps its minus when it rounds to zero. 90061 s is 86400 + 3600 + 60 + 1, hence one
    // day and 1:01:01.
    const Case cases[] = {
        {12.34, true, "+12.3 s"},
        {-0.4, true, "\u22120.4 s"},
        {7, false, "7.0 s"},
        {-0.04, true, "\u22120.0 s"},
        {0, true, "+0.0 s"},
        {89.96, false, "90.0 s"},
        {90, false, "1:30"},
        {90, true, "+1:30"},
        {3725, true, "+1:02:05"},
        {90061, true, "+1 d 1:01:01"},
        {-86400 * 3.0, true, "\u22123 d 0:00"},
        {NAN, true, "+nan s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActivityAlignment::duration(c.seconds, c.isSigned), c.expected) << c.seconds;
    // A huge offset still gives a day count and a clock below one day.
    EXPECT_NE(ActivityAlignment::duration(1e300, false).find(" d "), std::string::npos);
}

TEST(ActivityAlignment, StoredFormRoundTrips) {
    const ActivityAlignment full{37.3, Method::matched, 0.82, 3637.25, 0.31};
    const ActivityAlignment bare{-12, Method::cameraClock, {}, {}, {}};
    for (const auto& alignment : {full, bare}) {
        EXPECT_EQ(ActivityAlignment::fromJSON(alignment.toJSON(), ""), alignment);
    }
    const JSON bareJSON = bare.toJSON();
    // Absent values are left out rather than written as null, leaving offset and method; reading
    // accepts null as absent all the same.
    EXPECT_EQ(bareJSON.size(), 2u) << bareJSON.dump();
    EXPECT_EQ(bareJSON.at("method"), "cameraClock");
    const auto withNulls = JSON::parse(R"({"offset": 1, "method": "manual", "score": null})");
    EXPECT_EQ(ActivityAlignment::fromJSON(withNulls, ""), (ActivityAlignment{1, Method::manual, {}, {}, {}}));
}

// An optional score may be missing, but one of the wrong type is refused, not dropped.
TEST(ActivityAlignment, CorruptStoredFormsAreRefused) {
    for (const char* text :
         {R"({"method": "matched"})", R"({"offset": 1})", R"({"offset": 1, "method": "guess"})",
          R"({"offset": "1", "method": "matched"})", R"({"offset": 1, "method": 3})",
          R"({"offset": 1, "method": "matched", "score": "high"})", R"([1, 2])"})
        EXPECT_THROW(ActivityAlignment::fromJSON(JSON::parse(text), "alignment"), JSONDecodeError) << text;
}

} // namespace
} // namespace vexa
