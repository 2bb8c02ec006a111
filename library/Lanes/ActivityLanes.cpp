/*
 * Builds display lanes from two sources. For an activity, each lane kind with a channel is sampled
 * on the ride's time grid, converted to display units and given a vertical range from its own
 * values; for an engine reading, the rpm, gear and sounds lanes are filled frame by frame or
 * second by second. Activity kinds without usable values get no lane, while rpm and gear appear as
 * soon as the reading has rpm frames, so an empty gear lane can say why it is empty.
 */
#include "Lanes/ActivityLanes.h"

#include "Lanes/LaneFilters.h"

#include <algorithm>
#include <cmath>

namespace vexa::DataLanes {
namespace {

// Activity lookups bridge rows at most this far apart.
constexpr double maxGap = 10;

// Display value and unit text of a channel's SI value.
std::pair<float, std::optional<std::string>> display(DataLaneKind kind, float value, UnitSystem units) {
    const bool imperial = units == UnitSystem::imperial;
    switch (kind) {
    case DataLaneKind::power:
        return {value, "W"};
    case DataLaneKind::heartRate:
        return {value, "bpm"};
    case DataLaneKind::cadence:
        return {value, "rpm"};
    case DataLaneKind::elevation:
        return {static_cast<float>(elevation(units, value)), imperial ? "ft" : "m"};
    case DataLaneKind::temperature:
        return {static_cast<float>(temperature(units, value)), imperial ? "°F" : "°C"};
    default:
        return {value, std::nullopt};
    }
}

// Needs at least one finite value, because percentile gives nothing for an empty list; make skips
// lanes that have none. The 0.5 % and 99.5 % points stand in for the extremes, so a few outliers
// in a long ride cannot flatten the curve.
void setRange(DataLane& lane) {
    const std::vector<float> values = finiteValues(lane.values);
    const double lo = *percentile(values, 0.005), hi = *percentile(values, 0.995);
    const double margin = std::max((hi - lo) * 0.08, 1.0);
    switch (lane.kind) {
    case DataLaneKind::power:
        lane.range = {0, std::max(1.1f * static_cast<float>(hi), 100.0f)};
        break;
    case DataLaneKind::heartRate:
        // Reaches at least 20 above the low end: values from 90 to 95 give 85 to 110.
        lane.range = {std::max(lo - 5, 0.0), std::max(lo + 20, hi + 5)};
        break;
    case DataLaneKind::cadence:
        lane.range = {0, std::max(hi, 120.0)};
        break;
    case DataLaneKind::gradient: {
        std::vector<float> magnitudes = values;
        for (float& m : magnitudes)
            m = std::fabs(m);
        // Symmetric around 0, so flat road sits mid-lane, and at least 5 either way.
        const double d = std::max(static_cast<double>(*percentile(magnitudes, 0.99)), 5.0);
        lane.range = {-d, d};
        lane.baseline = 0;
        break;
    }
    default:
        lane.range = {lo - margin, hi + margin};
        break;
    }
}

} // namespace

std::map<DataLaneKind, DataLane> make(const Activity& activity, double offset, double duration,
                                      UnitSystem units) {
    std::map<DataLaneKind, DataLane> lanes;
    const size_t steps = gridSteps(duration);
    for (DataLaneKind kind : allDataLaneKinds) {
        const auto channel = metric(kind);
        if (!channel || !activity.has(*channel)) continue;
        DataLane lane;
        lane.kind = kind;
        lane.rate = rate;
        lane.values.assign(steps, missing);
        bool any = false;
        for (size_t k = 0; k < steps; ++k) {
            // Grid step k lies k / rate seconds into the ride, which offset turns into activity
            // time.
            const auto v = activity.value(*channel, offset + static_cast<double>(k) / rate, maxGap);
            if (!v || !std::isfinite(*v)) continue;
            auto [shown, unit] = display(kind, static_cast<float>(*v), units);
            lane.values[k] = shown;
            any = any || std::isfinite(shown);
        }
        if (!any) continue;
        // The unit depends only on kind and units, so any value serves to ask for it.
        lane.unit = display(kind, 0, units).second;
        setRange(lane);
        lanes.emplace(kind, std::move(lane));
    }
    return lanes;
}

namespace {

DataLane rpmLane(const EngineAnalysis& analysis) {
    DataLane lane;
    lane.kind = DataLaneKind::rpm;
    lane.rate = analysis.rate;
    lane.unit = "rpm";
    lane.values.reserve(analysis.rpm.size());
    std::vector<float> marks;
    marks.reserve(analysis.rpm.size());
    double top = analysis.profile.maxRPM;
    for (size_t i = 0; i < analysis.rpm.size(); ++i) {
        const int64_t rpm = analysis.rpm[i];
        lane.values.push_back(rpm > 0 ? static_cast<float>(rpm) : missing);
        top = std::max(top, static_cast<double>(rpm));
        // A frame without a source entry counts as not filled in.
        const bool filled = i < analysis.source.size() && analysis.source[i] == 2;
        marks.push_back(filled ? 1.0f : 0.0f);
    }
    lane.marks = std::move(marks);
    // Rounded up to whole thousands, so a top of 9400 gives 0 to 10000.
    lane.range = {0, std::ceil(top / 1000) * 1000};
    return lane;
}

DataLane gearLane(const EngineAnalysis& analysis) {
    const auto& lines = analysis.lines;
    // A line without a gear number is counted by its place, so index 2 becomes gear 3.
    const auto gearOf = [&](size_t j) { return lines[j].gear.value_or(static_cast<int64_t>(j) + 1); };
    int64_t highest = 1;
    bool numbered = false;
    for (size_t j = 0; j < lines.size(); ++j) {
        highest = std::max(highest, gearOf(j));
        numbered = numbered || lines[j].gear.has_value();
    }
    // Gear numbers come from files: keep the label list to a sane size.
    const int64_t n = std::min<int64_t>(highest, 64);

    DataLane lane;
    lane.kind = DataLaneKind::gear;
    lane.rate = analysis.rate;
    lane.values.reserve(analysis.rpm.size());
    for (size_t i = 0; i < analysis.rpm.size(); ++i) {
        const int64_t j = i < analysis.line.size() ? analysis.line[i] : -1;
        const bool valid = j >= 0 && j < static_cast<int64_t>(lines.size());
        lane.values.push_back(valid ? static_cast<float>(gearOf(static_cast<size_t>(j))) : missing);
    }
    // Label 0 is a filler that lets a gear number index the list directly. Gears above 64 get no
    // label and show as "?".
    lane.labels.push_back("");
    for (int64_t g = 1; g <= n; ++g)
        lane.labels.push_back(numbered ? DataLane::ordinal(g) : "Gear " + std::to_string(g));
    lane.range = {0, static_cast<double>(n)};
    const bool anySpeed =
        std::any_of(analysis.speed.begin(), analysis.speed.end(), [](int64_t s) { return s >= 0; });
    // The unit slot carries the reason for an empty lane, which DataLane::summary prints when no
    // value is finite.
    lane.unit = anySpeed ? "no gears found" : "needs GPS speed";
    return lane;
}

DataLane soundsLane(const EngineAnalysis& analysis) {
    DataLane lane;
    lane.kind = DataLaneKind::sounds;
    lane.rate = 1;
    lane.labels = {"Engine", "Talking", "Wind", "Other"};
    lane.range = {0, 3};
    for (const auto& second : analysis.sounds) {
        float cls = 3;
        // The order decides overlaps: speech 70 with engine 40 is engine, speech 70 with engine 20
        // is talking. Wind counts only when neither applies, and the rest stays 3, the index of
        // Other.
        if (second.speech >= 60 && second.engine < 35)
            cls = 1;
        else if (second.engine >= 35)
            cls = 0;
        else if (second.wind >= 50)
            cls = 2;
        lane.values.push_back(cls);
    }
    return lane;
}

} // namespace

std::map<DataLaneKind, DataLane> make(const EngineAnalysis& analysis) {
    std::map<DataLaneKind, DataLane> lanes;
    if (analysis.rpm.empty()) return lanes;
    lanes.emplace(DataLaneKind::rpm, rpmLane(analysis));
    lanes.emplace(DataLaneKind::gear, gearLane(analysis));
    if (!analysis.sounds.empty()) lanes.emplace(DataLaneKind::sounds, soundsLane(analysis));
    return lanes;
}

} // namespace vexa::DataLanes
