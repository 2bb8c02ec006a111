/*
 * Checks how YouTubeChapters turns start times and titles into a chapter list, and how it writes
 * times and the finished text. The starts helper reduces a result to its start times so it can be
 * compared with plain numbers. It gives an empty list when make gives nothing, so those cases are
 * checked with EXPECT_FALSE instead.
 */
#include "Publish/VideoChapter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

std::vector<double> starts(const std::optional<std::vector<VideoChapter>>& chapters) {
    std::vector<double> list;
    for (const auto& chapter : chapters.value_or(std::vector<VideoChapter>{}))
        list.push_back(chapter.start);
    return list;
}

TEST(YouTubeChapters, KeepsChaptersTenSecondsApartAndFromTheEnd) {
    // 5 is too close to 0 and 95 too close to the end at 100. That leaves two chapters, which is
    // not enough for a list; three are, as the cases below show.
    EXPECT_FALSE(YouTubeChapters::make({0, 5, 30, 95}, {}, 100));
    // The first start, 2, is pulled back to 0.
    EXPECT_EQ(starts(YouTubeChapters::make({2, 40, 80}, {}, 200)), (std::vector<double>{0, 40, 80}));
    EXPECT_EQ(starts(YouTubeChapters::make({0, 10, 20}, {}, 30)), (std::vector<double>{0, 10, 20}));
    // 20 comes after 50, so it is dropped and 100 is measured from 50.
    EXPECT_EQ(starts(YouTubeChapters::make({0, 50, 20, 100}, {}, 200)), (std::vector<double>{0, 50, 100}));
    EXPECT_FALSE(YouTubeChapters::make({}, {}, 100));
    EXPECT_EQ(starts(YouTubeChapters::make({0, NAN, INFINITY, 20, 40}, {}, 60)),
              (std::vector<double>{0, 20, 40}));
}

TEST(YouTubeChapters, TitlesFollowPositions) {
    // The start at 5 is dropped but still uses up its title, so 20 is named by its place in the
    // input, third.
    const auto chapters = YouTubeChapters::make({0, 5, 20, 40}, {"Start", "Skipped"}, 60);
    ASSERT_TRUE(chapters);
    EXPECT_EQ(*chapters, (std::vector<VideoChapter>{{0, "Start"}, {20, "Part 3"}, {40, "Part 4"}}));
}

TEST(YouTubeChapters, TimestampsAndText) {
    const std::vector<std::pair<double, std::string>> cases = {
        {59.99, "0:59"},     {3599.5, "59:59"},      {3600, "1:00:00"}, {3725, "1:02:05"},
        {45000, "12:30:00"}, {-4, "0:00"},           {NAN, ""},         {INFINITY, ""},
        {1e300, ""},         {14.0 - 1e-12, "0:14"}, // a frame's time that a double holds a hair under the
                                                     // second
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(YouTubeChapters::timestamp(seconds), expected) << seconds;
    EXPECT_EQ(YouTubeChapters::text({{0, "Start"}, {75, "Climb"}}), "0:00 Start\n1:15 Climb");
    EXPECT_EQ(YouTubeChapters::text({{0, "Start"}, {NAN, "Lost"}}), "0:00 Start");
    EXPECT_EQ(YouTubeChapters::text({}), "");
}

} // namespace
} // namespace vexa
