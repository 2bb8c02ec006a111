#include "platform/media/MediaTime.h"

#include <gtest/gtest.h>

namespace vexa::media {

TEST(MediaTime, NtscFrameDurationsStayExact) {
    const MediaTime frame(1001, 30000);
    MediaTime t = MediaTime::zero();
    for (int i = 0; i < 30000; ++i)
        t += frame;
    EXPECT_EQ(t, MediaTime(1001, 1));
    EXPECT_EQ(t.floorDiv(frame), 30000);
    EXPECT_EQ((t - MediaTime(1, 1'000'000)).floorDiv(frame), 29999);
}

TEST(MediaTime, ComparesAcrossTimescales) {
    EXPECT_EQ(MediaTime(1, 2), MediaTime(300, 600));
    EXPECT_LT(MediaTime(1001, 30000), MediaTime(1, 25));
    EXPECT_FALSE(MediaTime(1, 2).strictlyEqual(MediaTime(300, 600)));
}

TEST(MediaTime, RescalingNamesItsRounding) {
    const MediaTime t(1001, 30000);
    EXPECT_EQ(t.rescaledTo(1000, MediaTime::Rounding::down).value, 33);
    EXPECT_EQ(t.rescaledTo(1000, MediaTime::Rounding::up).value, 34);
    EXPECT_EQ(t.rescaledTo(1000).value, 33);
    EXPECT_EQ(MediaTime(-1, 3).rescaledTo(2, MediaTime::Rounding::down).value, -1);
    EXPECT_FALSE(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()));
}

TEST(TimeRange, IsHalfOpen) {
    const TimeRange r{MediaTime(1, 1), MediaTime(2, 1)};
    EXPECT_TRUE(r.contains(MediaTime(1, 1)));
    EXPECT_FALSE(r.contains(MediaTime(3, 1)));
    EXPECT_FALSE(r.overlaps({MediaTime(3, 1), MediaTime(1, 1)}));
    EXPECT_EQ(r.intersection({MediaTime(2, 1), MediaTime(5, 1)}),
              (TimeRange{MediaTime(2, 1), MediaTime(1, 1)}));
    EXPECT_TRUE(r.intersection({MediaTime(7, 1), MediaTime(1, 1)}).isEmpty());
}

} // namespace vexa::media
