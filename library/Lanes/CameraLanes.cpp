/*
 * Turns camera sensor streams into display lanes on one common time grid. make picks the builder
 * for a kind; each builder fetches its stream, bins it to the grid, bridges gaps, smooths where
 * needed and sets a range, and returns nothing when the stream is absent or too narrow. The map
 * version tries every kind and keeps what comes back, so kinds without a camera builder drop out
 * by themselves.
 */
#include "Lanes/CameraLanes.h"

#include "Lanes/LaneFilters.h"

#include <cmath>

namespace vexa::DataLanes {
namespace {

// A stream with too few columns counts as absent, so builders can read the columns they ask for.
const SensorStream* streamWithColumns(const SensorData& data, std::string_view key, size_t columns) {
    const SensorStream* stream = data[key];
    return stream && stream->width() >= columns ? stream : nullptr;
}

DataLane makeLane(DataLaneKind kind, std::vector<float> values, DataLane::Range range) {
    DataLane lane;
    lane.kind = kind;
    lane.rate = rate;
    lane.values = std::move(values);
    lane.range = range;
    return lane;
}

std::optional<DataLane> lean(const SensorData& data, size_t steps) {
    const SensorStream* grav = streamWithColumns(data, "GRAV", 3);
    if (!grav) return std::nullopt;
    const auto v = binVectors(*grav, {0, 1, 2}, steps);
    std::vector<float> angle(steps, missing);
    std::vector<float> sideways;
    for (size_t k = 0; k < steps; ++k) {
        if (!std::isfinite(v[0][k])) continue;
        // The angle between the gravity vector and the plane of its last two components: (0.5,
        // 0.866, 0) gives 30°.
        angle[k] =
            std::atan2(v[0][k], std::sqrt(v[1][k] * v[1][k] + v[2][k] * v[2][k])) * 180.0f / 3.1415925f;
        sideways.push_back(v[1][k]);
    }
    // A negative median of the second component flips the sign of all angles; this comes first, so
    // the next median is taken from the flipped values.
    if (const auto median = percentile(sideways, 0.5); median && *median < 0)
        for (float& a : angle)
            a = -a;
    // The middle angle becomes 0, which removes a constant tilt: with a median of 4°, 19° turns
    // into 15°.
    if (const auto median = percentile(finiteValues(angle), 0.5))
        for (float& a : angle)
            a -= *median;
    angle = smooth(fillGaps(std::move(angle), 5), 2);

    std::vector<float> magnitudes = finiteValues(angle);
    for (float& m : magnitudes)
        m = std::fabs(m);
    const auto top = percentile(magnitudes, 0.995);
    // Rounded up to a multiple of 5, at least 15: 22° gives ±25. Without values it is 30.
    double r = top ? std::ceil(*top / 5.0) * 5.0 : 30.0;
    r = std::max(r, 15.0);
    DataLane lane = makeLane(DataLaneKind::lean, std::move(angle), {-r, r});
    lane.baseline = 0;
    return lane;
}

std::optional<DataLane> gForce(const SensorData& data, size_t steps) {
    const SensorStream* accl = streamWithColumns(data, "ACCL", 3);
    if (!accl) return std::nullopt;
    auto v = binVectors(*accl, {0, 1, 2}, steps);
    // Smoothing the axes before taking the length lets opposite jolts cancel; lengths are never
    // negative, so smoothing those would not.
    for (auto& axis : v)
        axis = smooth(fillGaps(std::move(axis), 5), 1);
    std::vector<float> g(steps, missing);
    for (size_t k = 0; k < steps; ++k)
        if (std::isfinite(v[0][k]))
            g[k] = std::sqrt(v[0][k] * v[0][k] + v[1][k] * v[1][k] + v[2][k] * v[2][k]) / 9.80665f;
    const auto p = percentile(finiteValues(g), 0.999);
    // Rounded up to the next half g, at least 2: a peak of 2.3 gives 2.5.
    double top = p ? std::ceil(2.0 * *p) / 2.0 : 2.0;
    top = std::max(top, 2.0);
    DataLane lane = makeLane(DataLaneKind::gForce, std::move(g), {0, top});
    lane.baseline = 1;
    return lane;
}

std::optional<DataLane> audio(const SensorData& data, size_t steps) {
    const SensorStream* aalp = data["AALP"];
    if (!aalp) return std::nullopt;
    const ValueFilter level = [](float db) -> std::optional<float> {
        // Levels this low are taken as no reading, which leaves a gap for fillGaps.
        if (db <= -127) return std::nullopt;
        return db;
    };
    DataLane lane = makeLane(DataLaneKind::audio, fillGaps(bin(*aalp, 0, steps, level), 5), {-60, 0});
    if (aalp->width() >= 2) lane.secondary = fillGaps(bin(*aalp, 1, steps, level), 5);
    if (const SensorStream* wndm = streamWithColumns(data, "WNDM", 2)) {
        const auto a = bin(*wndm, 0, steps), b = bin(*wndm, 1, steps);
        std::vector<float> wind(steps, missing);
        for (size_t k = 0; k < steps; ++k)
            if (std::isfinite(a[k])) wind[k] = a[k] > 0.5f ? b[k] / 100 : 0;
        lane.marks = fillGaps(std::move(wind), 5);
    }
    return lane;
}

std::optional<DataLane> scene(const SensorData& data, size_t steps) {
    const SensorStream* scen = streamWithColumns(data, "SCEN", 2);
    if (!scen) return std::nullopt;
    std::vector<float> classes(steps, missing);
    for (size_t r = 0; r < scen->count(); ++r) {
        const double k = std::floor(scen->times[r] * rate);
        // The negated test also drops rows whose time is NaN.
        if (!(k >= 0) || k >= static_cast<double>(steps)) continue;
        std::optional<std::pair<double, double>> best; // class, probability
        for (const auto entry : scen->entries(r)) {
            if (entry.size() < 2) continue;
            // Only a higher probability replaces the best, so the first entry wins a tie.
            if (!best || entry[1] > best->second) best = {entry[0], entry[1]};
        }
        if (best) classes[static_cast<size_t>(k)] = static_cast<float>(best->first);
    }
    // Class numbers cannot be averaged, so a mode filter does the smoothing.
    DataLane lane = makeLane(DataLaneKind::scene, modeFilter(fillGaps(std::move(classes), 5), 7), {0, 1});
    lane.labels = scen->labels;
    return lane;
}

std::optional<DataLane> brightness(const SensorData& data, size_t steps) {
    const SensorStream* yavg = data["YAVG"];
    if (!yavg) return std::nullopt;
    std::vector<float> luma = bin(*yavg, 0, steps);
    for (float& v : luma)
        v /= 255;
    return makeLane(DataLaneKind::brightness, fillGaps(std::move(luma), 5), {0, 1});
}

} // namespace

std::optional<DataLane> make(DataLaneKind kind, const SensorData& data) {
    const size_t steps = gridSteps(data.duration);
    switch (kind) {
    case DataLaneKind::lean:
        return lean(data, steps);
    case DataLaneKind::gForce:
        return gForce(data, steps);
    case DataLaneKind::audio:
        return audio(data, steps);
    case DataLaneKind::scene:
        return scene(data, steps);
    case DataLaneKind::brightness:
        return brightness(data, steps);
    default:
        return std::nullopt;
    }
}

std::map<DataLaneKind, DataLane> make(const SensorData& data) {
    std::map<DataLaneKind, DataLane> lanes;
    for (DataLaneKind kind : allDataLaneKinds)
        if (auto lane = make(kind, data)) lanes.emplace(kind, std::move(*lane));
    return lanes;
}

} // namespace vexa::DataLanes
