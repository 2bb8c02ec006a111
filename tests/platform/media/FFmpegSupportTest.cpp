/*
 * Checks the conversion between integer ticks of an FFmpeg time base and MediaTime fractions, with
 * its rounding, its refusals and its upper bound.
 */
#include "platform/media/FFmpegSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace vexa::media {

TEST(FFmpegSupport, ConvertsTicksExactlyBothWays) {
    struct Case {
        int64_t ticks;
        AVRational timeBase;
        MediaTime time;
    };
    // 3003 ticks of 1/90000 s reduce to 1001/30000 s, and each row must also convert back to the
    // same ticks.
    const Case cases[] = {
        {3003, {1, 90000}, {1001, 30000}},
        {-512, {1, 12800}, {-1, 25}},
        {7, {1001, 30000}, {7007, 30000}},
    };
    for (const Case& c : cases) {
        const auto time = ffmpeg::toMediaTime(c.ticks, c.timeBase);
        ASSERT_TRUE(time);
        EXPECT_EQ(*time, c.time);
        EXPECT_EQ(ffmpeg::toTicks(c.time, c.timeBase), c.ticks);
    }
    // Rounding is towards minus infinity, also for negative times.
    EXPECT_EQ(ffmpeg::toTicks(MediaTime(1, 3), {1, 10}), 3);
    // -1/3 s is -3.33 tenths: flooring gives -4, where truncation would give -3.
    EXPECT_EQ(ffmpeg::toTicks(MediaTime(-1, 3), {1, 10}), -4);
}

TEST(FFmpegSupport, RejectsUnknownAndHostileTimes) {
    EXPECT_FALSE(ffmpeg::toMediaTime(AV_NOPTS_VALUE, {1, 90000}));
    EXPECT_FALSE(ffmpeg::toMediaTime(5, {0, 1}));
    EXPECT_FALSE(ffmpeg::toMediaTime(5, {1, -3}));
    EXPECT_FALSE(ffmpeg::toMediaTime(std::numeric_limits<int64_t>::max() / 2, {1000, 1}));
    // The product does not fit in 64 bits, so the result stops at the largest value instead of
    // wrapping.
    EXPECT_EQ(ffmpeg::toTicks(MediaTime(std::numeric_limits<int64_t>::max(), 1), {1, 90000}),
              std::numeric_limits<int64_t>::max());
}

} // namespace vexa::media
