#include "platform/geo/Gazetteer.h"

#include "platform/format/DateTimeFormat.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace vexa::geo {

namespace {

constexpr double maxReachMetres = 60'000;
// A bigger town this much farther than the nearest still names the place.
constexpr double biggerTownSlack = 1.25;

// The built-up core of a town, about a kilometre for 10,000 people and
// growing with the square root of its people, at most 8 km: a metropolis
// must not swallow the towns around it.
double townCoreMetres(std::uint32_t population) {
    return std::min(1'000 * std::sqrt(population / 10'000.0), 8'000.0);
}

int cellRow(double lat) {
    return static_cast<int>(placeCell(lat, 0) / placeCellColumns);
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
    std::vector<Place>& all = places_.places;
    cellStart_.assign(placeCellRows * placeCellColumns + 1, 0);
    for (const Place& place : all)
        ++cellStart_[placeCell(place.lat, place.lon) + 1];
    for (std::size_t i = 1; i < cellStart_.size(); ++i)
        cellStart_[i] += cellStart_[i - 1];
    // The built file is in cell order already; anything else gets a counting sort.
    if (!std::is_sorted(all.begin(), all.end(), [](const Place& a, const Place& b) {
            return placeCell(a.lat, a.lon) < placeCell(b.lat, b.lon);
        })) {
        std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
        std::vector<Place> sorted(all.size());
        for (const Place& place : all)
            sorted[next[placeCell(place.lat, place.lon)]++] = place;
        all = std::move(sorted);
    }
    reach_.reserve(all.size());
    for (const Place& place : all)
        reach_.push_back(static_cast<float>(townReachMetres(place.population, place.seat)));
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
        const int columns = std::min(last - first + 1, placeCellColumns);
        for (int i = 0; i < columns; ++i) {
            const int column = ((first + i) % placeCellColumns + placeCellColumns) % placeCellColumns;
            const std::size_t cell = static_cast<std::size_t>(row * placeCellColumns + column);
            for (std::uint32_t at = cellStart_[cell]; at < cellStart_[cell + 1]; ++at) {
                const Place& place = places_.places[at];
                // A degree of latitude is the same length everywhere: most places end here.
                if (std::abs(place.lat - lat) * metresPerDegree > reach_[at] || !eligible(place)) continue;
                const double metres = distance(lat, lon, place.lat, place.lon);
                if (metres <= reach_[at]) candidates.push_back({&place, metres});
            }
        }
    }
    if (candidates.empty()) return answer;
    // Within a town's built-up core, the nearest such town; else the nearest
    // in reach, or a bigger one not much farther.
    const Candidate* best = nullptr;
    for (const Candidate& each : candidates)
        if (each.metres <= townCoreMetres(each.place->population) && (!best || each.metres < best->metres))
            best = &each;
    if (!best) {
        const double nearest = std::min_element(candidates.begin(), candidates.end(), [](auto& a, auto& b) {
                                   return a.metres < b.metres;
                               })->metres;
        for (const Candidate& each : candidates)
            if (each.metres <= nearest * biggerTownSlack &&
                (!best || std::tie(each.place->population, best->metres) >
                              std::tie(best->place->population, each.metres)))
                best = &each;
    }
    const Place& town = *best->place;
    answer.town = GazetteerTown{std::string(places_.name(town)),
                                town.region == Place::noRegion ? std::string() : places_.regions[town.region],
                                places_.countries[town.country], best->metres};
    answer.countryCode = answer.town->countryCode;
    return answer;
}

const ZoneMapData& builtZoneMap() {
    static const ZoneMapData map =
        parseZoneMap(MappedDataFile(builtFile("zones.bin"), maxZoneMapBytes).bytes());
    return map;
}

const Gazetteer& builtGazetteer() {
    static const Gazetteer gazetteer(
        parsePlaceData(MappedDataFile(builtFile("places.bin"), maxPlaceDataBytes).bytes()), builtZoneMap());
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
