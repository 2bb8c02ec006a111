/*
 * Checks CompositionFactory's number work without opening a movie: the output frame duration, the
 * area left for widgets, and the trimming of tracks. Expected durations are written as exact
 * fractions, and the trimmed tracks hold only empty time ranges.
 */
#include "Render/CompositionOperations.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

using media::MediaTime;

TEST(CompositionOperations, FrameDurationDividesTheSourceRateByAWholeNumber) {
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double source;
        std::optional<double> cap;
        // The divisor is the smallest whole number that brings the rate under the cap: 59.94
        // capped at 24 is divided by 3, as half of it is still 29.97, and 19.98 is expected as
        // 1/20. An unusable source counts as 30, so NaN capped at 24 gives 15.
        MediaTime expected;
    } cases[] = {
        {29.97, std::nullopt, {1001, 30000}},
        {59.94, 30, {1001, 30000}},
        {119.88, 60, {1001, 60000}},
        {60, 60, {1, 60}},
        {100, 30, {1, 25}},
        {25, 30, {1, 25}},
        {59.94, 24, {1, 20}},
        {50, 30, {1, 25}},
        {0, std::nullopt, {1, 30}},
        {-5, std::nullopt, {1, 30}},
        {std::nan(""), 24, {1, 15}},
        // A cap that is not above 0 or not finite is ignored, and the output keeps at least 1 fps.
        {60, 0, {1, 60}},
        {60, -30, {1, 60}},
        {60, std::nan(""), {1, 60}},
        {60, infinity, {1, 60}},
        {60, 0.01, {1, 1}},
    };
    for (const Case& c : cases) {
        const MediaTime duration = CompositionFactory::frameDuration(c.source, c.cap);
        EXPECT_TRUE(duration.strictlyEqual(c.expected))
            << c.source << " capped at " << c.cap.value_or(-1) << " gave " << duration.description();
    }
}

TEST(CompositionOperations, WidgetAreaIsTheSafeAreaLessAMarginThatGrowsWithTheFrame) {
    // The top inset takes 108 of 1080 and the margin 40 on each side, so y is 148 and the height
    // 1080 - 108 - 80 = 892.
    EXPECT_EQ(CompositionFactory::widgetArea({1920, 1080}, {0.1, 0, 0, 0}, 1),
              (image::Rect{40, 148, 1840, 892}));
    EXPECT_EQ(CompositionFactory::widgetArea({3840, 2160}, {}, 1), (image::Rect{80, 80, 3680, 2000}));
    EXPECT_EQ(CompositionFactory::widgetArea({1920, 1080}, {}, 0.5), (image::Rect{20, 20, 1880, 1040}));
}

TEST(CompositionOperations, TrimTracksCutsOnlyTracksThatRunLonger) {
    media::Composition composition;
    media::CompositionTrack& longer = composition.addTrack(media::MediaType::video);
    media::CompositionTrack& shorter = composition.addTrack(media::MediaType::audio);
    longer.insertEmptyTimeRange({MediaTime(0, 1), MediaTime(10, 1)});
    shorter.insertEmptyTimeRange({MediaTime(0, 1), MediaTime(3, 1)});
    // The 3 s track already ends before 4.5 s and must not be stretched to it.
    CompositionFactory::trimTracks(composition, 4.5);
    EXPECT_EQ(longer.timeRange().endExclusive(), MediaTime(45, 10));
    EXPECT_EQ(shorter.timeRange().endExclusive(), MediaTime(3, 1));
}

} // namespace
} // namespace vexa
