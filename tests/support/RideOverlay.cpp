/*
 * Turns two recorded activities into a complete overlay renderer. The first activity becomes a
 * telemetry series, and motion and engine data are computed from that series. Layout then gives
 * each widget a rectangle, and the lane collects its series, extras, profile, trace, label and
 * map. The second activity supplies only a series for comparison, tied to the first by two sync
 * marks. The order of steps matters: the extras need the series, and the profile and trace need
 * the finished extras.
 */
#include "support/RideOverlay.h"

#include "Activity/ActivityFile.h"
#include "Render/CompositionOperations.h"
#include "Widgets/OverlayLayout.h"
#include "Widgets/WidgetPainter.h"
#include "support/Fixtures.h"

#include <cmath>
#include <numbers>

namespace vexa::test {
namespace {

// The activity's own positions as a ride's GPS.
std::shared_ptr<const TelemetrySeries> seriesOf(const Activity& activity) {
    // Samples without a finite latitude and longitude are skipped, so gaps in reception leave no
    // false points. A missing altitude becomes 0 rather than dropping the position.
    Telemetry telemetry;
    const auto& altitude = activity.channels.at(ActivityMetric::altitude);
    for (size_t i = 0; i < activity.count(); ++i)
        if (std::isfinite(activity.lat[i]) && std::isfinite(activity.lon[i]))
            telemetry.gps.push_back({activity.times[i], activity.lat[i], activity.lon[i],
                                     std::isfinite(altitude[i]) ? altitude[i] : 0, std::nullopt, std::nullopt,
                                     std::nullopt});
    return std::make_shared<const TelemetrySeries>(telemetry, activity.duration());
}

// Lean and cornering force from the ride's turns: tan(lean) = v·ω / g.
void addMotion(RideExtras& extras, const TelemetrySeries& series) {
    DataLane lean, force;
    lean.kind = DataLaneKind::lean;
    force.kind = DataLaneKind::gForce;
    for (size_t i = 0; i < series.count(); ++i) {
        const double t = static_cast<double>(i) / TelemetrySeries::rate;
        // The heading change is taken over two seconds, one on each side of t, which is why it is
        // halved below to get a rate per second.
        double turn = series.state(t + 1).heading - series.state(t - 1).heading;
        // The remainder brings the difference into -180 to 180 degrees, so crossing north is not
        // read as a near full turn: from 350 to 10 the raw -340 becomes 20, which gives 10 degrees
        // or about 0.175 rad per second. At 20 m/s that is a lateral 0.36 g, a lean of about 19.6
        // degrees and a total force of 1.06 g.
        turn = std::remainder(turn, 360.0) * std::numbers::pi / 180 / 2;
        const double lateral = series.speed()[i] * turn / 9.81;
        lean.values.push_back(
            static_cast<float>(std::clamp(std::atan(lateral) * 180 / std::numbers::pi, -60.0, 60.0)));
        // Gravity and the lateral pull are at right angles, so riding straight gives exactly 1.
        // Only the lean is clamped to 60 degrees; the force is not.
        force.values.push_back(static_cast<float>(std::sqrt(1 + lateral * lateral)));
    }
    extras.motion[DataLaneKind::lean] = std::move(lean);
    extras.motion[DataLaneKind::gForce] = std::move(force);
}

// An engine reading of a five-speed bike from the ride's speed.
EngineAnalysis engineFor(const TelemetrySeries& series) {
    EngineAnalysis engine;
    engine.rate = 10;
    engine.profile.maxRPM = 11000;
    // The second value numbers the lines from 1, while engine.line below stores indexes from 0.
    for (double ratio : {1100.0, 800.0, 620.0, 510.0, 440.0})
        engine.lines.push_back(
            {ratio, static_cast<int64_t>(engine.lines.size() + 1), false, std::nullopt, 0.2});
    for (size_t i = 0; i < series.count(); ++i) {
        const double v = series.speed()[i];
        // One line per 2.5 m/s, held at the last from 10 m/s up. At 6 m/s the index is 2, so the
        // speed reading is 1200 + 6 * 620 = 4920 rpm; at standstill it is 1200.
        const size_t gear = std::min<size_t>(4, static_cast<size_t>(v / 2.5));
        engine.rpm.push_back(static_cast<int64_t>(1200 + v * engine.lines[gear].rpmPerMps));
        // The first 40 samples of each 300 get source 2 and the others 1, so both values occur in
        // a long enough ride.
        engine.source.push_back(i % 300 < 40 ? 2 : 1);
        engine.line.push_back(static_cast<int64_t>(gear));
    }
    return engine;
}

} // namespace

RideOverlay realRideOverlay(int width, int height, double clipStart, double duration) {
    // Power, heart rate, cadence, altitude and positions from one bike computer.
    const Activity activity = ActivityFile::load(fixture("fit/developer-types-sample.fit"));
    const Activity other = ActivityFile::load(fixture("gpx/cerknicko-jezero.gpx"));

    OverlayConfig config;
    config.units = UnitSystem::metric;
    config.ftp = 250;
    config.maxHeartRate = 190;
    config.traceChannel = TraceChannel::power;
    // The full list serves twice: as the enabled widgets and as the input to the arrangement that
    // is laid out.
    std::vector<WidgetKind> all;
    for (size_t i = 0; i < widgetKindCount; ++i)
        all.push_back(widgetKindAt(i));
    config.widgets = {all.begin(), all.end()};
    // Spread over the frame as a user would, so no two stacks meet.
    for (WidgetKind kind : {WidgetKind::rpm, WidgetKind::gradient, WidgetKind::temperature})
        config.move(kind, WidgetSlot::topCenter);
    config.move(WidgetKind::gForce, WidgetSlot::topCenter);
    config.move(WidgetKind::gear, WidgetSlot::bottomRight, WidgetKind::tachometer);
    config.move(WidgetKind::timer, WidgetSlot::bottomLeft);

    const image::Size frame{static_cast<double>(width), static_cast<double>(height)};
    // Gaps, label height and map scale are all multiples of this unit, so they follow the frame
    // size and the widget scale together.
    const double u = config.widgetScale() * OverlayLayout::unit(frame);
    const image::Rect area = CompositionFactory::widgetArea(frame, {}, config.widgetScale());
    const auto placed = OverlayLayout::place(config.arrangement(all), u, area, 12 * u, std::nullopt);

    LaneOverlay lane;
    lane.series = seriesOf(activity);
    lane.timeMap = TimeMap::linear(clipStart, duration);
    lane.clipStart = clipStart;
    lane.color = Paint::color(config.riderColor(0));
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    addMotion(extras, *lane.series);
    extras.engine = engineFor(*lane.series);
    // The extras become const here, so motion and engine data must be in place before this line.
    lane.extras = std::make_shared<const RideExtras>(std::move(extras));
    lane.gaugeMax = WidgetPainter::niceGaugeMax(speed(config.units, lane.series->maxSpeed()));
    // The range is in ride time, not clip time: a clip from 100 lasting 20 s covers 100 to 120.
    const std::pair range{clipStart, clipStart + duration};
    lane.profile = ElevationProfile::make(*lane.series, *lane.extras, range, 160);
    lane.trace = TraceData::make(config.traceChannel, *lane.series, *lane.extras, range, 480);
    lane.label = WidgetPainter::label(54 * u, "Anna", std::string("Fenix ride"), lane.color);

    // The gap compares both riders and therefore goes to the renderer's globals; the other widgets
    // belong to the first lane.
    PlacedItems globals;
    for (const auto& [kind, rect] : placed) {
        if (kind == WidgetKind::gap)
            globals.emplace_back(kind, rect);
        else
            lane.items.emplace_back(kind, rect);
    }
    // The map is built for the size of its placed rectangle, so it has to wait for the layout.
    for (const auto& [kind, rect] : placed)
        if (kind == WidgetKind::map)
            lane.map = MapWidget::make(rect.size(), u, {{lane.series, lane.timeMap, lane.color, range}},
                                       config.mapStyle, lane.color);

    // This lane gets no items, so it has no widgets of its own to place. Its time map starts at 0,
    // not at clipStart.
    LaneOverlay second;
    second.series = seriesOf(other);
    second.timeMap = TimeMap::linear(0, duration);
    second.color = Paint::color(config.riderColor(1));

    RideAlignment alignment;
    alignment.method = RideAlignment::Method::manual;
    // The second mark stretches the other ride by 1 %: over a 60 s clip it stands at 60.6 s, so
    // the offset between the rides changes along the clip instead of staying constant.
    alignment.marks = {SyncMark(clipStart, 0), SyncMark(clipStart + duration, duration * 1.01)};
    alignment.aStart = clipStart;

    RideOverlay overlay;
    overlay.duration = duration;
    overlay.renderer = std::make_shared<const OverlayRenderer>(
        config, std::vector{lane, second}, globals, nullptr, alignment,
        std::pair<std::string, std::string>{"Anna", "Ben"});
    return overlay;
}

} // namespace vexa::test
