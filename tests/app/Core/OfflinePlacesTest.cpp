/*
 * Asks OfflinePlaces for the place and time zone at fixed coordinates and compares them with a
 * table.
 */
#include "app/Core/OfflinePlaces.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// A part left empty is an expectation too: the place must have no such name.
struct PlaceStart {
    const char* what;
    RideFacts::Coordinate position;
    PlaceName place;
    std::optional<std::string> zone;
};

// A post's place and zone as a map names them, from the gazetteer built with
// the application.
const PlaceStart placeStarts[] = {
    {"a mountain pass", {46.5286, 10.4531}, {{}, "Bormio", "Lombardy", "Italy"}, "Europe/Rome"},
    {"a desert trail far from towns", {38.35, -109.88}, {{}, {}, {}, "United States"}, "America/Denver"},
    {"a border start near Villach",
     {46.44, 13.72},
     {{}, "Rateče", "Municipality of Kranjska Gora", "Slovenia"},
     "Europe/Ljubljana"},
    {"a ride at sea", {54, -30}, {}, "Etc/GMT+2"},
    {"a city centre", {40.015, -105.27}, {{}, "Boulder", "Colorado", "United States"}, "America/Denver"},
};

TEST(OfflinePlaces, NamesTheTownRegionCountryAndZoneWithoutTheNetwork) {
    for (const PlaceStart& start : placeStarts) {
        SCOPED_TRACE(start.what);
        const auto answer = OfflinePlaces().answer(start.position);
        // Even at sea there is an answer, with a zone and no names. Zones of the Etc area have
        // their sign reversed: at 30 degrees west, 30 / 15 = 2 hours behind UTC is written GMT+2.
        ASSERT_TRUE(answer);
        EXPECT_EQ(placeName(*answer), start.place);
        EXPECT_EQ(answer->timeZone, start.zone);
    }
    // A latitude that isn't a number gives no answer at all.
    EXPECT_FALSE(OfflinePlaces().answer({NAN, 0}));
}

} // namespace
