// Which timeline clips a montage keeps and where they lie in the video.
#include "Render/MontageClipTiming.h"

#include <gtest/gtest.h>
#include <optional>

namespace vexa {
namespace {

using Lengths = std::vector<std::optional<double>>;
using Places = std::vector<std::optional<size_t>>;

TEST(MontageClipTiming, LeavesOutClipsWithoutSourceOrLength) {
    const ClipTransition dissolve{TransitionKind::dissolve, 1};
    // One timeline and what should remain of it: keptIndex has an entry for each timeline clip,
    // giving its place among the kept ones or nothing, while starts lists the kept clips only.
    struct Case {
        const char* name;
        Lengths lengths;
        std::vector<ClipTransition> transitions;
        Places keptIndex;
        std::vector<double> starts;
        double duration;
    };
    // In the last two cases the third clip is the second kept one. Its own 1 s dissolve pulls it
    // from 4 to 3 s and shortens the total to 7; the same dissolve on the dropped clip goes away
    // with that clip, leaving 4 and 8.
    const std::vector<Case> cases{
        {"all kept", {4, 4, 4}, {}, {0, 1, 2}, {0, 4, 8}, 12},
        {"source gone", {std::nullopt, 4, 4}, {}, {std::nullopt, 0, 1}, {0, 4}, 8},
        {"0.1 s or less", {4, 0.1, 0.05, 4}, {}, {0, std::nullopt, std::nullopt, 1}, {0, 4}, 8},
        {"just over 0.1 s", {4, 0.11, 4}, {}, {0, 1, 2}, {0, 4, 4.11}, 8.11},
        {"nothing kept", {std::nullopt, 0}, {}, {std::nullopt, std::nullopt}, {}, 0},
        // A kept clip comes in by its own transition, over the one left out before it.
        {"dissolve past a gap", {4, std::nullopt, 4}, {{}, {}, dissolve}, {0, std::nullopt, 1}, {0, 3}, 7},
        {"left-out clip's transition",
         {4, std::nullopt, 4},
         {{}, dissolve, {}},
         {0, std::nullopt, 1},
         {0, 4},
         8},
    };
    for (const Case& c : cases) {
        const MontageClipTiming timing(c.lengths, c.transitions);
        EXPECT_EQ(timing.keptIndex, c.keptIndex) << c.name;
        // Stops the test on a mismatch, because the loop below indexes both lists by the same k.
        ASSERT_EQ(timing.kept.starts.size(), c.starts.size()) << c.name;
        for (size_t k = 0; k < c.starts.size(); ++k)
            EXPECT_DOUBLE_EQ(timing.kept.starts[k], c.starts[k]) << c.name << " " << k;
        EXPECT_DOUBLE_EQ(timing.duration(), c.duration) << c.name;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            EXPECT_EQ(timing.start(i).has_value(), c.keptIndex[i].has_value()) << c.name << " " << i;
            if (const auto k = c.keptIndex[i]) {
                // keptClips is the inverse of keptIndex: it leads from a kept place back to the
                // timeline clip.
                EXPECT_EQ(timing.keptClips[*k], i) << c.name;
                EXPECT_DOUBLE_EQ(*timing.length(i), *c.lengths[i]) << c.name;
            }
        }
    }
}

TEST(MontageClipTiming, NamesTheTimelineClipPlayingAtATime) {
    // Clips 0, 2 and 4 are kept and start at 0, 3 and 7 s; the answers below are timeline indices,
    // not places among the kept.
    const MontageClipTiming timing(Lengths{4, std::nullopt, 4, 0.1, 4},
                                   {{}, {}, {TransitionKind::dissolve, 1}, {}, {}});
    EXPECT_EQ(timing.clipAt(0), 0u);
    EXPECT_EQ(timing.clipAt(3.4), 0u);
    EXPECT_EQ(timing.clipAt(3.5), 2u); // the middle of the dissolve
    EXPECT_EQ(timing.clipAt(7.5), 4u);
    // An index past the end of the timeline gives nothing, just like a clip left out.
    EXPECT_EQ(timing.start(9), std::nullopt);
    EXPECT_EQ(MontageClipTiming(Lengths{}, {}).clipAt(0), std::nullopt);
}

TEST(MontageClipTiming, SegmentsWithoutRideOrPhotoAreGone) {
    const auto photo =
        std::make_shared<const Photo>(UUID::random(), "/nowhere/p.jpg", "p.jpg", Photo::Size{40, 30},
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    std::vector<std::optional<MontageSegment>> clips;
    clips.emplace_back(std::in_place, photo, 3.0, Framing::centered(), false, ImageAdjustments{},
                       ClipTransition::cut);
    // Neither ride nor photo: this entry and the 0.1 s photo after it drop out, leaving 3 + 2 = 5
    // s.
    clips.emplace_back();
    clips.emplace_back(std::in_place, photo, 0.1, Framing::centered(), false, ImageAdjustments{},
                       ClipTransition::cut);
    clips.emplace_back(std::in_place, photo, 2.0, Framing::centered(), false, ImageAdjustments{},
                       ClipTransition::cut);
    const MontageClipTiming timing(clips);
    EXPECT_EQ(timing.keptClips, (std::vector<size_t>{0, 3}));
    EXPECT_DOUBLE_EQ(timing.duration(), 5);
}

} // namespace
} // namespace vexa
