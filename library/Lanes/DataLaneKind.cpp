/*
 * Describes each data lane kind through one static table and answers lookups from it. A kind's
 * integer value picks its row, and the small accessors each hand back one column, so the enum, the
 * table and allDataLaneKinds must stay in step. Going from a stored string back to a kind searches
 * the same table, while the link to an activity channel is a separate switch. The group text does
 * double duty: it is returned as a heading and also decides whether a lane counts as coming from
 * the activity or the engine.
 */
#include "Lanes/DataLaneKind.h"

namespace vexa {
namespace {

// One table row. The views point at string literals, which live as long as the program, so callers
// may keep them.
struct KindInfo {
    // The key a lane is stored under; changing it makes dataLaneKind return nothing for data saved
    // with the old one.
    std::string_view raw;
    std::string_view title;
    // Compared as text by fromActivity and fromEngine, so rewording a group here means changing
    // those too.
    std::string_view group;
    std::string_view help;
    // Empty for lanes that are not built from camera streams.
    std::vector<std::string_view> sources;
};

const KindInfo& info(DataLaneKind kind) {
    // Rows must follow the enum's declaration order: lean is 0 and reads the first row, sounds is
    // 13 and reads the last. A row out of place would give a lane another lane's key and texts
    // without a compile error.
    static const std::array<KindInfo, 14> table = {{
        {"lean",
         "Lean",
         "Motion",
         "Side-to-side tilt of the camera from its gravity sensor, zeroed to the ride's average. On a bike "
         "mount "
         "it's the bike's lean; on a helmet it's your head.",
         {"GRAV"}},
        {"gForce",
         "G-force",
         "Motion",
         "Total acceleration the camera feels, smoothed so engine vibration drops out: 1 g at rest or "
         "cruising, "
         "more over bumps, braking and corners, near 0 g in the air.",
         {"ACCL"}},
        {"audio",
         "Audio",
         "Audio",
         "The camera's measured sound level (RMS and peak, dBFS), with its wind-noise meter in orange.",
         {"AALP", "WNDM"}},
        {"scene",
         "Scene",
         "Content",
         "What the camera's scene classifier thinks it sees: vegetation, urban, water, snow, beach or "
         "indoor.",
         {"SCEN"}},
        {"brightness",
         "Brightness",
         "Content",
         "Average brightness of the picture. Tunnels and shade show as dips.",
         {"YAVG"}},
        {"power",
         "Power",
         "Activity",
         "Power from the activity file (power meter or smart trainer), in watts.",
         {}},
        {"heartRate",
         "Heart rate",
         "Activity",
         "Heart rate from the activity file, in beats per minute.",
         {}},
        {"cadence",
         "Cadence",
         "Activity",
         "Pedalling cadence from the activity file, in revolutions per minute.",
         {}},
        {"elevation", "Elevation", "Activity", "Elevation from the activity file.", {}},
        {"gradient",
         "Gradient",
         "Activity",
         "Slope of the road or trail from the activity file (or worked out from its elevation and distance).",
         {}},
        {"temperature",
         "Temperature",
         "Activity",
         "Air temperature recorded by the bike computer or watch.",
         {}},
        {"rpm",
         "RPM",
         "Engine",
         "Engine RPM from the exhaust's pitch. Solid where the engine was heard clearly; lighter where it "
         "was "
         "filled in from the gear and GPS speed (wind).",
         {}},
        {"gear",
         "Gear",
         "Engine",
         "The gear, from RPM against GPS speed: each gear is one fixed ratio. Blank with the clutch in, "
         "coasting, "
         "or no GPS.",
         {}},
        {"sounds",
         "Sounds",
         "Engine",
         "What Apple's sound classifier hears each second: engine, people talking (left out of the RPM), or "
         "wind.",
         {}},
    }};
    // The index is unchecked, so a kind must be one of the declared enumerators.
    return table[static_cast<size_t>(kind)];
}

} // namespace

std::string_view rawValue(DataLaneKind kind) {
    return info(kind).raw;
}

// Matches the whole key, case included, so "heartRate" is found and "heartrate" is not; an unknown
// key gives nullopt.
std::optional<DataLaneKind> dataLaneKind(std::string_view raw) {
    for (DataLaneKind kind : allDataLaneKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::string_view title(DataLaneKind kind) {
    return info(kind).title;
}
std::string_view group(DataLaneKind kind) {
    return info(kind).group;
}
std::string_view help(DataLaneKind kind) {
    return info(kind).help;
}
std::vector<std::string_view> sources(DataLaneKind kind) {
    return info(kind).sources;
}
// Covers the same six kinds that the table puts in the "Activity" group. Two names differ between
// the enums: elevation reads altitude and gradient reads grade.
std::optional<ActivityMetric> metric(DataLaneKind kind) {
    switch (kind) {
    case DataLaneKind::power:
        return ActivityMetric::power;
    case DataLaneKind::heartRate:
        return ActivityMetric::heartRate;
    case DataLaneKind::cadence:
        return ActivityMetric::cadence;
    case DataLaneKind::elevation:
        return ActivityMetric::altitude;
    case DataLaneKind::gradient:
        return ActivityMetric::grade;
    case DataLaneKind::temperature:
        return ActivityMetric::temperature;
    // A new activity lane ends up here without a compiler warning until it gets its own case.
    default:
        return std::nullopt;
    }
}

bool fromActivity(DataLaneKind kind) {
    return group(kind) == "Activity";
}
bool fromEngine(DataLaneKind kind) {
    return group(kind) == "Engine";
}

} // namespace vexa
