// Which items of a list reach into a view: rows of one height, a grid, varied widths.
#include "app/Style/ItemsInView.h"

#include <gtest/gtest.h>
#include <vector>

namespace vexa::app {
namespace {

TEST(ItemsInViewTest, TheItemsReachingAViewAreThoseItTouches) {
    // Rows 20 tall, 4 apart: row i spans [24 i, 24 i + 20).
    const auto rowTop = [](size_t i) { return static_cast<int>(i) * 24; };
    const auto rowBottom = [&](size_t i) { return rowTop(i) + 20; };
    // Two columns: item i on line i / 2.
    const auto gridTop = [](size_t i) { return static_cast<int>(i / 2) * 24; };
    const auto gridBottom = [&](size_t i) { return gridTop(i) + 20; };
    // Widths 10, 30, 5, 50 laid end to end from 0.
    const std::vector<int> edges = {0, 10, 40, 45, 95};
    const auto left = [&](size_t i) { return edges[i]; };
    const auto right = [&](size_t i) { return edges[i + 1]; };
    struct Case {
        const char* what;
        IndexRange rows, grid, strip;
        int from, to;
    };
    const Case cases[] = {
        {"from the start", {0, 2}, {0, 4}, {0, 3}, 0, 44},
        {"past a row's end, into the gap after it", {1, 3}, {2, 6}, {1, 4}, 20, 60},
        {"ends on an item's start", {1, 2}, {2, 4}, {1, 2}, 24, 40},
        {"an item's last pixel", {1, 2}, {2, 4}, {2, 3}, 43, 44},
        {"only the gap between two rows", {2, 2}, {4, 4}, {2, 4}, 44, 48},
        {"nothing between", {0, 0}, {0, 0}, {0, 0}, 0, 0},
        {"a view turned backwards", {2, 2}, {4, 4}, {3, 3}, 60, 20},
        {"before the first", {0, 1}, {0, 2}, {0, 1}, -100, 1},
        {"past the last", {10, 10}, {20, 20}, {4, 4}, 500, 900},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemsReaching(10, c.from, c.to, rowTop, rowBottom), c.rows) << c.what;
        EXPECT_EQ(itemsReaching(20, c.from, c.to, gridTop, gridBottom), c.grid) << c.what;
        EXPECT_EQ(itemsReaching(4, c.from, c.to, left, right), c.strip) << c.what;
    }
    EXPECT_EQ(itemsReaching(0, 0, 100, rowTop, rowBottom), IndexRange{}) << "no items";
}

} // namespace
} // namespace vexa::app
