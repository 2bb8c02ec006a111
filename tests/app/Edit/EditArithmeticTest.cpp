// The Edit workspace's arithmetic, without widgets: preview size, panel height,
// transport stepping and zoom, clip marks, lane heights.
#include "app/Edit/ClipMarks.h"
#include "app/Edit/DataLaneLayout.h"
#include "app/Edit/PanelHeight.h"
#include "app/Preview/PreviewSize.h"
#include "app/Preview/Transport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using K = DataLaneKind;

// Feeds plain numbers to the functions behind the Edit workspace and compares the results with
// values worked out by hand, mostly through tables of cases. The lane heights checked near the end
// are part of the panel heights checked near the start: a panel with lanes is as high as its fixed
// parts plus its lanes. The transport and clip mark functions get the playhead and the ride's
// duration as arguments, so no state carries over from one case to the next.
TEST(PreviewSizeTest, LongerSideAtMost1280WithEvenSides) {
    struct Case {
        int64_t w, h;
        int rw, rh;
    };
    // 1080x1350 shrinks by 1280 / 1350 to 1024x1280. A picture that is small enough is not
    // enlarged, but an odd side still goes up to an even one, 563 to 564. An empty size stays
    // empty.
    for (const Case& c :
         {Case{1920, 1080, 1280, 720}, Case{3840, 2160, 1280, 720}, Case{1080, 1920, 720, 1280},
          Case{1080, 1350, 1024, 1280}, Case{1080, 1080, 1080, 1080}, Case{1280, 720, 1280, 720},
          Case{1000, 563, 1000, 564}, Case{0, 0, 0, 0}}) {
        EXPECT_EQ(previewRenderSize(c.w, c.h), QSize(c.rw, c.rh)) << c.w << "x" << c.h;
    }
}

TEST(PreviewSizeTest, UnknownPresetFallsBackToTheDefault) {
    EXPECT_EQ(previewPreset("no-such-preset").id, "youtube-1080p");
    EXPECT_EQ(previewPreset(ExportPreset::all().back().id).id, ExportPreset::all().back().id);
}

TEST(PanelHeightTest, AutomaticMinimumAndClamp) {
    PanelHeight none;
    EXPECT_DOUBLE_EQ(none.automatic(), 194);
    EXPECT_DOUBLE_EQ(none.minimum(), 194);

    // The automatic height is 90 + 26 + 84 plus the lanes' natural 34 + 3 + 20, together 257. The
    // minimum puts the least shown lane height, 39, in place of that 57.
    PanelHeight two{90, {K::lean, K::scene}};
    EXPECT_DOUBLE_EQ(two.automatic(), 257);
    EXPECT_DOUBLE_EQ(two.minimum(), 239);

    PanelHeight saved{90, {}, 1000};
    // A saved height is cut to leave 160 of the 600 outside the panel, and 220 while cropping.
    EXPECT_DOUBLE_EQ(saved.height(600), 440);
    saved.cropping = true;
    EXPECT_DOUBLE_EQ(saved.height(600), 380);
    EXPECT_DOUBLE_EQ(none.height(300), 194); // never below its minimum
    // Dragging up by 50 from 257 saves 307.
    EXPECT_DOUBLE_EQ(two.clamp(two.height(1000) - (-50), 1000), 307);
}

// Every lane shown in a 1280×760 window: the preview keeps 45 % and the lanes scroll.
TEST(PanelHeightTest, ManyLanesLeaveThePreviewItsShareAndScroll) {
    const std::vector<K> all(allDataLaneKinds.begin(), allDataLaneKinds.end());
    const PanelHeight every{90, all};
    EXPECT_DOUBLE_EQ(every.minimum(), 90 + 26 + 47 + 84);
    // The automatic height would not fit, so it is held to 55 %, here 363. Of 300 that share is
    // only 165, less than the minimum of 247, and the minimum wins.
    EXPECT_DOUBLE_EQ(every.height(660), 660 * 0.55);
    EXPECT_GT(every.automatic(), 660);
    EXPECT_DOUBLE_EQ(every.height(300), every.minimum()); // never below the least shown lanes
}

TEST(TransportTest, StepsLandOnFrameBoundariesInsideTheRide) {
    struct Case {
        double playhead;
        int n;
        double fps, duration, expected;
    };
    // The playhead is rounded to its nearest frame before the step is added: 0.51 frames counts as
    // frame 1, so one step on is frame 2, and 1.4 frames less one step is frame 0. Rates of 0 and
    // 1 are replaced by 30, and the result stays between 0 and the duration.
    for (const Case& c : {Case{0, -1, 30, 10, 0}, Case{10, 1, 30, 10, 10}, Case{0, 1, 0, 10, 1.0 / 30},
                          Case{0, 1, 1, 10, 1.0 / 30}, Case{0.51 / 30, 1, 30, 10, 2.0 / 30},
                          Case{0.5 / 30, 1, 30, 10, 2.0 / 30}, Case{1.4 / 30, -1, 30, 10, 0}}) {
        EXPECT_NEAR(Transport::stepTarget(c.playhead, c.n, c.fps, c.duration), c.expected, 1e-12)
            << c.playhead << " " << c.n;
    }
    EXPECT_DOUBLE_EQ(Transport::nudgeTarget(9.5, 1, 10), 10);
    EXPECT_DOUBLE_EQ(Transport::nudgeTarget(0.5, -1, 10), 0);
    // Playing starts over when the playhead is almost at the end: 0.05 s before it counts, 0.15 s
    // does not.
    EXPECT_TRUE(Transport::restartsFromZero(9.95, 10));
    EXPECT_FALSE(Transport::restartsFromZero(9.85, 10));
}

