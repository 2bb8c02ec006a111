/*
 * Turns a composition time into the pictures of one overlay and the rectangles they belong in.
 * render() converts the time to each lane's source time and passes the placed widgets to
 * laneWidget(), which asks tileText() for a stat tile first and otherwise picks a painter; the
 * shared map and the gap panel come from the global items. Painters keep reusable faces in faces_,
 * which releaseCaches() empties together with the maps' drawings. A null picture at any stage
 * leaves that widget out of the frame.
 */
#include "Widgets/OverlayRenderer.h"

#include "Core/TimeFormat.h"
#include "Widgets/WidgetPainter.h"
#include "Widgets/WidgetText.h"
#include "Widgets/Zones.h"
#include "platform/format/UTF8Text.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

// Keeps an absent reading apart from a reading of 0, which is shown as a number.
std::string wholeOrMissing(const std::optional<double>& value) {
    return value ? WidgetText::whole(*value) : WidgetText::missing;
}

// Rounds to the nearest 50 so the figure does not flicker: 4,973 / 50 = 99.46, which rounds to 99
// and shows 4,950. TraceData::format() uses the same step, so gauge, tile and chart agree.
std::string rpmText(const std::optional<double>& rpm) {
    return rpm ? WidgetText::grouped(std::round(*rpm / 50) * 50) : WidgetText::missing;
}

// Gradient from the GPS over ten seconds around `src`; percent, held to ±40.
std::optional<double> gpsGradient(const TelemetrySeries& series, double src) {
    const auto a = series.state(src - 5);
    const auto b = series.state(src + 5);
    const double d = b.distance - a.distance;
    // Over a short distance, altitude noise would pass for a steep slope: a step of 3 over a
    // distance of 5 would read 60 percent. The negated comparison turns away a NaN distance too.
    if (!(d > 15) || !a.hasFix || !b.hasFix) return std::nullopt;
    return std::clamp((b.alt - a.alt) / d * 100, -40.0, 40.0);
}

// What follows the leading rider's name in the gap panel's title.
constexpr std::string_view ahead = " AHEAD";

} // namespace

OverlayRenderer::OverlayRenderer(OverlayConfig config, std::vector<LaneOverlay> lanes,
                                 PlacedItems globalItems, std::shared_ptr<const MapWidget> sharedMap,
                                 std::optional<RideAlignment> alignment,
                                 std::pair<std::string, std::string> names)
    : config_(std::move(config)), lanes_(std::move(lanes)), globalItems_(std::move(globalItems)),
      sharedMap_(std::move(sharedMap)), alignment_(std::move(alignment)), names_(std::move(names)) {}

std::string OverlayRenderer::grouped(double value) {
    return WidgetText::grouped(value);
}

// 10,500 gives 11,000 and 600 gives 1,000. A NaN passes through std::max, because comparing it is
// false, so it needs its own test; an infinite value is held by std::min.
double OverlayRenderer::tachometerScale(double maxRPM) {
    const double scale = std::max(std::ceil(maxRPM / 1000) * 1000, 1000.0);
    return std::isnan(scale) ? 1000 : std::min(scale, WidgetPainter::maxTachometerRPM);
}

// Only drawings go; lanes and their ride data stay, so render() still works afterwards. Maps are
// held by shared pointer, so other holders of the same map lose its drawings too.
void OverlayRenderer::releaseCaches() const {
    faces_.clear();
    for (const LaneOverlay& lane : lanes_)
        if (lane.map) lane.map->releaseDrawings();
    if (sharedMap_) sharedMap_->releaseDrawings();
}

// Counts per holder: a map that two lanes share is added twice.
size_t OverlayRenderer::cachedPictureCount() const {
    size_t held = faces_.heldCount();
    for (const LaneOverlay& lane : lanes_)
        if (lane.map) held += lane.map->heldDrawingCount();
    if (sharedMap_) held += sharedMap_->heldDrawingCount();
    return held;
}

