#include "platform/geo/Gazetteer.h"

#include "platform/format/DateTimeFormat.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vexa::geo {

namespace {

constexpr int cellRows = 180;
constexpr int cellColumns = 360;
constexpr double maxReachMetres = 60'000;
// A bigger town this much farther than the nearest still names the place.
constexpr double biggerTownSlack = 1.25;

int cellRow(double lat) {
    return std::clamp(static_cast<int>(std::floor(lat + 90)), 0, cellRows - 1);
}
int cellColumn(double lon) {
    return std::clamp(static_cast<int>(std::floor(lon + 180)), 0, cellColumns - 1);
}

bool inCountries(const std::vector<std::string>& countries, const std::string& code) {
    return std::find(countries.begin(), countries.end(), code) != countries.end();
}

std::filesystem::path builtFile(const char* name) {
    // Installed beside the program, else where this build made it.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = program.parent_path().parent_path() / "share" / "vexa-editor" / name;
        if (std::filesystem::exists(installed, error)) return installed;
    }
    return std::filesystem::path(VEXA_BUILT_PLACE_DATA) / name;
}

} // namespace

double townReachMetres(std::uint32_t population, bool seat) {
    const double reach = std::clamp(3'000 * std::pow(std::max<std::uint32_t>(population, 500) / 500.0, 0.9),
                                    3'000.0, maxReachMetres);
    return seat ? std::max(reach, 20'000.0) : reach;
}

Gazetteer::Gazetteer(PlaceData places, ZoneMapData zones)
    : places_(std::move(places)), zones_(std::move(zones)) {
    auto cell = [](const Place& place) { return cellRow(place.lat) * cellColumns + cellColumn(place.lon); };
    std::stable_sort(places_.places.begin(), places_.places.end(),
                     [&](const Place& a, const Place& b) { return cell(a) < cell(b); });
    cellStart_.assign(cellRows * cellColumns + 1, 0);
    for (const Place& place : places_.places)
        ++cellStart_[cell(place) + 1];
    for (std::size_t i = 1; i < cellStart_.size(); ++i)
        cellStart_[i] += cellStart_[i - 1];
}

std::optional<GazetteerAnswer> Gazetteer::answer(double lat, double lon) const {
    if (!(std::abs(lat) <= 90 && std::abs(lon) <= 180)) return std::nullopt;
    GazetteerAnswer answer;
    const std::vector<std::string>* countries = nullptr;
    if (const auto zone = zoneIndexAt(zones_, lat, lon)) {
        answer.timeZone = zones_.zones[*zone].name;
        countries = &zones_.zones[*zone].countries;
        if (!countries->empty()) answer.countryCode = countries->front();
    }
    // At sea, or in a zone no town of the data lies in, any country's town may name the place.
    auto eligible = [&](const Place& place) {
        return !countries || countries->empty() || inCountries(*countries, places_.countries[place.country]);
    };

    struct Candidate {
        const Place* place;
        double metres;
    };
    std::vector<Candidate> candidates;
    const double latSpan = maxReachMetres / metresPerDegree;
    for (int row = cellRow(lat - latSpan); row <= cellRow(lat + latSpan); ++row) {
        const double widest = std::max(std::abs(row - 90.0), std::abs(row - 89.0));
        const double lonSpan = maxReachMetres / (metresPerDegree * std::cos(radians(std::min(widest, 89.0))));
        const int first = static_cast<int>(std::floor(lon + 180 - lonSpan));
        const int last = static_cast<int>(std::floor(lon + 180 + lonSpan));
        const int columns = std::min(last - first + 1, cellColumns);
        for (int i = 0; i < columns; ++i) {
            const int column = ((first + i) % cellColumns + cellColumns) % cellColumns;
            const std::size_t cell = static_cast<std::size_t>(row * cellColumns + column);
            for (std::uint32_t at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
                const Place& place = places_.places[at];
                if (std::abs(place.lat - lat) > latSpan || !eligible(place)) continue;
                const double metres = distance(lat, lon, place.lat, place.lon);
                if (metres <= townReachMetres(place.population, place.seat))
                    candidates.push_back({&place, metres});
            }
        }
    }
    if (candidates.empty()) return answer;
    const double nearest = std::min_element(candidates.begin(), candidates.end(), [](auto& a, auto& b) {
                               return a.metres < b.metres;
                           })->metres;
    const Candidate* best = nullptr;
    for (const Candidate& each : candidates)
        if (each.metres <= nearest * biggerTownSlack &&
            (!best ||
             std::tie(each.place->population, best->metres) > std::tie(best->place->population, each.metres)))
            best = &each;
    const Place& town = *best->place;
    answer.town = GazetteerTown{std::string(places_.name(town)),
                                town.region == Place::noRegion ? std::string() : places_.regions[town.region],
                                places_.countries[town.country], best->metres};
    answer.countryCode = answer.town->countryCode;
    return answer;
}

const ZoneMapData& builtZoneMap() {
    static const ZoneMapData map = parseZoneMap(readDataFile(builtFile("zones.bin"), maxZoneMapBytes));
    return map;
}

const Gazetteer& builtGazetteer() {
    static const Gazetteer gazetteer(parsePlaceData(readDataFile(builtFile("places.bin"), maxPlaceDataBytes)),
                                     builtZoneMap());
    return gazetteer;
}

std::optional<std::string> systemZone(const std::string& zone) {
    if (format::isKnownTimeZone(zone)) return zone;
    // Zones split off after 2022, with the clock they have kept since.
    static constexpr std::pair<std::string_view, std::string_view> older[] = {
        {"America/Ciudad_Juarez", "America/Denver"},
        {"America/Coyhaique", "America/Punta_Arenas"},
    };
    for (const auto& [newer, kept] : older)
        if (zone == newer && format::isKnownTimeZone(std::string(kept))) return std::string(kept);
    return std::nullopt;
}

std::optional<std::string> timeZoneAt(double lat, double lon) {
    try {
        const ZoneMapData& map = builtZoneMap();
        if (const auto zone = zoneIndexAt(map, lat, lon)) return systemZone(map.zones[*zone].name);
    } catch (const PlaceDataError&) {
    }
    return std::nullopt;
}

} // namespace vexa::geo