TEST(TransportTest, ReadoutCountsFramesWithinTheSecond) {
    EXPECT_EQ(Transport::frameIndex(2.5, 30), 75);
    EXPECT_EQ(Transport::frameInSecond(2.5, 30), 15);
    EXPECT_EQ(Transport::frameInSecond(2.5, 0), 15); // no rate known: 30 fps
    // 0.99 × 29.97 is 29.67, which rounds to 30; the frame is the nearest one, not the last one
    // begun.
    EXPECT_EQ(Transport::frameInSecond(0.99, 29.97), 30);
}

// At 29.97 and 59.94 fps, k / fps on a 600 timescale often falls just before frame
// k; the seek time must still lie inside frame k, never in k − 1.
TEST(TransportTest, ExactSeekTimeLiesInsideTheNamedFrame) {
    for (int64_t rate : {30000, 60000}) {
        // One frame's length as an exact fraction, so that floorDiv names the frame without
        // rounding of its own. Frame 1 at 30000 / 1001 starts at 0.03337 s, while the nearest
        // 600th, 20 / 600, is 0.03333 s and still in frame 0.
        const media::MediaTime frame{1001, static_cast<int32_t>(rate)};
        for (int64_t k = 0; k < 2000; ++k) {
            const double t = static_cast<double>(k) * 1001 / static_cast<double>(rate);
            const media::MediaTime seek = Transport::exactSeekTime(t);
            EXPECT_EQ(seek.floorDiv(frame), k) << "frame " << k << " at " << rate;
        }
    }
    // A negative or NaN time gives 1/1200 s, half a tick of the 600 timescale past zero and still
    // inside frame 0.
    EXPECT_EQ(Transport::exactSeekTime(-1), media::MediaTime(1, 1200));
    EXPECT_EQ(Transport::exactSeekTime(NAN), media::MediaTime(1, 1200));
}

TEST(TransportTest, ZoomSliderIsLogarithmicBetweenTheRideAndThreeSeconds) {
    // No span means the whole ride is shown, which is the slider's 0; a 3 s span is its 1.
    EXPECT_DOUBLE_EQ(Transport::zoomSliderValue(std::nullopt, 100), 0);
    EXPECT_DOUBLE_EQ(Transport::zoomSliderValue(3, 100), 1);
    EXPECT_DOUBLE_EQ(Transport::zoomSliderValue(10, 3), 0);
    EXPECT_FALSE(Transport::sliderZooms(3)); // a short ride ignores the slider
    EXPECT_EQ(Transport::zoomSliderSpan(0.001, 100), std::nullopt);
    EXPECT_NEAR(*Transport::zoomSliderSpan(1, 100), 3, 1e-9);
    // Halfway along a logarithmic scale lies the geometric mean: √(300 × 3) = 30.
    EXPECT_NEAR(*Transport::zoomSliderSpan(0.5, 300), 30, 1e-9);
    // One step changes the span by a factor of 1.6, from 160 to 100 and back.
    EXPECT_DOUBLE_EQ(Transport::zoomedInSpan(std::nullopt, 160), 100);
    EXPECT_DOUBLE_EQ(Transport::zoomedOutSpan(100, 160), 160);
    // A span within a hundredth or so of 3 s counts as fully zoomed in, so rounding cannot leave
    // the button enabled.
    EXPECT_FALSE(Transport::canZoomIn(3.01, 100));
    EXPECT_TRUE(Transport::canZoomIn(3.02, 100));
    EXPECT_FALSE(Transport::canZoomIn(std::nullopt, 3));
}

// Marks set from the bar keep 1 s between them and stay inside the ride.
TEST(ClipMarksTest, InAndOutAreClampedToTheRide) {
    struct Case {
        double playhead, other, duration, expected;
    };
    // The in mark goes no later than 1 s before the out mark, 30 − 1 = 29, and then no lower than
    // 0. With the out mark at 0.5 the limit would be −0.5, so 0 wins over the 1 s gap.
    for (const Case& c :
         {Case{40, 30, 100, 29}, Case{10, 30, 100, 10}, Case{0.2, 0.5, 100, 0}, Case{5, 0.5, 0.8, 0}}) {
        EXPECT_DOUBLE_EQ(ClipMarks::inAt(c.playhead, c.other, c.duration), c.expected) << c.playhead;
    }
    // The out mark goes no earlier than 1 s after the in mark, then no later than the ride's end:
    // 99.4 + 1 is cut to 100, which leaves only 0.6 s.
    for (const Case& c :
         {Case{5, 10, 100, 11}, Case{50, 10, 100, 50}, Case{99.5, 99.4, 100, 100}, Case{0, -2, 100, 0}}) {
        EXPECT_DOUBLE_EQ(ClipMarks::outAt(c.playhead, c.other, c.duration), c.expected) << c.playhead;
    }
    // A clip shorter than half a second is extended at its end.
    EXPECT_EQ(ClipMarks::clip(10, 10.2), (ClosedRange{10, 10.5}));
}

