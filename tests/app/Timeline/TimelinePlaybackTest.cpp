// The preview's time arithmetic: which lane shows the selected clip, and the
// "--select-clip" option.
#include "app/Timeline/TimelinePlayback.h"

#include <gtest/gtest.h>

namespace vexa::app::timeline {
namespace {

// Exercises plain functions of time and text, without a model or a player. They map a clip's place
// on the timeline to its lane, pick a moment inside a clip to show, and read the clip number from
// the arguments. Lanes count from 0, the option from 1.
TEST(TimelinePlaybackTest, TheLaneCountsOnlyClipsTheMontageKeeps) {
    using D = std::vector<std::optional<double>>;
    EXPECT_EQ(laneIndex(D{4, 4, 4}, 2), 2u);
    EXPECT_EQ(laneIndex(D{std::nullopt, 4, 4}, 1), 0u);   // a clip whose photo is gone
    EXPECT_EQ(laneIndex(D{4, 0.05, 4}, 2), 1u);           // a segment too short to show
    EXPECT_EQ(laneIndex(D{4, 0.05, 4}, 1), std::nullopt); // has no lane: not its neighbour's
    EXPECT_EQ(laneIndex(D{4, std::nullopt}, 1), std::nullopt);
    EXPECT_EQ(laneIndex(D{4}, 3), std::nullopt);
}

TEST(TimelinePlaybackTest, TheSelectedClipShowsATellingFrame) {
    // The moment is half the clip's length after its start, but at most 1.5 s: 10 to 11 gives
    // 10.5, and 10 to 20 gives 11.5, not 15.
    EXPECT_DOUBLE_EQ(telltaleTime(10, 11), 10.5);
    EXPECT_DOUBLE_EQ(telltaleTime(10, 20), 11.5);
    // A clip this short gives its start, not the middle at 10.025.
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
    // The timeline has three clips here, so 3 is the last number taken and 4 is out of range.
    for (const Case& c : cases)
        EXPECT_EQ(selectClipOption(c.arguments, 3), c.expected) << c.arguments.join(' ').toStdString();
}

TEST(TimelinePlaybackTest, SelectClipSeeksIntoTheClipWhileItExists) {
    const MontageTiming cuts({4, 4, 4}, std::vector<ClipTransition>{});
    // The second clip starts at 4 s, and 1.5 s into it is 5.5.
    EXPECT_EQ(selectClipTime(cuts, 2), 5.5);
    const MontageTiming dissolve(
        {4, 4, 4},
        {ClipTransition::cut, ClipTransition::make(TransitionKind::dissolve, 1), ClipTransition::cut});
    // The dissolve of 1 s overlaps the first two clips, so the second starts at 3 s and the result
    // is 4.5.
    EXPECT_EQ(selectClipTime(dissolve, 2), 4.5);
    // The second clip lasts only 1 s, so half its length applies: 4 + 0.5.
    EXPECT_EQ(selectClipTime(MontageTiming({4, 1}, std::vector<ClipTransition>{}), 2), 4.5);
    EXPECT_EQ(selectClipTime(cuts, 4), std::nullopt); // the timeline shrank meanwhile
    EXPECT_EQ(selectClipTime(cuts, 0), std::nullopt);
}

} // namespace
} // namespace vexa::app::timeline
