/*
 * Checks how widgets are turned into rectangles inside an area. Each slot holds a stack: corner
 * stacks grow away from their edge with a gap between widgets, middle stacks centre on the side,
 * and centre slots sit between the corners. The stacks also depend on one another and on an
 * optional logo, so a widget may be pushed along, moved into a column beside its stack, or
 * narrowed. Most cases use scale 1 and a gap of 12, which lets the expected numbers be added up by
 * hand.
 */
#include "Widgets/OverlayLayout.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using Arrangement = std::map<WidgetSlot, std::vector<WidgetKind>>;
const image::Rect hd{0, 0, 1920, 1080};

// Returns the first rectangle of the kind, which matters for stacks that repeat one. A missing
// kind is recorded as a failure and gives an empty rectangle, so the test runs on to its end.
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
    // The second tile starts at 88 + 12 = 100. The speedometer is 290 square, so it starts at 1920
    // - 290 = 1630 and 1080 - 290 = 790. The empty slot adds nothing.
    EXPECT_EQ(placed[0].second, (image::Rect{0, 0, 290, 88}));
    EXPECT_EQ(placed[1].second, (image::Rect{0, 100, 290, 88}));
    EXPECT_EQ(placed[2].second, (image::Rect{1630, 790, 290, 290}));
    // The near edges round down and the far edges up, so the result covers the input: x runs from
    // 10.4 to 110.6 and becomes 10 to 111, a width of 101.
    EXPECT_EQ(OverlayLayout::integral({10.4, 20.6, 100.2, 50.1}), (image::Rect{10, 20, 101, 51}));
}

TEST(OverlayLayout, StacksMakeWayForTheLogo) {
    const Arrangement arrangement = {{WidgetSlot::topRight, {WidgetKind::map}},
                                     {WidgetSlot::topLeft, {WidgetKind::power}},
                                     {WidgetSlot::bottomRight, {WidgetKind::timer}}};
    const image::Rect logo{1700, 20, 200, 100};
    const auto placed = OverlayLayout::place(arrangement, 1, hd, 12, logo);
    // The logo ends at 20 + 100 = 120, and the gap brings the map to 132. The stacks in the other
    // corners keep their places.
    EXPECT_EQ(rectOf(placed, WidgetKind::map).y, 132);
    EXPECT_EQ(rectOf(placed, WidgetKind::power).y, 0);
    EXPECT_EQ(rectOf(placed, WidgetKind::timer).maxY(), 1080);
    const auto middle = OverlayLayout::place(arrangement, 1, hd, 12, image::Rect{1700, 500, 200, 100});
    EXPECT_EQ(rectOf(middle, WidgetKind::map).y, 0) << "a logo in the middle third changes nothing";
    // The logo's centre is at y 535, beyond the top third, which ends at 360.
    const auto tall = OverlayLayout::place(arrangement, 1, hd, 12, image::Rect{1700, 0, 200, 1070});
    EXPECT_EQ(rectOf(tall, WidgetKind::map).y, 0) << "its centre is not in the top third";
    // In an area 300 high the top third ends at 100 and the logo's centre is at 47.5, so the map
    // moves to 95 + 12 = 107, although it is too tall to fit below.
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
    // Ten tiles take 10 × 88 + 9 × 12 = 988 pixels and so reach far past the middle of the side.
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
    // The widget is 600 wide and fits between the corner stacks: (1920 - 600) / 2 = 660.
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, hd, 12, std::nullopt), WidgetKind::elevation),
              (image::Rect{660, 0, 600, 112}));
    const image::Rect narrow{0, 0, 800, 1080};
    // Centred in 800 it would span 100 to 700 and cover both corner tiles, so it moves below them,
    // to 88 + 12 = 100.
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, narrow, 12, std::nullopt), WidgetKind::elevation),
              (image::Rect{100, 100, 600, 112}));
    const image::Rect tiny{0, 0, 590, 1080};
    // An area narrower than the widget limits its width to that of the area.
    EXPECT_EQ(rectOf(OverlayLayout::place(wide, 1, tiny, 12, std::nullopt), WidgetKind::elevation).width,
              590);
    const Arrangement speedo = {{WidgetSlot::topLeft, {WidgetKind::power}},
                                {WidgetSlot::topRight, {WidgetKind::timer}},
                                {WidgetSlot::topCenter, {WidgetKind::speedometer}}};
    // (800 - 290) / 2 = 255, which still overlaps the left tile ending at 290, so this one moves
    // down too.
    EXPECT_EQ(rectOf(OverlayLayout::place(speedo, 1, narrow, 12, std::nullopt), WidgetKind::speedometer),
              (image::Rect{255, 100, 290, 290}));
}

