// Composition building with stored overlay settings no editor writes, and
// building as a cancellable job.
#include "Core/Job.h"
#include "Render/CompareComposition.h"
#include "Render/MontageComposition.h"
#include "Render/OverlayInstruction.h"
#include "Render/OverlaySlot.h"
#include "Render/SingleComposition.h"
#include "Widgets/OverlayLayout.h"
#include "support/EastboundRide.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace vexa {
namespace {

using namespace std::chrono_literals;

// A ride of `seconds` heading east at `speed` m/s, with GPS only.
constexpr auto ride = &test::eastboundRide;

// Both rides run from 0 to the same length, so a moment in one is paired with the same moment in
// the other.
RideAlignment sameStart(double length) {
    RideAlignment alignment;
    alignment.aStart = 0;
    alignment.aEnd = length;
    alignment.bStart = 0;
    alignment.bAvailableEnd = length;
    return alignment;
}

// Digs the overlay renderer out of a finished build so tests can question it directly. The
// reference belongs to the build and must not outlive it.
const OverlayRenderer& overlayOf(const BuiltComposition& built) {
    // Casting to a reference throws if the first instruction is of another type, so the test fails
    // there instead of reading a wrong object.
    const auto& instruction =
        dynamic_cast<const OverlayInstruction&>(*built.videoComposition->instructions().front());
    const OverlaySource* overlay = instruction.plan()->overlays.front().renderer.get();
    // A comparison draws its overlay through a swappable slot, which keeps it.
    if (const auto* slot = dynamic_cast<const OverlaySlot*>(overlay)) overlay = slot->overlay().get();
    return dynamic_cast<const OverlayRenderer&>(*overlay);
}

// A map picture that never comes until it is told to stop.
class EndlessMaps : public SnapshotProvider {
  public:
    // Polls the token about once a millisecond. Without a stop request the call does not return,
    // so a build that waited for its map would hang the test, and a fetch left behind stays
    // visible in the running count.
    std::optional<image::Image> snapshot(const geo::MapRect&, int, int, MapStyle,
                                         std::stop_token stop) const override {
        ++running;
        while (!stop.stop_requested())
            std::this_thread::sleep_for(1ms);
        --running;
        return std::nullopt;
    }
    // Atomic because fetches run on other threads while the test reads it, and mutable because
    // snapshot is const. Zero means no call is still in its loop.
    mutable std::atomic<int> running = 0;
};

// One row of overlay settings. The name goes into the failure trace, and an empty gaugeMax leaves
// the gauge limit unset.
struct Absurd {
    const char* name;
    double scale;
    std::optional<double> gaugeMax;
    std::vector<OverlayColor> riderColors;
};

// The last two rows give fewer colours than a comparison has riders, so picking a colour by rider
// index must cope with a short or empty list.
const Absurd absurdSettings[] = {
    {"scale 40", 40, std::nullopt, {OverlayColor::orange(), OverlayColor::cyan()}},
    {"scale NaN", NAN, std::nullopt, {OverlayColor::orange(), OverlayColor::cyan()}},
    {"scale 1e9", 1e9, std::nullopt, {OverlayColor::orange(), OverlayColor::cyan()}},
    {"scale 0, gauge NaN", 0, NAN, {OverlayColor::orange(), OverlayColor::cyan()}},
    {"scale -3, gauge -20", -3, -20, {OverlayColor::orange(), OverlayColor::cyan()}},
    {"one rider colour", 1, 1e300, {OverlayColor::cyan()}},
    {"no rider colour", 1, std::nullopt, {}},
};

// Copies the values over unchanged, so any limiting has to happen inside the build or the drawing.
OverlayConfig configured(const Absurd& settings, std::set<WidgetKind> widgets) {
    OverlayConfig overlay;
    overlay.widgets = std::move(widgets);
    overlay.scale = settings.scale;
    overlay.gaugeMax = settings.gaugeMax;
    overlay.riderColors = settings.riderColors;
    return overlay;
}

// Every widget drawn, none larger than the largest widget at the largest scale
// (320 units at 4 times), none vanished.
void expectSaneWidgets(const OverlayRenderer& renderer, image::Size frame, size_t expected) {
    // The largest widget is 4 × 320 = 1280 units, turned into pixels by the frame's unit, with 1
    // pixel of slack.
    const double largest = OverlayConfig::maxScale * 320 * OverlayLayout::unit(frame) + 1;
    const auto drawn = renderer.render(5);
    EXPECT_EQ(drawn.size(), expected);
    for (const WidgetImage& widget : drawn) {
        ASSERT_TRUE(widget.image);
        // The lower bound catches widgets that a scale of 0 or -3 would shrink to nothing.
        EXPECT_GE(widget.image->width(), 8);
        EXPECT_GE(widget.image->height(), 8);
        EXPECT_LE(widget.rect.width, largest);
        EXPECT_LE(widget.rect.height, largest);
    }
}

TEST(BuildGuards, SingleRideWithAbsurdOverlaySettingsDrawsSaneWidgets) {
    const auto rode = ride(30, 12);
    const image::Size frame{640, 360};
    for (const Absurd& settings : absurdSettings) {
        SCOPED_TRACE(settings.name);
        const auto overlay = configured(
            settings, {WidgetKind::speedometer, WidgetKind::odometer, WidgetKind::timer, WidgetKind::map});
        const BuiltComposition built = CompositionFactory::single(
            {.ride = rode, .duration = 30, .overlay = overlay, .renderSize = frame});
        const OverlayRenderer& renderer = overlayOf(built);
        ASSERT_EQ(renderer.lanes().size(), 1u);
        const double gauge = renderer.lanes()[0].gaugeMax;
        // isfinite rejects NaN and infinity, and the second half rejects the -20 row, so a usable
        // limit must have replaced those settings.
        EXPECT_TRUE(std::isfinite(gauge) && gauge > 0) << gauge;
        expectSaneWidgets(renderer, frame, 4);
        ASSERT_TRUE(built.widgetArea);
        EXPECT_GT(built.widgetArea->width, 0);
        EXPECT_GT(built.widgetArea->height, 0);
    }
}

TEST(BuildGuards, ComparisonWithAbsurdOverlaySettingsDrawsSaneWidgets) {
    const image::Size frame{640, 360};
    for (const Absurd& settings : absurdSettings) {
        SCOPED_TRACE(settings.name);
        CompositionFactory::CompareRequest request;
        // At 10 and 14 m/s the riders are 50 m and 70 m along after 5 s, so the gap panel read
        // below has a real lead to describe.
        request.a = ride(30, 10);
        request.b = ride(30, 14);
        request.alignment = sameStart(30);
        request.renderSize = frame;
        request.names = {"Ana", "Bo"};
        request.overlay = configured(
            settings, {WidgetKind::speedometer, WidgetKind::timer, WidgetKind::gap, WidgetKind::map});
        const BuiltComposition built = CompositionFactory::compare(request);
        const OverlayRenderer& renderer = overlayOf(built);
        ASSERT_EQ(renderer.lanes().size(), 2u);
        // Two speedometers, two timers, the gap and the shared map.
        expectSaneWidgets(renderer, frame, 6);
        const OverlayRenderer::PanelText gap = renderer.gapText(5);
        EXPECT_FALSE(gap.label.empty());
    }
}

TEST(BuildGuards, ACancelledBuildEndsAtOnceAndLeavesNoMapFetchBehind) {
    // Shared by the builds below, so its running count covers them together.
    const auto maps = std::make_shared<EndlessMaps>();
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::speedometer, WidgetKind::map};
    overlay.mapStyle = MapStyle::standard;
    const auto rode = ride(600, 12);

