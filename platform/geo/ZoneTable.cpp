/*
 * Turns the text of a zone table into entries and picks a zone for a position and country. Parsing
 * cuts the text into lines and tab-separated fields and checks each field it uses, so one
 * malformed line throws and no partial list is returned. Reading from disk wraps the parser and
 * adds the file's name to its errors. The lookup works on the parsed entries alone and narrows
 * from a name already known, to the country, to the whole table.
 */
#include "platform/geo/ZoneTable.h"

#include "platform/format/AtomicFile.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace vexa::geo {

namespace {

constexpr size_t maxZoneName = 255;

[[noreturn]] void fail(size_t line, const std::string& what) {
    throw ZoneTableError("Zone table line " + std::to_string(line) + ": " + what);
}

// The parts are views into `text` and live only as long as it does. Neighbouring or trailing
// separators give empty parts, and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

bool isCountryCode(std::string_view code) {
    return code.size() == 2 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool isZoneName(std::string_view zone) {
    return !zone.empty() && zone.size() <= maxZoneName && zone.front() != '/' &&
           std::all_of(zone.begin(), zone.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '/' || c == '_' || c == '-' || c == '+';
           });
}

// One ISO 6709 angle: a sign, then DD(D)MM or DD(D)MMSS.
std::optional<double> angle(std::string_view text, size_t degreeDigits) {
    // The length alone tells the two forms apart: with two degree digits, 5 characters are DDMM
    // and 7 are DDMMSS.
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4) return std::nullopt;
    if (text[0] != '+' && text[0] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const size_t widths[3] = {degreeDigits, 2, 2};
    size_t at = 1;
    for (size_t part = 0; part < 3 && at < text.size(); ++part)
        for (size_t i = 0; i < widths[part]; ++i, ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            parts[part] = parts[part] * 10 + (text[at] - '0');
        }
    if (parts[1] >= 60 || parts[2] >= 60) return std::nullopt;
    const double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    // The sign goes on last so that it covers minutes and seconds too: "-0740023" is -(74 + 0/60 +
    // 23/3600), about -74.0064.
    return text[0] == '-' ? -value : value;
}

std::optional<std::pair<double, double>> position(std::string_view text) {
    // The search starts at 1 to pass the latitude's own sign: "+404251-0740023" splits at 7 into
    // "+404251" and "-0740023".
    const size_t split = text.find_first_of("+-", 1);
    if (split == std::string_view::npos) return std::nullopt;
    const auto lat = angle(text.substr(0, split), 2);
    const auto lon = angle(text.substr(split), 3);
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) return std::nullopt;
    return std::pair{*lat, *lon};
}

} // namespace

std::vector<ZoneEntry> parseZoneTable(std::string_view text) {
    std::vector<ZoneEntry> entries;
    const std::vector<std::string_view> lines = split(text, '\n');
    for (size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = lines[index];
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        // Skipped lines count as well, so the number matches what an editor shows.
        const size_t number = index + 1;
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() < 3) fail(number, "fewer than three fields");
        ZoneEntry entry;
        // An empty field or a doubled comma yields an empty code, which is refused.
        for (std::string_view code : split(fields[0], ',')) {
            if (!isCountryCode(code)) fail(number, "not a country code list");
            entry.countries.emplace_back(code);
        }
        const auto place = position(fields[1]);
        if (!place) fail(number, "not a position");
        std::tie(entry.lat, entry.lon) = *place;
        if (!isZoneName(fields[2])) fail(number, "not a zone name");
        // The name is copied, as the codes are, so entries outlive the text they came from.
        entry.zone = fields[2];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ZoneEntry> readZoneTable(const std::filesystem::path& file) {
    std::string text;
    try {
        text = format::readWholeFile(file, maxZoneTableBytes);
    } catch (const std::runtime_error& error) {
        throw ZoneTableError(std::string("Zone table: ") + error.what());
    }
    try {
        return parseZoneTable(text);
    } catch (const ZoneTableError& error) {
        // The parser knows only the line, so the file is appended here.
        throw ZoneTableError(std::string(error.what()) + " of " + file.string());
    }
}

std::optional<std::string> zoneFor(const std::vector<ZoneEntry>& table, double lat, double lon,
                                   std::string_view countryCode, std::string_view known) {
    auto covers = [&](const ZoneEntry& entry) {
        return std::find(entry.countries.begin(), entry.countries.end(), countryCode) !=
               entry.countries.end();
    };
    // A known name counts only if its entry also covers the country; otherwise distance decides.
    if (!known.empty())
        for (const ZoneEntry& entry : table)
            if (entry.zone == known && covers(entry)) return entry.zone;
    const ZoneEntry* nearest = nullptr;
    double nearestMetres = std::numeric_limits<double>::infinity();
    // The second pass, over all entries, is reached only when none covers the country.
    for (const bool sameCountry : {true, false}) {
        for (const ZoneEntry& entry : table) {
            if (sameCountry && !covers(entry)) continue;
            const double metres = distance(lat, lon, entry.lat, entry.lon);
            // On equal distances the earlier entry stays.
            if (!nearest || metres < nearestMetres) {
                nearest = &entry;
                nearestMetres = metres;
            }
        }
        if (nearest) return nearest->zone;
    }
    return std::nullopt;
}

const std::vector<ZoneEntry>& systemZoneTable() {
    // A failed read is kept as an empty table too, so it is not tried again while the program
    // runs.
    static const std::vector<ZoneEntry> table = [] {
        try {
            return readZoneTable("/usr/share/zoneinfo/zone1970.tab");
        } catch (const ZoneTableError&) {
            return std::vector<ZoneEntry>();
        }
    }();
    return table;
}

} // namespace vexa::geo
