// The trim strip's viewport and geometry: windows, zoom, paging, tiles, ticks,
// drag zones and trim clamps.
#include "app/Preview/TrimGeometry.h"

#include "app/Preview/TrimViewport.h"

#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using namespace TrimGeometry;

TEST(TrimViewportTest, WindowOfANewViewportIsTheWholeRide) {
    TrimViewport viewport;
    // The window depends on the duration passed in. A zero or negative duration still gives a
    // window 0.1 s long, so its length is never zero.
    EXPECT_EQ(viewport.window(60), (ClosedRange{0, 60}));
    EXPECT_EQ(viewport.window(0), (ClosedRange{0, 0.1}));
    EXPECT_EQ(viewport.window(-5), (ClosedRange{0, 0.1}));
    viewport.setSpanValue(200); // not shorter than the ride: whole ride
    EXPECT_EQ(viewport.window(60), (ClosedRange{0, 60}));
}

TEST(TrimViewportTest, SetSpanKeepsTheAnchorAndTheLimits) {
    TrimViewport viewport;
    // The arguments are the span, the anchor time and the ride's duration. A span of 2 s is raised
    // to the minimum of 3, and 58.8 of 60 s is near enough to the whole ride to drop the zoom and
    // return the start to 0.
    viewport.setSpan(2, 30, 60);
    EXPECT_EQ(viewport.span(), 3);
    viewport.setSpan(58.8, 30, 60);
    EXPECT_EQ(viewport.span(), std::nullopt);
    EXPECT_EQ(viewport.start(), 0);

    // The anchor keeps its relative place: 30 is 30% into the window 0 to 100, so the new 20 s
    // window starts at 30 - 0.3 × 20 = 24.
    viewport.setSpan(20, 30, 100);
    EXPECT_EQ(viewport.window(100), (ClosedRange{24, 44}));

    // 99 is 95% into the window 80 to 100, so 40 s would start at 99 - 38 = 61 and end past the
    // ride. The start is pulled back to 60.
    TrimViewport end;
    end.setSpanValue(20);
    end.setStart(80);
    end.setSpan(40, 99, 100);
    EXPECT_DOUBLE_EQ(end.start(), 60);
}

TEST(TrimViewportTest, FitCentresTheClipInTwoThirds) {
    struct Case {
        ClosedRange clip;
        double duration;
        std::optional<double> span;
        double start;
    };
    // The span is one and a half clips but at least 10 s: 20 s gives 30, 4 s gives 10. The window
    // is centred on the clip, 52 - 5 = 47, then kept inside the ride, so the last case starts at
    // 90, not 93. When 10 s already covers the ride, the span stays empty.
    for (const Case& c :
         {Case{{50, 54}, 100, 10, 47}, Case{{40, 60}, 100, 30, 35}, Case{{2, 4}, 10, std::nullopt, 0},
          Case{{0, 4}, 100, 10, 0}, Case{{96, 100}, 100, 10, 90}}) {
        TrimViewport viewport;
        viewport.fit(c.clip, c.duration);
        EXPECT_EQ(viewport.span(), c.span) << c.clip.lower;
        EXPECT_DOUBLE_EQ(viewport.start(), c.start) << c.clip.lower;
    }
}

TEST(TrimViewportTest, RevealTurnsAPageOnlyWhenThePlayheadLeaves) {
    TrimViewport viewport;
    viewport.reveal(500, 100); // whole ride: nothing
    EXPECT_EQ(viewport.span(), std::nullopt);
    viewport.setSpanValue(20);
    viewport.setStart(10);
    viewport.reveal(20, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 10);
    viewport.reveal(30.1, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 28.1); // 2 s from the left edge
    // A lead of 2 s would start this window at 3. The expected 0 shows that a page turned
    // backwards keeps more of the ride before the playhead.
    viewport.reveal(5, 100);
    EXPECT_DOUBLE_EQ(viewport.start(), 0);
}

TEST(TrimViewportTest, ChangedOnlyWhenAValueChanges) {
    TrimViewport viewport;
    int changes = 0;
    QObject::connect(&viewport, &TrimViewport::changed, [&] { ++changes; });
    viewport.setSpan(std::nullopt, 0, 100);
    viewport.setStart(0);
    EXPECT_EQ(changes, 0);
    viewport.setSpan(20, 50, 100);
    // At least one, not exactly one: this zoom changes both the span and the start, and each may
    // signal.
    EXPECT_GE(changes, 1);
}

TEST(TrimGeometryTest, StripHeightTilesAndKeys) {
    // The strip gets the given height less 22 points, held between 56 and 180: 150 gives 128, 300
    // stops at 180 and 60 is raised to 56. No height, or true as the second argument, gives 56.
    EXPECT_DOUBLE_EQ(stripHeight(std::nullopt, false), 56);
    EXPECT_DOUBLE_EQ(stripHeight(150, false), 128);
    EXPECT_DOUBLE_EQ(stripHeight(300, false), 180);
    EXPECT_DOUBLE_EQ(stripHeight(60, false), 56);
    EXPECT_DOUBLE_EQ(stripHeight(300, true), 56);
    EXPECT_EQ(tileCount(400, 56), 5);
    EXPECT_EQ(tileCount(1, 56), 1);
    // Each tile shows the middle of its stretch: 10 s in five tiles is 2 s each, so the first time
    // is 1.
    EXPECT_EQ(tileTimes({0, 10}, 5), (std::vector<double>{1, 3, 5, 7, 9}));
    // The key holds the window's ends in half seconds, then the tile count.
    EXPECT_EQ(tileRequestKey({20, 40}, 5), "40-80-5");
}

