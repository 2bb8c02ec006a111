/*
 * Checks how a framing's offsets and zoom choose the part of a source that fills a frame, and how
 * drags and zooms change them. Offsets run from -1 to 1 across the spare source pixels and zoom
 * from 1 to 4.
 */
#include "Render/FramingRef.h"
#include "Render/FramingSet.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using image::Rect;
using image::Size;

TEST(Framing, VisibleRectFillsTheFrameAndFollowsOffsetsAndZoom) {
    const Size landscape{1920, 1080};
    const struct {
        // A 1080 × 1920 frame shows 1080 × 1080 / 1920 = 607.5 source pixels across. Centred, the
        // window starts at half the spare width, (1920 - 607.5) / 2 = 656.25. A frame without
        // width shows the whole source.
        Framing framing;
        Size frame;
        Rect expected;
    } cases[] = {
        {Framing::centered(), {1280, 720}, {0, 0, 1920, 1080}},
        {Framing::centered(), {1080, 1920}, {656.25, 0, 607.5, 1080}},
        {{-1, 0, 1}, {1080, 1920}, {0, 0, 607.5, 1080}},
        {{1, 0, 1}, {1080, 1920}, {1312.5, 0, 607.5, 1080}},
        {{-7, 0, 1}, {1080, 1920}, {0, 0, 607.5, 1080}},  // beyond -1 acts as -1
        {{0, 0, 0.5}, {1920, 1080}, {0, 0, 1920, 1080}},  // zoom below 1 acts as 1
        {{0, 0, 10}, {1920, 1080}, {720, 405, 480, 270}}, // zoom above 4 acts as 4
        {{0, 1, 2}, {1920, 1080}, {480, 540, 960, 540}},
        {Framing::centered(), {0, 1080}, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.framing.visibleRect(landscape, c.frame), c.expected)
            << c.framing.x << " " << c.framing.zoom;
}

TEST(Framing, DraggingMovesTheWindowAgainstTheFingerAndIgnoresBadSizes) {
    const Size source{1920, 1080}, portrait{1080, 1920};
    // 607.5 of 1920 source pixels show across 1080 frame units.
    const Framing moved = Framing::centered().dragged({100, 40}, source, portrait);
    // Frame units per source pixel: a drag of 100 is 56.25 source pixels, and against half the
    // spare width, 656.25, that moves x by about -0.086.
    const double k = 1080 / 607.5;
    EXPECT_NEAR(moved.x, -(100 / k) * 2 / (1920 - 607.5), 1e-12);
    EXPECT_EQ(moved.y, 0); // no spare height
    EXPECT_EQ(Framing::centered().dragged({-1e6, 0}, source, portrait).x, 1);

    const Framing start{0.3, -0.2, 2};
    for (const Size bad : {Size{0, 1080}, Size{-5, 5}, Size{NAN, 5}, Size{INFINITY, 5}}) {
        EXPECT_EQ(start.dragged({10, 10}, bad, portrait), start);
        EXPECT_EQ(start.dragged({10, 10}, source, bad), start);
    }
    EXPECT_EQ(start.dragged({NAN, 10}, source, portrait), start);
    EXPECT_EQ(start.zoomed(9), (Framing{0.3, -0.2, 4}));
    // A zoom that is not a number falls back to 1, and the offsets stay.
    EXPECT_EQ(start.zoomed(NAN), (Framing{0.3, -0.2, 1}));
}

TEST(FramingRef, UpdatesInPlace) {
    FramingRef box({0.5, 0, 1});
    box.update([](Framing& f) { f.zoom = 2; });
    EXPECT_EQ(box.value(), (Framing{0.5, 0, 2}));
}

} // namespace
} // namespace vexa
