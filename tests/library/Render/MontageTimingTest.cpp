/*
 * Checks the arithmetic that places montage entries on a timeline: where neighbours overlap, where
 * a cut falls and how lengths move onto whole frames. The timings are built from plain lists of
 * seconds, so no movie is needed, and the expected numbers can be worked out by hand. The last
 * test covers the step before that, the clamping of each segment's start and end to what its ride
 * or photo can supply.
 */
#include "Render/MontageTiming.h"

#include "Render/MontageSegment.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

ClipTransition dissolve(double seconds) {
    return {TransitionKind::dissolve, seconds};
}

TEST(MontageTiming, TransitionsOverlapTheirNeighboursUpToHalfLessAMargin) {
    // The second entry starts 1 s before the first ends, at 4 − 1 = 3, so the total is 4 + 6 − 1 =
    // 9. The cut is the middle of the overlap from 3 to 4, and that instant already belongs to the
    // later entry.
    const MontageTiming timing({4, 6}, {ClipTransition::cut, dissolve(1)});
    EXPECT_EQ(timing.overlaps, (std::vector<double>{0, 1}));
    EXPECT_EQ(timing.starts, (std::vector<double>{0, 3}));
    EXPECT_DOUBLE_EQ(timing.duration, 9);
    EXPECT_EQ(timing.cuts(), (std::vector<double>{3.5}));
    EXPECT_EQ(timing.index(3.4), 0u);
    EXPECT_EQ(timing.index(3.5), 1u);
    EXPECT_TRUE(timing.hasOverlaps());

    // Squeezed to 0.2 s of overlap, the transition keeps its own length.
    const MontageTiming squeezed({0.5, 10}, {ClipTransition::cut, dissolve(2)});
    // Half of the shorter neighbour less 0.05 s: 0.5 / 2 − 0.05 = 0.2.
    EXPECT_NEAR(squeezed.overlaps[1], 0.2, 1e-12);
    EXPECT_EQ(squeezed.transitions[1], dissolve(2));
    // Below 0.05 s the cut stays a plain cut.
    const MontageTiming plain({0.18, 10}, {ClipTransition::cut, dissolve(2)});
    // Here 0.18 / 2 − 0.05 leaves 0.04 s, so the transition itself is replaced and not just its
    // overlap.
    EXPECT_EQ(plain.overlaps[1], 0);
    EXPECT_TRUE(plain.transitions[1].isCut());
    EXPECT_FALSE(plain.hasOverlaps());
}

TEST(MontageTiming, OnFramesEndsEveryEntryOnTheNearestFrame) {
    // An infinite longest length puts no limit on rounding an entry up.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> durations;
        std::vector<ClipTransition> transitions;
        // Seconds each entry's source can supply. In the third case 1.03 s is 25.75 frames, which
        // would round to 26 but has to stay at 25.
        std::vector<double> longest;
        double frame;
        std::vector<double> ends; // of each entry, in frames
    } cases[] = {
        {{1.01, 0.98, 1.52}, {}, {inf, inf, inf}, 1.0 / 30, {30, 60, 105}},      // 30.3, 59.7, 105.3 frames
        {{1.01, 0.98, 1.52}, {}, {inf, inf, inf}, 1.0 / 25, {25, 50, 88}},       // 25.25, 49.75, 87.75
        {{1.03, 2}, {}, {1.03, inf}, 1.0 / 25, {25, 76}},                        // no frame beyond its source
        {{4, 6}, {ClipTransition::cut, dissolve(1)}, {inf, inf}, 0.3, {13, 30}}, // overlaps kept
        {{0.2, 0.2, 0.2}, {}, {inf, inf, inf}, 1.0, {1, 2, 3}},                  // each keeps a frame
    };
    // The running end is rounded, not each length, so rounding errors don't add up along the
    // montage.
    for (const Case& c : cases) {
        const MontageTiming timing(c.durations, c.transitions);
        const MontageTiming framed = timing.onFrames(c.frame, c.longest);
        ASSERT_EQ(framed.durations.size(), c.ends.size());
        EXPECT_EQ(framed.overlaps, timing.overlaps);
        for (size_t k = 0; k < c.ends.size(); ++k) {
            EXPECT_NEAR(framed.starts[k] + framed.durations[k], c.ends[k] * c.frame, 1e-9) << k;
            // An entry still starts its overlap before the previous end: in the fourth case 13 ×
            // 0.3 − 1 = 2.9 s.
            EXPECT_NEAR(framed.starts[k], k == 0 ? 0 : c.ends[k - 1] * c.frame - timing.overlaps[k], 1e-9)
                << k;
        }
        EXPECT_NEAR(framed.duration, c.ends.back() * c.frame, 1e-9);
    }
}