// Lanes come first in their own order, then the global items, and each list keeps its item order.
std::vector<WidgetImage> OverlayRenderer::render(double t) const {
    std::vector<WidgetImage> result;
    for (const auto& lane : lanes_) {
        // laneWidget() dereferences the series unchecked, so a lane without one has to stop here.
        if (lane.items.empty() || !lane.series) continue;
        const double src = lane.timeMap.source(t);
        for (const auto& [kind, rect] : lane.items) {
            // A ride with no valid GPS loses these widgets altogether, while a valid ride that
            // lacks a fix at this moment keeps them and shows the missing text.
            if (!lane.series->isValid() && needsGPS(kind)) continue;
            if (auto picture = laneWidget(lane, kind, rect, t, src))
                result.push_back({std::move(picture), rect});
        }
    }
    // Kinds other than the map and the gap leave `picture` null here and add nothing.
    for (const auto& [kind, rect] : globalItems_) {
        Picture picture;
        if (kind == WidgetKind::map && sharedMap_) picture = sharedMap_->render(t);
        if (kind == WidgetKind::gap) picture = gapPanel(rect, t);
        if (picture) result.push_back({std::move(picture), rect});
    }
    return result;
}

// An absent result tells laneWidget() that the kind is not a stat tile, so a new tile kind needs a
// case here and a gauge kind must not have one.
std::optional<OverlayRenderer::PanelText> OverlayRenderer::tileText(const LaneOverlay& lane, WidgetKind kind,
                                                                    double t) const {
    if (!lane.series) return std::nullopt;
    const TelemetrySeries& series = *lane.series;
    const double src = lane.timeMap.source(t);
    const UnitSystem units = config_.units;
    const auto now = series.state(src);
    // Totals are differences from the state at the clip's start: 15,500 now and 12,000 at the
    // start show a distance of 3,500. Times before the start are held at 0.
    const auto start = series.state(lane.clipStart);
    const bool fix = series.isValid() && now.hasFix;
    const double distance = std::max(now.distance - start.distance, 0.0);
    const double moving = std::max(now.movingTime - start.movingTime, 0.0);
    const double elapsed = std::max(src - lane.clipStart, 0.0);
    // Must not be null. A lane that sets no extras has the empty ones from its default
    // initialiser.
    const RideExtras& extras = *lane.extras;
    auto text = [&](std::string label, std::string value, std::optional<std::string> unit) {
        return PanelText{std::move(label), std::move(value), std::move(unit), lane.color, false};
    };

    switch (kind) {
    case WidgetKind::odometer: {
        // The local `distance` hides the conversion function, hence the qualified name. Two
        // decimals below 100 and one from there on keep the text's length steady.
        const double d = vexa::distance(units, distance);
        return text("Distance", !fix ? WidgetText::missing : WidgetText::fixed(d, d < 100 ? 2 : 1),
                    std::string(distanceUnit(units)));
    }
    case WidgetKind::averageSpeed: {
        const double time = config_.averageIncludesStops ? elapsed : moving;
        // In the first second the divisor is too small for a steady figure, so the average stays
        // 0. After that, 3,500 over 500 seconds is 7 per second before conversion to display
        // units.
        const double v = time > 1 ? speed(units, distance / time) : 0;
        return text(config_.averageIncludesStops ? "Avg speed" : "Moving avg",
                    fix ? WidgetText::fixed(v, 1) : WidgetText::missing, std::string(speedUnit(units)));
    }
    case WidgetKind::timer:
        return text("Time", TimeFormat::clock(elapsed, true), std::nullopt);
    case WidgetKind::power: {
        const auto p = extras.power3s(src);
        auto result = text("Power", wholeOrMissing(p), "W");
        // The zone needs both a reading and the rider's FTP; without either the tile keeps the
        // plain label and the lane's accent. The zone comes from the same smoothed value that is
        // shown.
        if (p && config_.ftp) {
            const auto zone = Zones::power(*p, *config_.ftp);
            result.label += " \u00B7 Z" + std::to_string(zone.number);
            result.color = Paint::color(zone.color);
        }
        return result;
    }
    case WidgetKind::heartRate: {
        const auto b = extras.value(ActivityMetric::heartRate, src);
        auto result = text("Heart rate", wholeOrMissing(b), "BPM");
        if (b && config_.maxHeartRate) {
            const auto zone = Zones::heartRate(*b, *config_.maxHeartRate);
            result.label += " \u00B7 Z" + std::to_string(zone.number);
            result.color = Paint::color(zone.color);
        }
        return result;
    }
    case WidgetKind::cadence:
        return text("Cadence", wholeOrMissing(extras.value(ActivityMetric::cadence, src)), "RPM");
    case WidgetKind::temperature: {
        auto c = extras.value(ActivityMetric::temperature, src);
        if (c) c = temperature(units, *c);
        return text("Temperature", wholeOrMissing(c), std::string(temperatureUnit(units)));
    }
    case WidgetKind::gradient: {
        auto g = extras.value(ActivityMetric::grade, src);
        // Where the activity recorded a gradient, a gap in it (a rider
        // standing) is its answer, as on the gradient lane.
        const bool activityDecides = extras.has(ActivityMetric::grade) && extras.recorded(src);
        // The GPS estimate steps in only where the activity has no say: it carries no gradient, or
        // `src` is outside what it recorded.
        if (!g && !activityDecides && series.isValid()) g = gpsGradient(series, src);
        return text("Gradient", g ? WidgetText::fixed(*g, 1) : WidgetText::missing, "%");
    }
    case WidgetKind::gForce: {
        const auto g = extras.motionValue(DataLaneKind::gForce, src);
        return text("G-force", g ? WidgetText::fixed(*g, 2) : WidgetText::missing, "G");
    }
    case WidgetKind::rpm: {
        auto result = text("Engine", rpmText(extras.rpm(src)), "RPM");
        // Dimming sets an estimated engine speed apart from a measured one.
        result.dim = extras.rpmEstimated(src);
        return result;
    }
    default:
        return std::nullopt;
    }
}

