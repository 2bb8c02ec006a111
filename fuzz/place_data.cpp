// The gazetteer's place and time-zone files: only PlaceDataError may escape,
// and whatever reads back answers every position with its own names and zones.
#include "platform/geo/Gazetteer.h"
#include "support/FuzzContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa::geo;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const double positions[][2] = {{0, 0}, {46.5, 10.4}, {-90, -180}, {90, 180}, {-33.9, 151.2}};
    vexa::fuzz::expectOnly<PlaceDataError>([&] {
        const ZoneMapData map = parseZoneMap(input);
        for (const auto& [lat, lon] : positions)
            if (const auto zone = zoneIndexAt(map, lat, lon))
                vexa::fuzz::check(*zone < map.zones.size(), "a zone of the map");
    });
    vexa::fuzz::expectOnly<PlaceDataError>([&] {
        const Gazetteer gazetteer(parsePlaceData(input), ZoneMapData());
        for (const auto& [lat, lon] : positions)
            if (const auto answer = gazetteer.answer(lat, lon); answer && answer->town)
                vexa::fuzz::check(answer->town->metres <= townReachMetres(0xFFFFFFFF, true), "a town within reach");
    });
    return 0;
}
