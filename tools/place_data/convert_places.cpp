// Converts GeoNames' places of 500 people and more (cities500.txt), their
// first-level region names (admin1.json) and tz-lookup's time-zone map (tz.js)
// into the two files the gazetteer reads.
//   convert_places cities500.txt admin1.json tz.js places.bin zones.bin
#include "platform/geo/PlaceData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace {

using namespace vexa::geo;

std::string fileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("Couldn't read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at tabs and keeps empty fields, so that a field's index is its column: "a\t\tb" gives
// "a", "" and "b". The parts are views into `line` and last only as long as its text does.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find('\t', start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Neighbourhoods of a town, and places that are gone or historical, name no ride's place.
bool namesAPlace(std::string_view code) {
    return code != "PPLX" && code != "PPLH" && code != "PPLQ" && code != "PPLW" && code != "PPLCH";
}

// A name cut to at most 255 bytes, at a character's start.
std::string_view shortened(std::string_view name) {
    if (name.size() <= 255) return name;
    // The limit lets a length fit the one byte of nameLength. In UTF-8 a byte of the form 10xxxxxx
    // continues a character, so the cut steps back over these. A two-byte letter at bytes 254 and
    // 255 is dropped whole, leaving 254 bytes.
    std::size_t end = 255;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    // The flush is checked as well, since a full disk may show only when the buffered bytes go
    // out.
    if (!(out << bytes) || !out.flush()) throw std::runtime_error("Couldn't write " + path.string());
}

struct ZoneTree {
    std::vector<std::string> zones;
    std::string tree;
};

// tz.js holds the packed tree as `var X="..."` and the zone names as `T=[...]`.
ZoneTree zoneTree(const std::string& script) {
    ZoneTree tree;
    const std::size_t treeStart = script.find("var X=\"");
    // The 7 skips `var X="`, so the search finds the closing quote. When a start is missing, the
    // searches that build on it do no harm, because the check below throws before their results
    // are used.
    const std::size_t treeEnd = script.find('"', treeStart + 7);
    const std::size_t listStart = script.find("T=[");
    const std::size_t listEnd = script.find(']', listStart);
    if (treeStart == std::string::npos || treeEnd == std::string::npos || listStart == std::string::npos ||
        listEnd == std::string::npos)
        throw std::runtime_error("tz.js isn't laid out as expected");
    tree.tree = script.substr(treeStart + 7, treeEnd - treeStart - 7);
    // Skips "T=" but keeps both brackets, which leaves a JSON array: from `T=["A"]` it takes
    // `["A"]`.
    for (const auto& zone : nlohmann::json::parse(script.substr(listStart + 2, listEnd - listStart - 1)))
        tree.zones.push_back(zone.get<std::string>());
    return tree;
}

// Takes the five paths in the order of the usage line. Regions are read before places, because a
// place stores its region as an index into that list.
int convert(char** paths) {
    std::map<std::string, std::uint16_t> regionIndex;
    PlaceData data;
    for (const auto& region : nlohmann::json::parse(fileText(paths[1]))) {
        // The list's size before the push is the new entry's index, so the emplace has to come
        // first. Countries are numbered the same way below.
        regionIndex.emplace(region.at("code").get<std::string>(),
                            static_cast<std::uint16_t>(data.regions.size()));
        data.regions.push_back(std::string(shortened(region.at("name").get<std::string>())));
    }

    std::map<std::string, std::uint8_t> countryIndex;
    std::map<std::string, std::map<std::string, int>> zoneCountries; // zone -> country -> places
    std::ifstream cities(paths[0]);
    if (!cities) throw std::runtime_error(std::string("Couldn't read ") + paths[0]);
    for (std::string line; std::getline(cities, line);) {
        const auto f = fields(line);
        if (f.size() < 19) throw std::runtime_error("A line of cities500.txt has too few fields: " + line);
        if (!namesAPlace(f[7])) continue;
        const std::string country(f[8]);
        // Skipped before the counting, so a place without a two-letter country has no effect on
        // the zones either.
        if (country.size() != 2) continue;
        if (!countryIndex.contains(country)) {
            countryIndex.emplace(country, static_cast<std::uint8_t>(data.countries.size()));
            data.countries.push_back(country);
        }
        ++zoneCountries[std::string(f[17])][country];
        const std::string_view name = shortened(f[1]);
        // Region codes join country and region with a dot, as in "US.CA". A place whose code isn't
        // in the list is kept, with noRegion.
        const auto region = regionIndex.find(country + "." + std::string(f[10]));
        // nameOffset is the length of all names so far, so the name may be appended only after
        // this: following a first name of 4 bytes, the second starts at 4. The "0" before the
        // population turns an empty field into 0, where stoul would throw, and leaves other
        // numbers unchanged.
        data.places.push_back({.lat = std::stof(std::string(f[4])),
                               .lon = std::stof(std::string(f[5])),
                               .population = static_cast<std::uint32_t>(std::stoul("0" + std::string(f[14]))),
                               .nameOffset = static_cast<std::uint32_t>(data.names.size()),
                               .nameLength = static_cast<std::uint8_t>(name.size()),
                               .country = countryIndex.at(country),
                               .region = region == regionIndex.end() ? Place::noRegion : region->second,
                               .seat = f[7] == "PPLC" || f[7] == "PPLA" || f[7] == "PPLA2"});
        data.names.append(name);
    }

    // Brings the places of one cell together. The stable sort keeps the input's order within a
    // cell, so the same input gives the same file. Name offsets stay right, as the names
    // themselves don't move.
    std::stable_sort(data.places.begin(), data.places.end(), [](const Place& a, const Place& b) {
        return placeCell(a.lat, a.lon) < placeCell(b.lat, b.lon);
    });

    const ZoneTree tree = zoneTree(fileText(paths[2]));
    ZoneMapData map{.zones = {}, .tree = tree.tree};
    for (const std::string& zone : tree.zones) {
        MapZone entry{.name = zone, .countries = {}};
        // The countries with a share of the zone's places; strays of the data stay out.
        std::vector<std::pair<int, std::string>> counts;
        int total = 0;
        // A zone without places gets an empty map here, and so an entry with no countries.
        for (const auto& [country, places] : zoneCountries[zone]) {
            counts.emplace_back(places, country);
            total += places;
        }
        // Sorting through reverse iterators puts the country with the most places first.
        std::sort(counts.rbegin(), counts.rend());
        // Keeps countries with at least a twentieth of the zone's places: of 200 places, 10 are
        // enough (10 × 20 = 200) and 9 are not.
        for (const auto& [places, country] : counts)
            if (places * 20 >= total) entry.countries.push_back(country);
        map.zones.push_back(std::move(entry));
    }

    // Read back before writing, so a converter fault fails the build here.
    const std::string places = encodePlaceData(data);
    const std::string zones = encodeZoneMap(map);
    // Both results are checked before either is written, so a mismatch leaves existing output
    // files as they were.
    if (parsePlaceData(places) != data || parseZoneMap(zones) != map)
        throw std::runtime_error("The converted data doesn't read back");
    writeFile(paths[3], places);
    writeFile(paths[4], zones);
    std::cout << data.places.size() << " places, " << data.regions.size() << " regions, " << map.zones.size()
              << " time zones\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: convert_places cities500.txt admin1.json tz.js places.bin zones.bin\n";
        return 2;
    }
    try {
        // Skips the program's name, so paths[0] is the cities file. Failures end with 1 and wrong
        // usage with 2, and either stops a build that checks the exit status.
        return convert(argv + 1);
    } catch (const std::exception& error) {
        std::cerr << "convert_places: " << error.what() << "\n";
        return 1;
    }
}