TEST(MontageTiming, MissingAndFirstTransitionsAreCuts) {
    // The only transition given belongs to the first entry, which has nothing before it to
    // overlap.
    const MontageTiming timing({3, 3, 3}, {dissolve(1)});
    EXPECT_EQ(timing.overlaps, (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(timing.starts, (std::vector<double>{0, 3, 6}));
    const MontageTiming nanLength({3, 3}, {ClipTransition::cut, dissolve(std::nan(""))});
    EXPECT_TRUE(nanLength.transitions[1].isCut());

    // With no entries index has no value to return, while a time past the end, as below, gives the
    // last entry.
    const MontageTiming empty({}, std::vector<ClipTransition>{});
    EXPECT_FALSE(empty.index(0));
    EXPECT_EQ(empty.duration, 0);
    EXPECT_TRUE(MontageTiming({5}, 1.0).cuts().empty());
    EXPECT_EQ(MontageTiming({5}, 1.0).index(100), 0u);
}

TEST(MontageTiming, CrossfadeIsBroughtIntoTheTransitionBounds) {
    struct Case {
        double crossfade;
        ClipTransition expected;
    } cases[] = {
        {0.1, dissolve(0.2)}, {5, dissolve(2.0)}, {0, ClipTransition::cut}, {-1, ClipTransition::cut}};
    for (const Case& c : cases) {
        // Entries of 10 s leave room for the longest transition, so only the bounds of 0.2 and 2 s
        // act here.
        const MontageTiming timing({10, 10}, c.crossfade);
        EXPECT_EQ(timing.transitions[1], c.expected) << c.crossfade;
    }
}

std::shared_ptr<const Ride> rideLasting(double seconds) {
    Ride::Fields fields;
    Ride::Chapter chapter;
    chapter.url = "ride.mp4";
    chapter.duration = seconds;
    fields.chapters.push_back(chapter);
    return std::make_shared<const Ride>(std::move(fields));
}

TEST(MontageSegment, RideAndPhotoEntriesAreClamped) {
    const auto ride = rideLasting(20);
    const MontageSegment beyond(ride, 25, 30, {}, {}, ClipTransition::cut);
    EXPECT_EQ(beyond.start, 20);
    EXPECT_EQ(beyond.duration(), 0);
    EXPECT_EQ(beyond.available(), 0);

    const MontageSegment nearEnd(ride, 18, 19, {}, {}, ClipTransition::cut);
    // Playing 5 s from 18 would end at 23, beyond the 20 s the ride lasts.
    const MontageSegment played = nearEnd.playing(5);
    EXPECT_EQ(played.start, 18);
    EXPECT_EQ(played.end, 20);
    EXPECT_EQ(played.ride(), ride.get());
    EXPECT_EQ(played.photo(), nullptr);

    // A photo has no length of its own, so only negative and NaN durations are brought to 0.
    const MontageSegment photo(std::shared_ptr<const Photo>(), -3, {}, true, {}, ClipTransition::cut);
    EXPECT_EQ(photo.end, 0);
    EXPECT_EQ(photo.available(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(MontageSegment(std::shared_ptr<const Photo>(), std::nan(""), {}, false, {}, {}).end, 0);
    const MontageSegment shown = photo.playing(4);
    EXPECT_EQ(shown.end, 4);
    EXPECT_TRUE(shown.slowZoom);
}

} // namespace
} // namespace vexa
