/*
 * Checks toMediaTime and toTicks as inverses on exact values, then their rounding and their
 * handling of times that cannot be represented.
 */
#include "platform/media/FFmpegTime.h"

#include <gtest/gtest.h>
#include <limits>

namespace vexa::media {

TEST(FFmpegTime, ConvertsTicksExactlyBothWays) {
    struct Case {
        int64_t ticks;
        AVRational timeBase;
        MediaTime time;
    };
    // The time base need not have a numerator of 1: 7 ticks of 1001/30000 s are 7007/30000 s.
    const Case cases[] = {
        {3003, {1, 90000}, {1001, 30000}},
        {-512, {1, 12800}, {-1, 25}},
        {7, {1001, 30000}, {7007, 30000}},
    };
    for (const Case& c : cases) {
        const auto time = toMediaTime(c.ticks, c.timeBase);
        ASSERT_TRUE(time);
        EXPECT_EQ(*time, c.time);
        EXPECT_EQ(toTicks(c.time, c.timeBase), c.ticks);
    }
    // Rounding is towards minus infinity, also for negative times.
    EXPECT_EQ(toTicks(MediaTime(1, 3), {1, 10}), 3);
    // Truncating -3.33 would give -3, a tick after the time asked for.
    EXPECT_EQ(toTicks(MediaTime(-1, 3), {1, 10}), -4);
}

TEST(FFmpegTime, RejectsUnknownAndHostileTimes) {
    // An unset timestamp, a time base with a zero or negative part and an overflowing product each
    // give an empty result.
    EXPECT_FALSE(toMediaTime(AV_NOPTS_VALUE, {1, 90000}));
    EXPECT_FALSE(toMediaTime(5, {0, 1}));
    EXPECT_FALSE(toMediaTime(5, {1, -3}));
    EXPECT_FALSE(toMediaTime(std::numeric_limits<int64_t>::max() / 2, {1000, 1}));
    EXPECT_EQ(toTicks(MediaTime(std::numeric_limits<int64_t>::max(), 1), {1, 90000}),
              std::numeric_limits<int64_t>::max());
}

} // namespace vexa::media