// Takes both clocks: tileText() and the maps want composition time `t` and convert it themselves,
// while direct reads of the ride use `src`. The caller must have checked that lane.series is set.
Picture OverlayRenderer::laneWidget(const LaneOverlay& lane, WidgetKind kind, const image::Rect& rect,
                                    double t, double src) const {
    const double w = rect.width;
    const double h = rect.height;
    if (const auto tile = tileText(lane, kind, t))
        return WidgetPainter::statTile(w, h, tile->label, tile->value, tile->unit, tile->color, tile->dim,
                                       &faces_);
    const TelemetrySeries& series = *lane.series;
    const UnitSystem units = config_.units;
    const RideExtras& extras = *lane.extras;
    const image::Color accent = lane.color;
    const FaceCache* faces = &faces_;

    switch (kind) {
    case WidgetKind::speedometer: {
        const auto now = series.state(src);
        const bool fix = series.isValid() && now.hasFix;
        // Without a fix the gauge gets no value instead of a false 0. The speed is converted first
        // because gaugeMax is in display units.
        const auto value = fix ? std::optional(speed(units, now.speed)) : std::nullopt;
        return WidgetPainter::speedometer(w, value, lane.gaugeMax, std::string(speedUnit(units)), accent,
                                          faces);
    }
    case WidgetKind::map:
        return lane.map ? lane.map->render(t) : nullptr;
    // The gap compares two rides, so it is drawn from the global items and not for a lane.
    case WidgetKind::gap:
        return nullptr;
    case WidgetKind::label:
        return lane.label;
    case WidgetKind::elevation: {
        if (!lane.profile) return nullptr;
        const auto point = lane.profile->at(src);
        const std::string value =
            point.elevation ? WidgetText::grouped(elevation(units, *point.elevation)) : WidgetText::missing;
        std::optional<std::string> gain;
        // An absent gain is left out, unlike an absent elevation, which shows the missing text.
        if (point.gain) gain = "+" + WidgetText::grouped(elevation(units, *point.gain));
        return WidgetPainter::elevationProfile(w, h, lane.profile->x, lane.profile->y, point.x, value, gain,
                                               std::string(elevationUnit(units)), accent, faces);
    }
    case WidgetKind::lean:
        return WidgetPainter::leanGauge(w, h, extras.motionValue(DataLaneKind::lean, src), accent, faces);
    case WidgetKind::trace: {
        if (!lane.trace) return nullptr;
        const TraceData& trace = *lane.trace;
        // The same reader that TraceData::make() sampled with, so the marker and the drawn line
        // measure the same thing.
        const auto v = TraceData::value(trace.channel, series, extras, src);
        double position = 0;
        // Share of the traced time that has passed: with times from 100 to 300, `src` 150 gives
        // 0.25. The test avoids reading an empty list and dividing by 0; the clamp keeps the
        // marker on the chart outside the range.
        if (!trace.times.empty() && trace.times.front() < trace.times.back())
            position = std::clamp((src - trace.times.front()) / (trace.times.back() - trace.times.front()),
                                  0.0, 1.0);
        WidgetPainter::TraceChart chart;
        chart.title = std::string(title(trace.channel));
        // Borrowed, not copied: the lane's trace has to outlive the painter call.
        chart.points = &trace.points;
        chart.position = position;
        chart.value = v ? trace.format(*v, units) : WidgetText::missing;
        chart.unit = trace.unit(units);
        const bool lean = trace.channel == TraceChannel::lean;
        // Lean is drawn on a scale symmetric about 0, so one figure serves both sides: −42 and 38
        // give a high of 42 and no low.
        if (!lean) chart.low = trace.format(trace.low, units);
        chart.high =
            trace.format(lean ? std::max(std::abs(trace.low), std::abs(trace.high)) : trace.high, units);
        // The live value can pass the sampled extremes between two samples, so its height is
        // clamped to the chart.
        if (v)
            chart.now =
                image::Point{position, std::clamp((*v - trace.yMin) / (trace.yMax - trace.yMin), 0.0, 1.0)};
        chart.highPoint = trace.highPoint;
        chart.baseline = trace.baseline();
        return WidgetPainter::trace(w, h, chart, accent, faces);
    }
    case WidgetKind::tachometer: {
        if (!extras.engine) return nullptr;
        const auto r = extras.rpm(src);
        return WidgetPainter::tachometer(w, r, tachometerScale(extras.engine->profile.maxRPM), rpmText(r),
                                         extras.rpmEstimated(src), accent, faces);
    }
    case WidgetKind::gear:
        return WidgetPainter::gear(w, h, extras.gear(src), accent, faces);
    default:
        return nullptr;
    }
}

