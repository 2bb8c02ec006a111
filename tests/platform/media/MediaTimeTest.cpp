/*
 * Checks that media times, each a value over a timescale, add, compare, rescale and divide
 * exactly, and that time ranges built on them are half-open. Where a sum has no exact result that
 * fits, the tests expect either the nearest tick with the rounded flag set or an overflow_error.
 * Each test builds its own values, so their order does not matter.
 */
#include "platform/media/MediaTime.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <stdexcept>

namespace vexa::media {

TEST(MediaTime, NtscFrameDurationsStayExact) {
    const MediaTime frame(1001, 30000);
    MediaTime t = MediaTime::zero();
    for (int i = 0; i < 30000; ++i)
        t += frame;
    EXPECT_EQ(t, MediaTime(1001, 1));
    EXPECT_EQ(t.floorDiv(frame), 30000);
    // A microsecond short of 1001 s still lies in the frame before, so the division must floor;
    // rounding to nearest would give 30000.
    EXPECT_EQ((t - MediaTime(1, 1'000'000)).floorDiv(frame), 29999);
}

TEST(MediaTime, ComparesAcrossTimescales) {
    EXPECT_EQ(MediaTime(1, 2), MediaTime(300, 600));
    EXPECT_LT(MediaTime(1001, 30000), MediaTime(1, 25));
    // Equal times may still differ in fields: strictlyEqual tells 1/2 from 300/600, which == does
    // not.
    EXPECT_FALSE(MediaTime(1, 2).strictlyEqual(MediaTime(300, 600)));
}

TEST(MediaTime, RescalingNamesItsRounding) {
    const MediaTime t(1001, 30000);
    EXPECT_EQ(t.rescaledTo(1000, MediaTime::Rounding::down).value, 33);
    EXPECT_EQ(t.rescaledTo(1000, MediaTime::Rounding::up).value, 34);
    EXPECT_EQ(t.rescaledTo(1000).value, 33);
    // -1/3 s is about -0.67 ticks of 1/2 s. Down means towards negative infinity, hence -1;
    // truncation would give 0.
    EXPECT_EQ(MediaTime(-1, 3).rescaledTo(2, MediaTime::Rounding::down).value, -1);
    EXPECT_FALSE(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()));
}

TEST(TimeRange, IsHalfOpen) {
    const TimeRange r{MediaTime(1, 1), MediaTime(2, 1)};
    EXPECT_TRUE(r.contains(MediaTime(1, 1)));
    EXPECT_FALSE(r.contains(MediaTime(3, 1)));
    EXPECT_FALSE(r.overlaps({MediaTime(3, 1), MediaTime(1, 1)}));
    // The second member is a duration: 1 to 3 s meets 2 to 7 s from 2 to 3 s, so 1 s is left.
    EXPECT_EQ(r.intersection({MediaTime(2, 1), MediaTime(5, 1)}),
              (TimeRange{MediaTime(2, 1), MediaTime(1, 1)}));
    EXPECT_TRUE(r.intersection({MediaTime(7, 1), MediaTime(1, 1)}).isEmpty());
}

TEST(MediaTime, SumsStayExactOrSaySo) {
    constexpr int64_t maxValue = std::numeric_limits<int64_t>::max();
    struct Case {
        MediaTime a, b;
        std::optional<MediaTime> sum; // none: the sum leaves the 64-bit range
        bool rounded = false;
    };
    const Case cases[] = {
        {{1001, 30000}, {1, 25}, MediaTime(2201, 30000)},
        {{1, 3}, {-1, 3}, MediaTime(0, 3)},
        // The least common timescale is too fine, but the reduced sum fits.
        {{1, 1 << 30}, {3, 3 << 20}, MediaTime(1025, 1 << 30)},
        // No exact MediaTime: the nearest tick of the finer timescale, marked.
        {{1, 2147483647}, {1, 2147483646}, MediaTime(2, 2147483647), true},
        {{maxValue, 1}, {1, 1}, std::nullopt},
        {{maxValue, 2}, {1, 3}, std::nullopt},
        {{-maxValue, 1}, {-2, 1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.description() + " + " + c.b.description());
        if (!c.sum) {
            EXPECT_THROW(c.a + c.b, std::overflow_error);
            continue;
        }
        const MediaTime sum = c.a + c.b;
        // A plain == would also accept the right time in another timescale, so the fields are
        // compared, and the flag separately.
        EXPECT_TRUE(sum.strictlyEqual(*c.sum)) << sum.description();
        EXPECT_EQ(sum.rounded, c.rounded);
        EXPECT_EQ((c.b + c.a).rounded, c.rounded);
    }
}

TEST(MediaTime, RoundingIsCarriedAndOverflowThrows) {
    const MediaTime rounded = MediaTime(1, 2147483647) + MediaTime(1, 2147483646);
    EXPECT_TRUE((rounded + MediaTime(1, 1)).rounded);
    EXPECT_TRUE((rounded * 2).rounded);
    EXPECT_TRUE((-rounded).rounded);
    EXPECT_TRUE(MediaTime(1001, 30000).rescaledTo(1000).rounded);
    // 1001/30000 is exactly 2002/60000, while at timescale 1000 it would be 33.37 ticks and has to
    // round.
    EXPECT_FALSE(MediaTime(1001, 30000).rescaledTo(60000).rounded);
    EXPECT_FALSE((MediaTime(1, 0) + MediaTime(1, 1)).isValid());

    constexpr int64_t maxValue = std::numeric_limits<int64_t>::max();
    // The value is 2^62, the smallest whose double, 2^63, passes the 64-bit maximum.
    EXPECT_THROW(MediaTime(maxValue / 2 + 1, 1) * 2, std::overflow_error);
    EXPECT_THROW(MediaTime::fromFrames(maxValue, MediaTime(1001, 30000)), std::overflow_error);
    EXPECT_THROW(-MediaTime(std::numeric_limits<int64_t>::min(), 1), std::overflow_error);
}

} // namespace vexa::media
