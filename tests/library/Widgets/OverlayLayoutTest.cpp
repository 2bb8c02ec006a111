#include "Widgets/OverlayLayout.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using Arrangement = std::map<WidgetSlot, std::vector<WidgetKind>>;
const image::Rect hd{0, 0, 1920, 1080};

image::Rect rectOf(const std::vector<std::pair<WidgetKind, image::Rect>>& placed, WidgetKind kind) {
    for (const auto& [k, r] : placed)
        if (k == kind) return r;
    ADD_FAILURE() << "not placed";
    return {};
}

TEST(OverlayLayout, CornersStackAlongTheirEdges) {
    EXPECT_TRUE(OverlayLayout::place({}, 1, hd, 12, std::nullopt).empty());
    const auto placed =
        OverlayLayout::place({{WidgetSlot::topLeft, {WidgetKind::power, WidgetKind::heartRate}},
                              {WidgetSlot::bottomRight, {WidgetKind::speedometer}},
                              {WidgetSlot::topCenter, {}}},
                             1, hd, 12, std::nullopt);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].second, (image::Rect{0, 0, 290, 88}));
    EXPECT_EQ(placed[1].second, (image::Rect{0, 100, 290, 88}));
    EXPECT_EQ(placed[2].second, (image::Rect{1630, 790, 290, 290}));
    EXPECT_EQ(OverlayLayout::integral({10.4, 20.6, 100.2, 50.1}), (image::Rect{10, 20, 101, 51}));
}

TEST(OverlayLayout, StacksMakeWayForTheLogo) {
    const Arrangement arrangement = {{WidgetSlot::topRight, {WidgetKind::map}},
                                     {WidgetSlot::topLeft, {WidgetKind::power}},
                                     {WidgetSlot::bottomRight, {WidgetKind::timer}}};
    const image::Rect logo{1700, 20, 200, 100};
    const auto placed = OverlayLayout::place(arrangement, 1, hd, 12, logo);
    EXPECT_EQ(rectOf(placed, WidgetKind::map).y, 132);
    EXPECT_EQ(rectOf(placed, WidgetKind::power).y, 0);
    EXPECT_EQ(rectOf(placed, WidgetKind::timer).maxY(), 1080);
    const auto middle = OverlayLayout::place(arrangement, 1, hd, 12, image::Rect{1700, 500, 200, 100});
    EXPECT_EQ(rectOf(middle, WidgetKind::map).y, 0) << "a logo in the middle third changes nothing";
    const auto tall = OverlayLayout::place(arrangement, 1, hd, 12, image::Rect{1700, 0, 200, 1070});
    EXPECT_EQ(rectOf(tall, WidgetKind::map).y, 0) << "its centre is not in the top third";
    const auto deep =
        OverlayLayout::place(arrangement, 1, {0, 0, 1920, 300}, 12, image::Rect{1700, 0, 200, 95});
    EXPECT_EQ(rectOf(deep, WidgetKind::map).y, 107) << "runs out of a shortened area of height 0";
}

TEST(OverlayLayout, MiddleStacksCentreBetweenCorners) {
    const auto alone = OverlayLayout::place(
        {{WidgetSlot::middleLeft, {WidgetKind::power, WidgetKind::cadence, WidgetKind::heartRate}}}, 1, hd,
        12, std::nullopt);
    // Total 3 × 88 + 2 × 12 = 288, centred on 540.
    EXPECT_EQ(alone[0].second.y, 396);
    std::vector<WidgetKind> tallStack(10, WidgetKind::power);
    const auto pushed =
        OverlayLayout::place({{WidgetSlot::topLeft, tallStack}, {WidgetSlot::middleLeft, {WidgetKind::lean}}},
                             1, hd, 12, std::nullopt);
    EXPECT_EQ(pushed.back().second.maxY(), 1080) << "ends at the area's bottom when centring would overrun";
}

TEST(OverlayLayout, CentreSlotsFitOrMovePastCorners) {
    const Arrangement wide = {{WidgetSlot::topLeft, {WidgetKind::power}},
                              {WidgetSlot::topRight, {WidgetKind::timer}},
                              {WidgetSlot::topCenter, {WidgetKind::elevation}}};
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, hd, 12, std::nullopt), WidgetKind::elevation),
              (image::Rect{660, 0, 600, 112}));
    const image::Rect narrow{0, 0, 800, 1080};
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, narrow, 12, std::nullopt), WidgetKind::elevation),
              (image::Rect{100, 100, 600, 112}));
    const image::Rect tiny{0, 0, 590, 1080};
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, tiny, 12, std::nullopt), WidgetKind::elevation).width,
              590);
    const Arrangement speedo = {{WidgetSlot::topLeft, {WidgetKind::power}},
                                {WidgetSlot::topRight, {WidgetKind::timer}},
                                {WidgetSlot::topCenter, {WidgetKind::speedometer}}};
    EXPECT_EQ(rectOf(OverlayLayout::place(speedo, 1, narrow, 12, std::nullopt), WidgetKind::speedometer),
              (image::Rect{255, 100, 290, 290}));
}

} // namespace
} // namespace vexa