// The value carries a plus sign whichever rider leads, since the title names the leader: a gap of
// −1.5 shows the second name with "+1.50 s". Below 0.05 either way the title is "EVEN", though the
// value still shows. The gap is looked up at the first lane's source time.
OverlayRenderer::PanelText OverlayRenderer::gapText(double t) const {
    // NaN stands for no gap.
    double gap = NAN;
    if (alignment_ && !lanes_.empty()) gap = alignment_->gap(lanes_.front().timeMap.source(t)).value_or(NAN);
    if (!std::isfinite(gap)) return {"GAP", WidgetText::missing, std::nullopt, Paint::white(0.6), true};
    const std::string value = "+" + WidgetText::fixed(std::abs(gap), 2) + " s";
    if (std::abs(gap) < 0.05) return {"EVEN", value, std::nullopt, Paint::white(0.9), false};
    if (gap > 0) {
        const image::Color a = lanes_.empty() ? Paint::color(config_.riderColor(0)) : lanes_[0].color;
        return {format::uppercased(names_.first + std::string(ahead)), value, std::nullopt, a, false};
    }
    // With fewer than two lanes the second rider's colour comes from the configuration.
    const image::Color b = lanes_.size() < 2 ? Paint::color(config_.riderColor(1)) : lanes_[1].color;
    return {format::uppercased(names_.second + std::string(ahead)), value, std::nullopt, b, false};
}

// Sizes are shares of the height, so the panel looks the same at any scale.
Picture OverlayRenderer::gapPanel(const image::Rect& rect, double t) const {
    const PanelText text = gapText(t);
    const double w = rect.width;
    const double h = rect.height;
    auto canvas = Paint::context(w, h);
    if (!canvas) return nullptr;
    Paint::panelRect(*canvas, {0, 0, w, h}, 0.26 * h);
    // A long name gives way, never "AHEAD" nor the panel's ends.
    const std::string_view label = text.label;
    // Only a leader's title has a tail to protect; "GAP" and "EVEN" are fitted whole. The match
    // works after uppercasing because `ahead` is already in capitals.
    const std::string_view tail = label.ends_with(ahead) ? ahead : std::string_view();
    const double titleSize = 0.17 * h, titleKern = 0.12 * titleSize;
    // The width taken off leaves 0.18 of the height free at either end.
    const std::string title = TextKit::fitted(label.substr(0, label.size() - tail.size()), tail, w - 0.36 * h,
                                              titleSize, true, titleKern);
    const auto titleLine = TextKit::line(title, titleSize, true, titleKern);
    // With y growing upwards, taking off the cap height puts the tops of the capitals 0.18 of the
    // height below the upper edge: at y 82 in a panel 100 high.
    TextKit::centred(*canvas, titleLine, w / 2, h - 0.18 * h - titleLine.font().capHeight(), text.color);
    // Without a gap the value is dimmed.
    TextKit::centred(*canvas, TextKit::line(text.value, 0.4 * h), w / 2, 0.17 * h,
                     Paint::white(text.dim ? 0.8 : 1));
    return Paint::finish(*canvas);
}

} // namespace vexa
