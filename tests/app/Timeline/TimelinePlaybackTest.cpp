// The timeline's "--select-clip" option and the telling frame of a lane.
#include "app/Timeline/TimelinePlayback.h"

#include <gtest/gtest.h>

namespace vexa::app::timeline {
namespace {

TEST(TimelinePlaybackTest, TheSelectedClipShowsATellingFrame) {
    EXPECT_DOUBLE_EQ(telltaleTime(10, 11), 10.5);
    EXPECT_DOUBLE_EQ(telltaleTime(10, 20), 11.5);
    EXPECT_DOUBLE_EQ(telltaleTime(10, 10.05), 10.0);
}

TEST(TimelinePlaybackTest, SelectClipTakesTheFirstWholeNumberInRange) {
    struct Case {
        QStringList arguments;
        std::optional<size_t> expected;
    };
    const std::vector<Case> cases{
        {{"--select-clip=2"}, 2},
        {{"--select-clip=+3"}, 3},
        {{"--select-clip=0"}, std::nullopt},
        {{"--select-clip=4"}, std::nullopt},
        {{"--select-clip="}, std::nullopt},
        {{"--select-clip=two"}, std::nullopt},
        {{"--select-clip= 2"}, std::nullopt},
        {{"--select-clip=-1"}, std::nullopt},
        {{"--select-clip=99999999999999999999999"}, std::nullopt},
        {{"--select-clip=x", "--select-clip=2"}, std::nullopt}, // only the first counts
        {{"--select-clip", "2"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selectClipOption(c.arguments, 3), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(TimelinePlaybackTest, SelectClipSeeksIntoTheClipWhileItExists) {
    using Lengths = std::vector<std::optional<double>>;
    const MontageClipTiming cuts(Lengths{4, 4, 4}, {});
    EXPECT_EQ(selectClipTime(cuts, 2), 5.5);
    const MontageClipTiming dissolve(
        Lengths{4, 4, 4},
        {ClipTransition::cut, ClipTransition::make(TransitionKind::dissolve, 1), ClipTransition::cut});
    EXPECT_EQ(selectClipTime(dissolve, 2), 4.5);
    EXPECT_EQ(selectClipTime(MontageClipTiming(Lengths{4, 1}, {}), 2), 4.5);
    EXPECT_EQ(selectClipTime(MontageClipTiming(Lengths{4, std::nullopt, 4}, {}), 3), 5.5);
    EXPECT_EQ(selectClipTime(MontageClipTiming(Lengths{4, std::nullopt, 4}, {}), 2), std::nullopt);
    EXPECT_EQ(selectClipTime(cuts, 4), std::nullopt); // the timeline shrank meanwhile
    EXPECT_EQ(selectClipTime(cuts, 0), std::nullopt);
}

} // namespace
} // namespace vexa::app::timeline
