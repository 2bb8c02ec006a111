// Where the timeline strip lays out its cards and chips, and which of them a view reaches.
#include "app/Timeline/StripPlaces.h"

#include <gtest/gtest.h>

namespace vexa::app::timeline {
namespace {

TEST(StripPlacesTest, CardsFollowTheirChipsFromTheMargin) {
    const StripPlaces places = stripPlaces({130, 200, 150});
    EXPECT_EQ(places.cardLefts, (std::vector<int>{12, 12 + 130 + 6 + 26 + 6, 180 + 200 + 6 + 26 + 6}));
    EXPECT_EQ(places.chipLeft(1), 12 + 130 + 6);
    EXPECT_EQ(places.addSlotLeft, 418 + 150 + 6);
    EXPECT_EQ(places.width, 574 + 60 + 12);
    EXPECT_EQ(stripPlaces({}).width, 12 + 60 + 12);
}

TEST(StripPlacesTest, AViewReachesTheClipsItTouches) {
    // Cards at 12–142, 180–380, 418–568; chips at 148–174 and 386–412.
    const StripPlaces places = stripPlaces({130, 200, 150});
    struct Case {
        int left, right;
        std::pair<size_t, size_t> clips;
    };
    const Case cases[] = {
        {0, 12, {0, 0}},     // the margin only
        {0, 13, {0, 1}},     // the first card's first pixel
        {142, 148, {1, 1}},  // the gap after the first card
        {142, 149, {1, 2}},  // the second clip's chip
        {141, 149, {0, 2}},  // the first card's last pixel too
        {200, 387, {1, 3}},  // the third clip's chip
        {569, 2000, {3, 3}}, // past the last card
        {-500, 5000, {0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(places.clipsBetween(c.left, c.right), c.clips) << c.left << "–" << c.right;
}

TEST(StripPlacesTest, TheMostClipsAreFoundByHalving) {
    const StripPlaces places = stripPlaces(std::vector<int>(2000, 130));
    const int step = 130 + 6 + 26 + 6;
    EXPECT_EQ(places.clipsBetween(12 + 1000 * step, 12 + 1000 * step + 1),
              (std::pair<size_t, size_t>{1000, 1001}));
    EXPECT_EQ(places.clipsBetween(0, places.width), (std::pair<size_t, size_t>{0, 2000}));
}

} // namespace
} // namespace vexa::app::timeline
