/*
 * Checks which widgets a single clip's overlay shows, and how the speed gauge and the map are
 * sized. The rides are made in memory from a chapter, an optional GPS track and optional extras,
 * so no movie is needed. The overlay asks for widgets, the factory leaves out those the ride has
 * no data for, and the tests read what is left from the renderer's first lane.
 */
#include "Render/SingleOverlay.h"

#include "Render/CompositionOperations.h"
#include "Widgets/WidgetPainter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace vexa {
namespace {

// A ride of `seconds` with a 1 Hz GPS track at `speed` m/s heading east; no
// GPS at all when speed is absent.
std::shared_ptr<const Ride> ride(double seconds, std::optional<double> speed, RideExtras extras = {}) {
    // The chapter's url is just a name; nothing here opens or writes such a file.
    Ride::Fields fields;
    Ride::Chapter chapter;
    chapter.url = "ride.mp4";
    chapter.duration = seconds;
    fields.chapters.push_back(chapter);
    // The loop includes both ends, so 60 s give 61 samples. A degree of longitude at 46° north is
    // roughly 77000 m, so the positions move at about the speed each sample states.
    if (speed)
        for (int t = 0; t <= seconds; ++t)
            fields.telemetry.gps.push_back({.time = double(t),
                                            .lat = 46.0,
                                            .lon = 14.0 + *speed * t / 77000,
                                            .alt = 300,
                                            .speed = *speed,
                                            .fix = 3,
                                            .dop = 1});
    fields.extras = std::move(extras);
    return std::make_shared<const Ride>(std::move(fields));
}

// Reads the first lane only, so the renderer must have at least one. The set drops order and
// repeats, which lets the tests compare kinds alone.
std::set<WidgetKind> kindsOf(const OverlayRenderer& renderer) {
    std::set<WidgetKind> kinds;
    for (const auto& [kind, rect] : renderer.lanes().front().items)
        kinds.insert(kind);
    return kinds;
}

// Goes through the kinds by index up to widgetKindCount, so a kind added to that range is asked
// for here too.
OverlayConfig everyWidget() {
    OverlayConfig overlay;
    for (size_t i = 0; i < widgetKindCount; ++i)
        overlay.widgets.insert(widgetKindAt(i));
    return overlay;
}

TEST(SingleOverlay, GaugeMaxComesFromTheSettingOrTheClipsTopSpeed) {
    const auto fast = ride(60, 20); // 72 km/h
    OverlayConfig overlay;
    overlay.units = UnitSystem::metric;
    const TimeMap clip({0, 10}, {10, 20});
    // The speed is 20 m/s throughout, so the top speed is 72 km/h whichever stretch the clip
    // covers.
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, *fast->series(), clip), WidgetPainter::niceGaugeMax(72));
    overlay.gaugeMax = 123;
    // A usable setting is taken as it is, without being rounded to a nice scale.
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, *fast->series(), clip), 123);
    // Unusable stored values are ignored; a ride without GPS gets the smallest scale.
    for (double stored : {0.0, -5.0, std::nan("")}) {
        overlay.gaugeMax = stored;
        EXPECT_EQ(CompositionFactory::gaugeMax(overlay, *fast->series(), clip),
                  WidgetPainter::niceGaugeMax(72));
    }
    // Clears the NaN left by the loop, so that the 20 comes from a ride without speeds and no
    // setting.
    overlay.gaugeMax.reset();
    EXPECT_EQ(CompositionFactory::gaugeMax(overlay, *ride(60, std::nullopt)->series(), clip), 20);
}

TEST(SingleOverlay, ShowsOnlyWidgetsTheRideHasDataFor) {
    const OverlayConfig overlay = everyWidget();
    const auto noGPS = ride(30, std::nullopt);
    const auto renderer = CompositionFactory::singleOverlay(*noGPS, TimeMap::linear(0, 30), 0, {0, 30}, 20,
                                                            overlay, {1920, 1080}, {});
    // The timer is the one widget that needs neither GPS nor extras.
    EXPECT_EQ(kindsOf(*renderer), (std::set<WidgetKind>{WidgetKind::timer}));

    RideExtras extras;
    Activity activity("ride", Date{});
    activity.times = {0, 1, 2};
    // The power channel exists but holds no number, which must count as having no power data.
    // Heart rate has real values over the same times and is shown.
    activity.channels[ActivityMetric::power] = {std::nan(""), std::nan(""), std::nan("")};
    activity.channels[ActivityMetric::heartRate] = {120, 121, 122};
    extras.activity = std::make_shared<const Activity>(activity);
    const auto withGPS = ride(30, 10, extras);
    const auto full = CompositionFactory::singleOverlay(*withGPS, TimeMap::linear(0, 30), 0, {0, 30}, 20,
                                                        overlay, {1920, 1080}, {});
    const auto kinds = kindsOf(*full);
    for (WidgetKind shown :
         {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::averageSpeed, WidgetKind::map,
          WidgetKind::timer, WidgetKind::heartRate, WidgetKind::elevation})
        EXPECT_TRUE(kinds.contains(shown)) << rawValue(shown);
    // Power is hidden for its NaN samples, and the tachometer and gear because this ride has no
    // engine analysis.
    for (WidgetKind hidden : {WidgetKind::power, WidgetKind::gap, WidgetKind::label, WidgetKind::lean,
                              WidgetKind::tachometer, WidgetKind::gear})
        EXPECT_FALSE(kinds.contains(hidden)) << rawValue(hidden);
    EXPECT_TRUE(full->lanes().front().map);
    EXPECT_TRUE(full->lanes().front().profile);
}

TEST(SingleOverlay, GearNeedsAFrameMatchedToAGearLine) {
    RideExtras extras;
    extras.engine = EngineAnalysis{};
    // A negative entry stands for a frame matched to no gear line; 0 is already a match.
    extras.engine->line = {-1, -1};
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::tachometer, WidgetKind::rpm, WidgetKind::gear};
    const auto unmatched = ride(10, std::nullopt, extras);
    // The engine analysis alone is enough for rpm, whether or not a frame is matched.
    EXPECT_TRUE(CompositionFactory::isAvailable(WidgetKind::rpm, *unmatched, overlay));
    EXPECT_FALSE(CompositionFactory::isAvailable(WidgetKind::gear, *unmatched, overlay));
    extras.engine->line = {-1, 0};
    // One matched frame out of two is enough. A new ride is built because the extras are handed
    // over when a ride is made.
    EXPECT_TRUE(CompositionFactory::isAvailable(WidgetKind::gear, *ride(10, std::nullopt, extras), overlay));
}

TEST(SingleOverlay, SizesGrowWithTheFrame) {
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::map};
    const auto ride4k = ride(30, 10);
    const auto renderer = CompositionFactory::singleOverlay(*ride4k, TimeMap::linear(0, 30), 0, {0, 30}, 20,
                                                            overlay, {3840, 2160}, {});
    ASSERT_TRUE(renderer->lanes().front().map);
    // The ride has no picture size of its own here, so the 640 pixels follow from the render size
    // passed in.
    EXPECT_EQ(renderer->lanes().front().map->size(), (image::Size{640, 640}));
}

} // namespace
} // namespace vexa
