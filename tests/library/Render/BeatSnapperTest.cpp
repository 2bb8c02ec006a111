#include "Render/BeatSnapper.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

const std::vector<double> everySecond = {1, 2, 3, 4, 5, 6, 7, 8, 9};

std::vector<double> snapCuts(const std::vector<double>& durations, const std::vector<double>& available,
                             const std::vector<double>& grid, double minimum = 0.5) {
    return BeatSnapper::snap(durations, available, std::vector<ClipTransition>(durations.size()), grid,
                             minimum);
}

TEST(BeatSnapper, CutsMoveToTheNearestGridTime) {
    EXPECT_EQ(snapCuts({3.8, 4.1}, {10, 10}, everySecond), (std::vector<double>{4, 4}));
    EXPECT_EQ(snapCuts({3.8, 4.1}, {10, 10}, {4}), (std::vector<double>{3.8, 4.1}));
    EXPECT_EQ(snapCuts({}, {}, everySecond), std::vector<double>{});
    // Equally near 2 and 3: the earlier.
    EXPECT_EQ(snapCuts({2.5}, {10}, everySecond), std::vector<double>{2});
    // A clip of 0.05 s keeps its length and takes no room.
    EXPECT_EQ(snapCuts({0.05, 3.8}, {10, 10}, everySecond), (std::vector<double>{0.05, 4}));
}

TEST(BeatSnapper, CutsStayWithinTheSourceAndTheShortestLength) {
    // The source ends 1 s after the present end: the grid time beyond it is out of reach.
    EXPECT_EQ(snapCuts({3.6}, {4.6}, {2, 5}), std::vector<double>{2});
    EXPECT_EQ(snapCuts({3.6}, {4.6}, {4.7, 6}), std::vector<double>{3.6});

    // A 5 s clip before a 1 s dissolve may shrink to 2 × 1 + 0.2 s, not below.
    const std::vector<ClipTransition> dissolve = {ClipTransition::cut,
                                                  ClipTransition::make(TransitionKind::dissolve, 1)};
    const std::vector<double> early = {0.5, 2.1, 2.4, 40};
    const auto lengths = BeatSnapper::snap({5, 6}, {20, 20}, dissolve, early, 0.5);
    // The cut lies at the middle of the 1 s overlap: the clip ends at 2.4 + 0.5.
    EXPECT_NEAR(lengths[0], 2.9, 1e-9);
    const auto tight = BeatSnapper::snap({5, 6}, {20, 20}, dissolve, {0.5, 1.5, 1.9}, 0.5);
    EXPECT_NEAR(tight[0], 2.4, 1e-9); // 1.9 + 0.5: the 2.2 s floor less half the overlap is 1.7
    EXPECT_EQ(BeatSnapper::snap({5, 6}, {20, 20}, dissolve, {0.5, 1.9}, 3)[0], 5);
    // Already shorter than the floor: never shorter still.
    EXPECT_EQ(snapCuts({0.3, 5}, {10, 10}, {0.1, 0.2, 20}, 0.5), (std::vector<double>{0.3, 5}));
}

TEST(BeatSnapper, CrossfadeVariantMatchesDissolves) {
    const std::vector<double> durations = {3.8, 4.1, 5};
    EXPECT_EQ(
        BeatSnapper::snap(durations, {10, 10, 10}, 1.0, everySecond, 0.5),
        BeatSnapper::snap(durations, {10, 10, 10},
                          std::vector<ClipTransition>(3, ClipTransition::make(TransitionKind::dissolve, 1)),
                          everySecond, 0.5));
    EXPECT_EQ(BeatSnapper::snap(durations, {10, 10, 10}, 0.0, everySecond, 0.5),
              snapCuts(durations, {10, 10, 10}, everySecond));
}

TEST(BeatSnapper, MontageSegmentsFollowTheSongsCutGrid) {
    Ride::Fields fields;
    Ride::Chapter chapter;
    chapter.url = "ride.mp4";
    chapter.duration = 20;
    fields.chapters.push_back(chapter);
    const auto ride = std::make_shared<const Ride>(std::move(fields));
    const std::vector<MontageSegment> segments = {
        MontageSegment(ride, 2, 5.8, {}, {}, ClipTransition::cut),
        MontageSegment(std::shared_ptr<const Photo>(), 4.1, {}, false, {}, ClipTransition::cut),
        MontageSegment(ride, 17.5, 20, {}, {}, ClipTransition::cut)};
    MusicBed music;
    music.duration = 60;
    music.analysis.bpm = 60;
    for (int second = 0; second < 60; ++second)
        music.analysis.beats.push_back(second + 0.5);

    MusicSettings settings;
    settings.offset = 0.4; // starts on the beat at 0.5 s: cuts fall on whole timeline seconds
    EXPECT_EQ(BeatSnapper::snap(segments, music, settings)[0].end, 5.8);
    settings.snap = BeatSnap::beat;
    const std::vector<MontageSegment> snapped = BeatSnapper::snap(segments, music, settings);
    ASSERT_EQ(snapped.size(), 3u);
    EXPECT_EQ(snapped[0].start, 2);
    EXPECT_NEAR(snapped[0].end, 6, 1e-9);
    EXPECT_NEAR(snapped[1].end, 4, 1e-9); // a photo runs from 0
    EXPECT_EQ(snapped[2].start, 17.5);
    EXPECT_NEAR(snapped[2].end, 19.5, 1e-9); // the ride ends at 20: the cut at 13 s is out of reach
}

} // namespace
} // namespace vexa
