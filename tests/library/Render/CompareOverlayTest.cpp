/*
 * Checks where a comparison's widgets are placed and how the two lanes share their scale. Each
 * test asks the Comparison fixture for a renderer with chosen widgets, a layout and a frame size,
 * then reads the rectangles from it. Widgets belonging to one rider are listed under that rider's
 * lane, while the gap and the map are listed once as global items. No pixels are drawn or
 * compared.
 */
#include "Render/CompareOverlay.h"

#include "Render/CompositionOperations.h"
#include "Widgets/WidgetPainter.h"
#include "support/EastboundRide.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using image::Rect;

// Two rides that differ in the second argument share one map, so composition time equals source
// time in both lanes.
struct Comparison {
    std::shared_ptr<const Ride> a = test::eastboundRide(60, 10);
    std::shared_ptr<const Ride> b = test::eastboundRide(60, 30);
    TimeMap map = TimeMap::linear(0, 60);
    RideAlignment alignment;

    std::shared_ptr<const OverlayRenderer> overlay(std::set<WidgetKind> widgets, CompareLayout layout,
                                                   image::Size size) {
        OverlayConfig config;
        config.widgets = std::move(widgets);
        CompositionFactory::CompareOverlayInput input;
        // The input takes plain pointers to the rides, the map and the alignment, so the tests
        // keep the Comparison alive for as long as they use the renderer.
        input.a = a.get();
        input.b = b.get();
        input.mapA = &map;
        input.mapB = &map;
        input.lanes = CompositionFactory::compareLanes(size, layout);
        input.layout = layout;
        input.names = {"Ana", "Bo"};
        input.alignment = &alignment;
        return CompositionFactory::compareOverlay(input, config, size, {});
    }
};

TEST(CompareOverlay, SideBySideKeepsEachRiderToItsOuterEdgeOnOneSpeedScale) {
    Comparison comparison;
    const auto renderer =
        comparison.overlay({WidgetKind::speedometer, WidgetKind::timer, WidgetKind::odometer},
                           CompareLayout::sideBySide, {1920, 1080});
    // The margin is 25 on the outer sides: the speedometer ends at 849 + 206 = 1055, which is 1080
    // - 25. The odometer starts 8 below the timer, at 25 + 63 + 8 = 96.
    const PlacedItems a{{WidgetKind::speedometer, Rect{25, 849, 206, 206}},
                        {WidgetKind::timer, Rect{25, 25, 206, 63}},
                        {WidgetKind::odometer, Rect{25, 96, 206, 63}}};
    EXPECT_EQ(renderer->lanes()[0].items, a);
    const PlacedItems& b = renderer->lanes()[1].items;
    ASSERT_EQ(b.size(), 3u);
    // Lane B mirrors lane A against the right edge: 1920 - 25 - 206 = 1689. Its rectangles are in
    // frame coordinates, not relative to the lane.
    EXPECT_EQ(b[0], (std::pair{WidgetKind::speedometer, Rect{1689, 849, 206, 206}}));
    EXPECT_EQ(b[1], (std::pair{WidgetKind::timer, Rect{1689, 25, 206, 63}}));
    EXPECT_EQ(b[2].second.y, 96);
    // B's far higher top speed sets both scales.
    EXPECT_EQ(renderer->lanes()[0].gaugeMax, renderer->lanes()[1].gaugeMax);
    const double bMax = CompositionFactory::gaugeMax({}, *comparison.b->series(), comparison.map);
    // This makes sure the rides really need different scales; if they did not, the shared value
    // would prove nothing.
    EXPECT_GT(bMax, CompositionFactory::gaugeMax({}, *comparison.a->series(), comparison.map));
    EXPECT_EQ(renderer->lanes()[0].gaugeMax, bMax);
    EXPECT_TRUE(renderer->globalItems().empty());
}

TEST(CompareOverlay, GapAndMapSitOnTheDivider) {
    Comparison comparison;
    const auto side =
        comparison.overlay({WidgetKind::gap, WidgetKind::map}, CompareLayout::sideBySide, {1920, 1080});
    // Both are centred on the seam at 960: 853 + 214 / 2 and 846 + 228 / 2. The map's bottom edge,
    // 828 + 227 = 1055, keeps the same margin of 25.
    const PlacedItems global{{WidgetKind::gap, Rect{853, 25, 214, 69}},
                             {WidgetKind::map, Rect{846, 828, 228, 227}}};
    EXPECT_EQ(side->globalItems(), global);
    EXPECT_NE(side->sharedMap(), nullptr);
    EXPECT_TRUE(side->lanes()[0].items.empty());

    const auto stacked =
        comparison.overlay({WidgetKind::gap, WidgetKind::map}, CompareLayout::stacked, {1080, 1920});
    ASSERT_EQ(stacked->globalItems().size(), 2u);
    // With stacked lanes the seam is the line y = 960, so each rectangle must begin above it and
    // end below it.
    for (const auto& [kind, rect] : stacked->globalItems()) {
        EXPECT_LT(rect.minY(), 960) << int(kind);
        EXPECT_GT(rect.maxY(), 960) << int(kind);
    }
    // The gap has to reach into the left half and the map into the right half of the 1080-wide
    // frame.
    EXPECT_LT(stacked->globalItems()[0].second.minX(), 540);
    EXPECT_GT(stacked->globalItems()[1].second.maxX(), 540);
}

TEST(CompareOverlay, StackedLaneBGrowsUpFromTheBottom) {
    Comparison comparison;
    const auto renderer =
        comparison.overlay({WidgetKind::timer, WidgetKind::odometer}, CompareLayout::stacked, {1080, 1920});
    const PlacedItems& b = renderer->lanes()[1].items;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].first, WidgetKind::timer);
    // In lane B the first widget sits lowest and the next goes above it, so the timer is below the
    // odometer. Lane A, checked last, runs from the top down in the same list order.
    EXPECT_GT(b[0].second.minY(), b[1].second.maxY());
    EXPECT_GT(b[0].second.maxY(), 1800);
    const PlacedItems& a = renderer->lanes()[0].items;
    EXPECT_LT(a[0].second.minY(), a[1].second.minY());
}

TEST(CompareOverlay, KindsAComparisonDoesNotShowAreLeftOut) {
    Comparison comparison;
    const auto renderer = comparison.overlay({WidgetKind::power, WidgetKind::lean, WidgetKind::trace},
                                             CompareLayout::sideBySide, {1920, 1080});
    // These kinds are dropped without an error, and they must not turn up among the global items
    // either.
    EXPECT_TRUE(renderer->lanes()[0].items.empty());
    EXPECT_TRUE(renderer->lanes()[1].items.empty());
    EXPECT_TRUE(renderer->globalItems().empty());
}

TEST(CompareOverlay, TheLabelIsAsWideAsTheRiderNameWithTheRideName) {
    Comparison comparison;
    const auto renderer = comparison.overlay({WidgetKind::label}, CompareLayout::sideBySide, {1920, 1080});
    // A lane has half the frame's area, and lengths shrink with its square root, about 0.707, so
    // 54 becomes about 38.2.
    const double u = std::sqrt(0.5);
    const image::Size size = WidgetPainter::labelSize(54 * u, "Ana", std::string("ride"));
    const Rect label = renderer->lanes()[0].items.at(0).second;
    // The tolerance of just over one pixel leaves room for rounding the rectangle to whole pixels.
    EXPECT_NEAR(label.width, size.width, 1.01);
    EXPECT_TRUE(renderer->lanes()[0].label);
}

} // namespace
} // namespace vexa
