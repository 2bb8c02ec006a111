// Items wrapped into lines: where each goes, and which line it starts.
#include "app/Style/WrappedPlaces.h"

#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(WrappedPlacesTest, ALineTakesWhatFitsWhole) {
    struct Case {
        std::vector<int> widths;
        int available;
        std::vector<WrappedPlace> places;
    };
    const Case cases[] = {
        {{40, 60, 30}, 100, {{0, 40, 0}, {0, 60, 1}, {68, 30, 1}}}, // 40 + 8 + 60 is past 100
        {{40, 52}, 100, {{0, 40, 0}, {48, 52, 0}}},                 // ends exactly at the edge
        {{40, 53}, 100, {{0, 40, 0}, {0, 53, 1}}},
        {{250, 30}, 100, {{0, 100, 0}, {0, 30, 1}}}, // wider than the line: narrowed, alone
        {{30, 30}, 0, {{0, 1, 0}, {0, 1, 1}}},       // no room: a pixel each, a line each
        {{}, 100, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappedPlaces(c.widths, c.available, 8), c.places) << c.available;
}

} // namespace
} // namespace vexa::app