// A stack too long for its side goes on in a column beside it, and a widget
// that meets the stack below moves beside it, so no widget covers another or
// leaves the area: the widget area of a 1920 × 1080 frame.
TEST(OverlayLayout, LongCornerStacksWrapIntoAColumnBeside) {
    const image::Rect area{40, 40, 1840, 1000};
    const std::vector<WidgetKind> sevenTiles = {
        WidgetKind::power,  WidgetKind::heartRate, WidgetKind::cadence,    WidgetKind::lean,
        WidgetKind::gForce, WidgetKind::gradient,  WidgetKind::temperature};
    // Ten tiles take 988 of the 1000 pixels and an eleventh would need 1088. The last two are of
    // another kind so that the first one to wrap can be looked up.
    std::vector<WidgetKind> tenAndTwo(10, WidgetKind::power);
    tenAndTwo.insert(tenAndTwo.end(), 2, WidgetKind::cadence);
    // A column beside a left stack starts at 40 + 290 + 12 = 342. On the right the stack's own
    // width counts: beside the 320 wide map a tile starts at 1880 - 320 - 12 - 290 = 1258. The map
    // beside a stack 290 wide starts at 1880 - 290 - 12 - 320, which is 1258 as well.
    const struct {
        const char* name;
        Arrangement arrangement;
        WidgetKind moved;      // the first widget in the column beside
        image::Rect movedRect; // where it lands
    } cases[] = {
        {"seven tiles over the speedometer",
         {{WidgetSlot::topLeft, sevenTiles}, {WidgetSlot::bottomLeft, {WidgetKind::speedometer}}},
         WidgetKind::temperature,
         {342, 40, 290, 88}},
        {"over the speedometer and the gear",
         {{WidgetSlot::topLeft, sevenTiles},
          {WidgetSlot::bottomLeft, {WidgetKind::speedometer, WidgetKind::gear}}},
         WidgetKind::gradient,
         {342, 40, 290, 88}},
        {"on the right, under the map",
         {{WidgetSlot::topRight, {WidgetKind::map, WidgetKind::power, WidgetKind::cadence}},
          {WidgetSlot::bottomRight,
           {WidgetKind::tachometer, WidgetKind::averageSpeed, WidgetKind::odometer, WidgetKind::timer}}},
         WidgetKind::power,
         {1258, 40, 290, 88}},
        {"the map over a tall stack below it",
         {{WidgetSlot::topRight, {WidgetKind::map}},
          {WidgetSlot::bottomRight,
           {WidgetKind::gear, WidgetKind::tachometer, WidgetKind::averageSpeed, WidgetKind::odometer,
            WidgetKind::timer}}},
         WidgetKind::map,
         {1258, 40, 320, 320}},
        {"longer than the area", {{WidgetSlot::topLeft, tenAndTwo}}, WidgetKind::cadence, {342, 40, 290, 88}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto placed = OverlayLayout::place(c.arrangement, 1, area, 12, std::nullopt);
        for (std::size_t i = 0; i < placed.size(); ++i) {
            const image::Rect& r = placed[i].second;
            EXPECT_TRUE(r.minX() >= area.minX() && r.maxX() <= area.maxX() && r.minY() >= area.minY() &&
                        r.maxY() <= area.maxY())
                << "widget " << i << " leaves the area";
            // Comparing with the earlier widgets only is enough to cover each pair once.
            for (std::size_t j = 0; j < i; ++j) {
                const image::Rect& o = placed[j].second;
                // The comparisons are strict, so widgets that merely touch do not count as
                // overlapping.
                EXPECT_FALSE(r.minX() < o.maxX() && o.minX() < r.maxX() && r.minY() < o.maxY() &&
                             o.minY() < r.maxY())
                    << "widgets " << j << " and " << i << " overlap";
            }
        }
        EXPECT_EQ(rectOf(placed, c.moved), c.movedRect);
    }
}

} // namespace
} // namespace vexa