TEST(TrimGeometryTest, TickSteps) {
    struct Case {
        double length, step;
    };
    // A window of 16 s takes eight steps of 2 s; slightly more moves on to 5 s. Ten hours still
    // uses the one-hour step, although that makes ten.
    for (const Case& c : {Case{16, 2}, Case{16.1, 5}, Case{3, 0.5}, Case{36000, 3600}}) {
        EXPECT_DOUBLE_EQ(tickStep(c.length), c.step) << c.length;
    }
    // Ticks fall on multiples of the step, not on offsets from the window's start, and one on the
    // window's end is kept.
    EXPECT_EQ(ticks({3, 16}), (std::vector<double>{4, 6, 8, 10, 12, 14, 16}));
}

TEST(TrimGeometryTest, DragZones) {
    struct Case {
        double x, xIn, xOut;
        DragMode mode;
    };
    // A mark can be grabbed from a little outside the clip: 18 points away still counts, 20
    // scrubs. When the marks are close together the nearer one wins, and a tie, 104 between 100
    // and 108, goes to Out.
    for (const Case& c : {Case{100, 100, 300, DragMode::start}, Case{85, 100, 300, DragMode::start},
                          Case{80, 100, 300, DragMode::scrub}, Case{200, 100, 300, DragMode::scrub},
                          Case{318, 100, 300, DragMode::end}, Case{104, 100, 108, DragMode::end},
                          Case{101, 100, 108, DragMode::start}}) {
        EXPECT_EQ(dragMode(c.x, c.xIn, c.xOut), c.mode) << c.x;
    }
}

TEST(TrimGeometryTest, TrimClampsKeepHalfASecondInsideTheRide) {
    // The mark being moved gives way and the other stays put: In stops half a second before Out,
    // and Out half a second after In.
    EXPECT_EQ(withIn({10, 20}, 25), (ClosedRange{19.5, 20}));
    EXPECT_EQ(withIn({10, 20}, -4), (ClosedRange{0, 20}));
    EXPECT_EQ(withOut({10, 20}, 120, 100), (ClosedRange{10, 100}));
    EXPECT_EQ(withOut({10, 20}, 2, 100), (ClosedRange{10, 10.5}));
    // Positions beyond the strip's 200 points give the window's ends; without the clamp they would
    // give 5 and 35.
    EXPECT_DOUBLE_EQ(timeAt(-50, {10, 30}, 200), 10);
    EXPECT_DOUBLE_EQ(timeAt(250, {10, 30}, 200), 30);
}

TEST(TrimGeometryTest, MarkersButtonsAndLabels) {
    // A marker is first cut to the window, then widened to at least 14 points. At the right edge
    // it shifts left to fit: 99.5 lies at 995, but 986 + 14 ends at 1000.
    EXPECT_EQ(usedMarkerPlace({10, 10.01}, {0, 100}, 1000), (MarkerPlace{100, 14}));
    EXPECT_EQ(usedMarkerPlace({-10, 20}, {0, 100}, 1000), (MarkerPlace{0, 200}));
    EXPECT_EQ(usedMarkerPlace({99.5, 120}, {0, 100}, 1000), (MarkerPlace{986, 14}));
    EXPECT_EQ(usedMarkerPlace({120, 130}, {0, 100}, 1000), std::nullopt);
    EXPECT_TRUE(addButtonFits(100, 200, 1000, 150));
    EXPECT_FALSE(addButtonFits(100, 133, 1000, 110));
    EXPECT_FALSE(addButtonFits(0, 30, 1000, 10));
    EXPECT_FALSE(addButtonFits(970, 1100, 1000, 980));
    // The same clip as in the first case, but without the last position there is no button.
    EXPECT_FALSE(addButtonFits(100, 200, 1000, std::nullopt));
    EXPECT_DOUBLE_EQ(lengthLabelX(0, 10, 1000), 0);
    // The label needs 56 points, so its left edge goes no further than 1000 - 56 = 944.
    EXPECT_DOUBLE_EQ(lengthLabelX(990, 1000, 1000), 944);
    // Ruler labels 40 wide on a 1000-point strip with 13-point grips either side.
    struct Label {
        double x, centre;
    };
    // Labels may reach over the grips but stop 2 points short of their outer edges: the lowest
    // centre is -13 + 2 + 20 = 9, and 991 mirrors it.
    for (const Label& l : {Label{0, 9}, Label{500, 500}, Label{1000, 991}, Label{-30, 9}})
        EXPECT_DOUBLE_EQ(rulerLabelCentre(l.x, 40, 1000), l.centre) << l.x;
    EXPECT_DOUBLE_EQ(rulerLabelCentre(0, 40, 1), 0.5); // narrower than a label: centred
    // Differences of 0.005 s at either end still count as the whole ride; 0.02 s does not.
    EXPECT_TRUE(isWholeRide({0.005, 99.995}, 100));
    EXPECT_FALSE(isWholeRide({0.02, 100}, 100));
    // Y grows downwards: zero speed lies 8 points above the bottom, and a speed equal to the
    // maximum 12 below the top.
    EXPECT_DOUBLE_EQ(speedY(0, 0.5, 100), 92);
    EXPECT_DOUBLE_EQ(speedY(20, 20, 100), 12);
}

} // namespace
} // namespace vexa::app
