/*
 * Converts an engine profile to and from JSON, reads tooth counts and tire sizes out of free text,
 * and derives the factors that tie firing frequency and road speed to engine RPM. Text that cannot
 * be read gives an absent result, and a tooth pair without a driving count gives a ratio of 0. The
 * gear factors multiply three tooth ratios with the tire circumference, while the sound
 * conversions rest on pulsesPerRev alone. The JSON writers and readers mirror each other key by
 * key, so a key has to change in both.
 */
#include "Engine/EngineProfile.h"

#include "Core/CountCap.h"
#include "platform/format/DecimalNumber.h"

#include <charconv>
#include <cmath>

namespace vexa {
namespace {

JSON teethJSON(const EngineProfile::Teeth& teeth) {
    return {{"driving", teeth.driving}, {"driven", teeth.driven}};
}

// The braces fill driving, then driven. Both are integers, so swapping the two reads would still
// compile and invert every ratio.
EngineProfile::Teeth readTeeth(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("driving", readInteger), object.required("driven", readInteger)};
}

JSON gearingJSON(const EngineProfile::Gearing& gearing) {
    JSON json = {{"gears", writeList(gearing.gears, teethJSON)},
                 {"primary", teethJSON(gearing.primary)},
                 {"finalDrive", teethJSON(gearing.finalDrive)},
                 {"tireCircumference", gearing.tireCircumference}};
    if (gearing.tireSize) json["tireSize"] = *gearing.tireSize;
    return json;
}

EngineProfile::Gearing readGearing(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("gears", listReader(EngineProfile::Gearing::mostGears, readTeeth)),
            object.required("primary", readTeeth), object.required("finalDrive", readTeeth),
            object.required("tireCircumference", readNumber),
            object.optional("tireSize", boundedReader(longestTire))};
}

} // namespace

std::optional<EngineProfile::Teeth> EngineProfile::Teeth::parse(std::string_view text) {
    std::vector<int64_t> counts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find_first_of(":/", start), text.size());
        std::string_view piece = text.substr(start, end - start);
        // Stepping past the separator also ends the loop: at the last piece end equals the text's
        // size, so start lands one beyond it.
        start = end + 1;
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        if (piece.empty()) continue;
        // from_chars takes no "+": a leading plus is allowed, but not before a minus.
        if (piece.front() == '+' && piece.size() > 1 && piece[1] != '-') piece.remove_prefix(1);
        int64_t count = 0;
        const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), count);
        // The whole piece must be used up, so "45x" is dropped instead of read as 45; a number too
        // big for 64 bits is dropped too.
        if (error == std::errc() && rest == piece.data() + piece.size()) counts.push_back(count);
    }
    // A count of 0 still takes a place: "0:13:45" holds three counts and fails, where "x:13:45"
    // gives 13:45.
    if (counts.size() != 2 || counts[0] < 1 || counts[1] < 1) return std::nullopt;
    return Teeth{counts[0], counts[1]};
}

double EngineProfile::Teeth::ratio() const {
    return driving < 1 ? 0 : double(driven) / double(driving);
}

std::string EngineProfile::Teeth::description() const {
    return std::to_string(driving) + ":" + std::to_string(driven);
}

// One m/s turns the wheel 60 / circumference times a minute, and each reduction multiplies that.
// With 2 m, final drive 13:45, primary 20:60 and a gear of 15:30 it is 30 × 3.46 × 3 × 2, about
// 623 RPM per m/s. A pair whose ratio is 0 makes the result 0, so check before dividing by it.
std::vector<double> EngineProfile::Gearing::rpmPerMps() const {
    if (!(tireCircumference > 0) || gears.empty()) return {};
    const double base = (60 / tireCircumference) * finalDrive.ratio() * primary.ratio();
    std::vector<double> values;
    values.reserve(gears.size());
    for (const auto& gear : gears)
        values.push_back(base * gear.ratio());
    return values;
}

