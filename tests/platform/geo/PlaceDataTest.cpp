#include "platform/geo/PlaceData.h"

#include <gtest/gtest.h>

namespace vexa::geo {
namespace {

PlaceData twoPlaces() {
    return {.countries = {"CH", "IT"},
            .regions = {"Bern", "Lombardy"},
            .names = "MeiringenBormio",
            .places = {{.lat = 46.72709f,
                        .lon = 8.1872f,
                        .population = 4652,
                        .nameOffset = 0,
                        .nameLength = 9,
                        .country = 0,
                        .region = 0,
                        .seat = false},
                       {.lat = 46.46717f,
                        .lon = 10.37008f,
                        .population = 3894,
                        .nameOffset = 9,
                        .nameLength = 6,
                        .country = 1,
                        .region = Place::noRegion,
                        .seat = true}}};
}

// A map of the whole globe in one zone: every top-level cell a leaf.
ZoneMapData oneZone() {
    const std::string leaf = "ZZ"; // the last code: the last zone
    std::string tree;
    for (int i = 0; i < 48 * 24; ++i)
        tree += leaf;
    return {.zones = {{.name = "Etc/UTC", .countries = {}}}, .tree = tree};
}

TEST(PlaceData, RoundTrips) {
    const PlaceData data = twoPlaces();
    const PlaceData read = parsePlaceData(encodePlaceData(data));
    for (std::size_t i = 0; i < data.places.size(); ++i) {
        EXPECT_NEAR(read.places[i].lat, data.places[i].lat, 1e-5);
        EXPECT_NEAR(read.places[i].lon, data.places[i].lon, 1e-5);
    }
    EXPECT_EQ(read.name(read.places[1]), "Bormio");
    EXPECT_EQ(parseZoneMap(encodeZoneMap(oneZone())), oneZone());
    EXPECT_EQ(zoneIndexAt(oneZone(), 47, 8), 0u);
}

TEST(PlaceData, EveryCutOfAFileIsAClearError) {
    for (const std::string& file : {encodePlaceData(twoPlaces()), encodeZoneMap(oneZone())})
        for (std::size_t size = 0; size < file.size(); ++size) {
            SCOPED_TRACE(size);
            const std::string_view cut(file.data(), size);
            EXPECT_THROW(file[2] == 'P' ? (void)parsePlaceData(cut) : (void)parseZoneMap(cut),
                         PlaceDataError);
        }
}

TEST(PlaceData, HostileFieldsAreRefused) {
    auto broken = [](auto change) {
        PlaceData data = twoPlaces();
        change(data);
        return encodePlaceData(data);
    };
    const std::string files[] = {
        broken([](PlaceData& d) { d.places[0].nameLength = 200; }),
        broken([](PlaceData& d) { d.places[0].nameOffset = 0xFFFFFFF0; }),
        broken([](PlaceData& d) { d.places[1].country = 2; }),
        broken([](PlaceData& d) { d.places[1].region = 7; }),
        broken([](PlaceData& d) { d.places[1].lat = 95; }),
        broken([](PlaceData& d) { d.countries[1] = "it"; }),
        encodePlaceData(twoPlaces()) + "x",
    };
    for (const std::string& file : files)
        EXPECT_THROW(parsePlaceData(file), PlaceDataError);

    // A count far beyond the bytes that follow is refused before anything is sized by it.
    std::string huge = encodePlaceData(twoPlaces());
    huge.replace(8, 4, std::string("\xFF\xFF\xFF\x7F", 4));
    EXPECT_THROW(parsePlaceData(huge), PlaceDataError);

    ZoneMapData map = oneZone();
    map.tree[100] = '!';
    EXPECT_THROW(parseZoneMap(encodeZoneMap(map)), PlaceDataError);
    map = oneZone();
    map.tree.resize(100);
    EXPECT_THROW(parseZoneMap(encodeZoneMap(map)), PlaceDataError);
    EXPECT_THROW(MappedDataFile("/nonexistent/places.bin", maxPlaceDataBytes), PlaceDataError);
    EXPECT_THROW(MappedDataFile("/proc/self", maxPlaceDataBytes), PlaceDataError);
    EXPECT_THROW(MappedDataFile("/proc/self/exe", 1000), PlaceDataError);
}

TEST(PlaceData, ADamagedTreeGivesNoZone) {
    ZoneMapData map = oneZone();
    map.zones.resize(2, map.zones[0]);
    map.tree.replace(0, 2, "##"); // an inner node whose children lie beyond the tree
    EXPECT_FALSE(zoneIndexAt(map, 89, -179));
    EXPECT_TRUE(zoneIndexAt(map, 0, 0));
    EXPECT_FALSE(zoneIndexAt(map, NAN, 0));
}

} // namespace
} // namespace vexa::geo