TEST(ClipMarksTest, MatchingUseWithinFiveHundredths) {
    const std::vector<ClosedRange> uses{{1, 5}, {10, 20}, {10.02, 19.97}};
    // The second and third uses both lie within 0.05 at each end; the second is returned.
    EXPECT_EQ(ClipMarks::matchingUse(uses, 10.01, 19.99), 1u);
    // 10.08 is 0.06 past the nearest start, so a good match at the end alone is not enough.
    EXPECT_EQ(ClipMarks::matchingUse(uses, 10.08, 20), std::nullopt);
    EXPECT_EQ(ClipMarks::matchingUse({}, 0, 1), std::nullopt);
}

TEST(DataLaneLayoutTest, NaturalAndMinimumHeights) {
    EXPECT_DOUBLE_EQ(DataLaneLayout::height({}), 0);
    // 34 + 20 + 20 with a gap of 3 between neighbours.
    EXPECT_DOUBLE_EQ(DataLaneLayout::height({K::lean, K::scene, K::gear}), 80);
    EXPECT_DOUBLE_EQ(DataLaneLayout::minimumHeight({K::lean, K::scene, K::gear}), 56);
    EXPECT_DOUBLE_EQ(DataLaneLayout::leastShownHeight({K::lean, K::scene}), 39);
    EXPECT_DOUBLE_EQ(DataLaneLayout::leastShownHeight({K::lean, K::scene, K::gear}), 47);
}

// Title and value run from 5 to 80, the summary from 300 to 395, on a 14-point line.
TEST(DataLaneLayoutTest, ThePlayheadStopsShortOfTheLaneTexts) {
    // The line keeps more than 3 points from a text: at 83 it still starts below the title, which
    // ends at 80, and at 84 it runs from the top. The 16 is the 14-point line plus 2.
    for (const auto& [x, top] : std::vector<std::pair<double, double>>{
             {2, 16}, {40, 16}, {83, 16}, {84, 0}, {200, 0}, {296, 0}, {297, 16}, {395, 16}}) {
        EXPECT_EQ(DataLaneLayout::playheadTop(x, {5, 80}, {300, 395}, 14), top) << x;
    }
    EXPECT_EQ(DataLaneLayout::playheadTop(300, {5, 80}, {395, 395}, 14), 0); // no summary
}

TEST(DataLaneLayoutTest, LaneHeightsStretchAndCapTheScene) {
    struct Case {
        std::vector<K> kinds;
        std::optional<double> total;
        std::vector<double> heights;
    };
    // Gaps come off the total first. Of 50, 47 are left and shared 34 to 20, giving 29.6 and 17.4,
    // cut to whole points. Of 200, 197 are left; the scene stops at 30 and lean takes the other
    // 167. A scene on its own has no such cap, and a total that is too small still gives each lane
    // its minimum.
    for (const Case& c : {Case{{K::lean, K::gear}, std::nullopt, {34, 20}},
                          Case{{K::lean, K::gear}, 50, {29, 17}}, Case{{K::lean, K::scene}, 200, {167, 30}},
                          Case{{K::scene}, 100, {100}}, Case{{K::lean, K::power}, 10, {22, 22}}}) {
        EXPECT_EQ(DataLaneLayout::laneHeights(c.kinds, c.total), c.heights);
    }
}

TEST(DataLaneLayoutTest, EmptyLaneMessagesAndCameraNeeds) {
    // The flag changes the lean lane's message from a final one to a waiting one; the power and
    // gear lanes have messages of their own even when it is set.
    EXPECT_EQ(DataLaneLayout::emptyMessage(K::power, true), "No activity data lined up");
    EXPECT_EQ(DataLaneLayout::emptyMessage(K::gear, true),
              "Engine sound not analyzed (right-click the ride)");
    EXPECT_EQ(DataLaneLayout::emptyMessage(K::lean, true), "Reading…");
    EXPECT_EQ(DataLaneLayout::emptyMessage(K::lean, false), "Not in this file");
    EXPECT_FALSE(DataLaneLayout::needsCameraData({K::power, K::heartRate, K::temperature}));
    // One lane that needs camera data is enough.
    EXPECT_TRUE(DataLaneLayout::needsCameraData({K::power, K::audio}));
    EXPECT_TRUE(DataLaneLayout::needsCameraData({K::rpm}));
}

} // namespace
} // namespace vexa::app