std::optional<double> EngineProfile::Gearing::circumference(std::string_view tireSize) {
    std::vector<double> numbers;
    const auto isPart = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    // Stops at the third number, so digits after the rim size play no part. Letters and signs only
    // separate: the "-" in "80-18" is no minus.
    for (size_t i = 0; i < tireSize.size() && numbers.size() < 3;) {
        if (!isPart(tireSize[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < tireSize.size() && isPart(tireSize[end]))
            ++end;
        if (auto number = format::parseDecimal(tireSize.substr(i, end - i))) numbers.push_back(*number);
        i = end;
    }
    if (numbers.size() < 3) return std::nullopt;
    const double width = numbers[0], aspect = numbers[1], rim = numbers[2];
    if (!(width > 0 && aspect > 0 && rim > 0)) return std::nullopt;
    // The sidewall counts twice in the diameter. "140/80-18" gives 2 × 0.14 × 0.8 + 18 × 0.0254 =
    // 0.681 m across, about 2.14 m around.
    return 3.141592653589793 * (2 * (width / 1000) * (aspect / 100) + rim * 0.0254);
}

namespace {

EngineProfile preset(const char* name, EngineProfile::Cycle cycle, int64_t cylinders, double idle,
                     double max) {
    return {UUID::random(), name, cycle, cylinders, idle, max, std::nullopt};
}

} // namespace

const EngineProfile& EngineProfile::twoStrokeSingle() {
    static const EngineProfile profile = preset("2-stroke single", Cycle::twoStroke, 1, 1500, 12000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeSingle() {
    static const EngineProfile profile = preset("4-stroke single", Cycle::fourStroke, 1, 1500, 13000);
    return profile;
}

const EngineProfile& EngineProfile::fourStrokeTwin() {
    static const EngineProfile profile = preset("4-stroke twin", Cycle::fourStroke, 2, 1200, 11000);
    return profile;
}

// A four-stroke cylinder fires every second turn, a two-stroke one every turn. The result is at
// least 0.5, which lets rpm divide by it.
double EngineProfile::pulsesPerRev() const {
    return (cycle == Cycle::fourStroke ? 0.5 : 1.0) * double(std::max<int64_t>(cylinders, 1));
}

// A four-stroke twin gives one pulse per turn, so 6000 RPM is 100 Hz; a four-stroke single gives
// 50 Hz.
double EngineProfile::pulseHz(double rpm) const {
    return rpm * pulsesPerRev() / 60;
}

double EngineProfile::rpm(double pulseHz) const {
    return pulseHz * 60 / pulsesPerRev();
}

std::string EngineProfile::engineDescription() const {
    static constexpr const char* words[] = {"single", "twin", "triple", "four"};
    const std::string word =
        cylinders >= 1 && cylinders <= 4 ? words[cylinders - 1] : std::to_string(cylinders) + "-cylinder";
    return std::string(title(cycle)) + " " + word;
}

std::string_view title(EngineProfile::Cycle cycle) {
    return cycle == EngineProfile::Cycle::twoStroke ? "2-stroke" : "4-stroke";
}

// These spellings are what toJSON stores and engineCycle matches exactly; title holds the wording
// for display.
std::string_view rawValue(EngineProfile::Cycle cycle) {
    return cycle == EngineProfile::Cycle::twoStroke ? "twoStroke" : "fourStroke";
}

std::optional<EngineProfile::Cycle> engineCycle(std::string_view raw) {
    if (raw == "twoStroke") return EngineProfile::Cycle::twoStroke;
    if (raw == "fourStroke") return EngineProfile::Cycle::fourStroke;
    return std::nullopt;
}

JSON EngineProfile::toJSON() const {
    JSON json = {{"id", id.text()},        {"name", name},       {"cycle", rawValue(cycle)},
                 {"cylinders", cylinders}, {"idleRPM", idleRPM}, {"maxRPM", maxRPM}};
    if (gearing) json["gearing"] = gearingJSON(*gearing);
    return json;
}

EngineProfile EngineProfile::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    // Values fill the members in the order they are declared. idleRPM and maxRPM share a type, so
    // a swap would go unnoticed by the compiler.
    return {object.required("id", readUUID),
            object.required("name", cappedReader(longestName)),
            object.required("cycle", enumReader(engineCycle)),
            object.required("cylinders", readInteger),
            object.required("idleRPM", readNumber),
            object.required("maxRPM", readNumber),
            object.optional("gearing", readGearing)};
}

} // namespace vexa
