#include "platform/geo/Gazetteer.h"

#include "platform/format/DateTimeFormat.h"
#include "platform/geo/CountryName.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa::geo {
namespace {

struct RideStart {
    const char* what;
    double lat;
    double lon;
    const char* town; // "" for none near
    const char* region;
    const char* country;
    const char* zone;
};

// Where rideStarts start, named as a map would: the built gazetteer, all of it.
const RideStart rideStarts[] = {
    {"a mountain pass", 46.5286, 10.4531, "Bormio", "Lombardy", "IT", "Europe/Rome"},
    {"a mountain pass far from towns", 46.5614, 8.3375, "Meiringen", "Bern", "CH", "Europe/Zurich"},
    {"a desert trailhead", 38.5822, -109.5186, "Moab", "Utah", "US", "America/Denver"},
    {"a desert trail far from towns", 38.35, -109.88, "", "", "US", "America/Denver"},
    {"a gap on a state line", 35.4673, -83.9346, "Robbinsville", "North Carolina", "US", "America/New_York"},
    {"hills around a county town", 43.846, -103.5593, "Custer", "South Dakota", "US", "America/Denver"},
    {"a border start 21 km from Villach", 46.44, 13.72, "Rateče", "Municipality of Kranjska Gora", "SI",
     "Europe/Ljubljana"},
    {"the open Atlantic", 54, -30, "", "", "", "Etc/GMT+2"},
    {"the open Pacific", 0, -140, "", "", "", "Etc/GMT+9"},
    {"a city centre", 47.3717, 8.5423, "Zürich", "Zurich", "CH", "Europe/Zurich"},
    {"a town centre with a village nearer its point", 46.62, 13.85, "Villach", "Carinthia", "AT",
     "Europe/Vienna"},
    {"a suburb of a metropolis", 40.7357, -74.1724, "Newark", "New Jersey", "US", "America/New_York"},
};

TEST(Gazetteer, NamesTheTownRegionCountryAndZoneOfARidesStart) {
    for (const RideStart& ride : rideStarts) {
        SCOPED_TRACE(ride.what);
        const auto answer = builtGazetteer().answer(ride.lat, ride.lon);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->timeZone, ride.zone);
        EXPECT_EQ(answer->countryCode, ride.country);
        EXPECT_EQ(answer->town ? answer->town->name : "", ride.town);
        EXPECT_EQ(answer->town ? answer->town->region : "", ride.region);
        if (answer->town) {
            EXPECT_LE(answer->town->metres, townReachMetres(1'000'000, true));
        }
    }
}

TEST(Gazetteer, AForeignTownIsNeverNamedWhereTheZoneTellsTheCountry) {
    // Villach (AT) is nearer this Slovenian start than any Slovenian town.
    for (double lat = 46.42; lat <= 46.47; lat += 0.01) {
        const auto answer = builtGazetteer().answer(lat, 13.72);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->countryCode, "SI");
        if (answer->town) {
            EXPECT_NE(answer->town->name, "Villach");
        }
    }
}

TEST(Gazetteer, AVillageReachesAFewKilometresATownTens) {
    EXPECT_EQ(townReachMetres(0, false), 3'000);
    EXPECT_EQ(townReachMetres(500, false), 3'000);
    EXPECT_GT(townReachMetres(5'000, false), 20'000);
    EXPECT_EQ(townReachMetres(5'000'000, false), 60'000);
    EXPECT_EQ(townReachMetres(600, true), 20'000);
}

TEST(Gazetteer, NoAnswerOutsideTheGlobe) {
    for (const auto& [lat, lon] : {std::pair{NAN, 8.5}, {91.0, 8.5}, {45.0, -181.0}, {INFINITY, 0.0}})
        EXPECT_FALSE(builtGazetteer().answer(lat, lon));
    EXPECT_FALSE(timeZoneAt(NAN, 0));
    EXPECT_EQ(timeZoneAt(40.015, -105.27), "America/Denver");
}

TEST(Gazetteer, EveryZoneOfTheMapIsOneThisSystemFormatsIn) {
    for (const MapZone& zone : builtZoneMap().zones) {
        const auto known = systemZone(zone.name);
        ASSERT_TRUE(known) << zone.name;
        EXPECT_TRUE(format::isKnownTimeZone(*known)) << zone.name;
    }
    EXPECT_FALSE(systemZone("Not/AZone"));
}

TEST(CountryName, FollowsTheLocale) {
    EXPECT_EQ(countryName("CH", "en_US"), "Switzerland");
    EXPECT_EQ(countryName("CH", "de_CH"), "Schweiz");
    EXPECT_EQ(countryName("", "en_US"), "");
}

} // namespace
} // namespace vexa::geo