    // Not cancelled: the build returns without waiting for the map picture, which stays on its way.
    {
        std::vector<double> fractions;
        // The empty braces pass a stop token that can never be triggered, so this build has to run
        // to its end.
        const BuiltComposition built = CompositionFactory::single(
            {.ride = rode, .duration = 600, .overlay = overlay, .renderSize = {640, 360}, .maps = maps}, {},
            [&](double f) { fractions.push_back(f); });
        ASSERT_EQ(built.mapFetches.size(), 1u);
        // Still unsettled here, which shows the build came back before its picture did.
        EXPECT_FALSE(built.mapFetches[0]->isSettled());
        ASSERT_FALSE(fractions.empty());
        // Progress must close at exactly 1 and, by the sorted check, never step back.
        EXPECT_EQ(fractions.back(), 1);
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        // An export would wait up to its limit; here the limit is short.
        built.settleMaps(20ms);
        // The picture cannot arrive, so the fetch is settled by running out of time.
        EXPECT_TRUE(built.mapFetches[0]->isSettled());
    }
    // Read after the block closes, when the build is gone: no fetch may still be inside snapshot
    // by then.
    EXPECT_EQ(maps->running, 0);

    // Cancelled once the overlay, map fetch included, is made, as the app does when a newer build replaces
    // it. Ending at once means not building on to the end; how quickly is the benchmarks' concern.
    enum class Kind { single, compare, montage };
    for (const Kind kind : {Kind::single, Kind::compare, Kind::montage}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Made afresh for each kind, because a stop request cannot be taken back.
        std::stop_source stop;
        // Atomic because the montage may call cancel from several worker threads.
        std::atomic<bool> finishedAfterStop = false;
        // The montage reports its overlays from the worker pool, after its first half.
        const double at = kind == Kind::montage ? 0.5 : 0.8;
        const auto cancel = [&](double f) {
            // Tested before the stop is requested, so the report that triggers the stop does not
            // count. For a single build, 0.8 requests it; a later report of 1 would then set the
            // flag.
            if (stop.stop_requested() && f >= 1) finishedAfterStop = true;
            if (f >= at) stop.request_stop();
        };
        // Builds the chosen kind with the same overlay, maps, token and callback, so the checks
        // after it hold for the three alike.
        const auto build = [&] {
            if (kind == Kind::single)
                return CompositionFactory::single({.ride = rode,
                                                   .duration = 600,
                                                   .overlay = overlay,
                                                   .renderSize = {640, 360},
                                                   .maps = maps},
                                                  stop.get_token(), cancel);
            if (kind == Kind::compare) {
                CompositionFactory::CompareRequest request;
                request.a = rode;
                request.b = ride(600, 14);
                request.alignment = sameStart(600);
                request.renderSize = {640, 360};
                request.overlay = overlay;
                request.maps = maps;
                return CompositionFactory::compare(request, stop.get_token(), cancel);
            }
            std::vector<MontageSegment> clips;
            // Eight one-minute clips, from 0–60 s up to 420–480 s, lie within the 600 s ride and
            // give the worker pool several overlays to make.
            for (int minute = 0; minute < 8; ++minute)
                clips.emplace_back(rode, minute * 60.0, minute * 60.0 + 60, Framing::centered(),
                                   ImageAdjustments(), ClipTransition::cut);
            return CompositionFactory::montage(
                {.segments = clips, .overlay = overlay, .renderSize = {640, 360}, .maps = maps},
                stop.get_token(), cancel);
        };
        EXPECT_THROW(build(), Cancelled);
        // Shows that progress reached the threshold, so the exception came after the request and
        // not from some earlier failure.
        ASSERT_TRUE(stop.stop_requested());
        EXPECT_FALSE(finishedAfterStop) << "the cancelled build ran on to its end";
        // Read at once, without a grace period: the build must have stopped its fetches and seen
        // them return before Cancelled reached the caller.
        EXPECT_EQ(maps->running, 0) << "a map fetch outlived the cancelled build";
    }
}

} // namespace
} // namespace vexa
