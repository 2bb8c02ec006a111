/*
 * Builds everything needed to play or export one ride with its overlay. The request is first
 * turned into two windows, the clip and the stretch to hold. The held stretch is laid on the
 * tracks and sets the duration, while the clip sets where figures count from and what the route
 * and gauge scale cover. The overlay, framing, adjustments and logo then go into one render plan,
 * which a single instruction carries for the whole duration.
 */
#include "Render/SingleComposition.h"

#include "Core/VexaError.h"
#include "Render/CompositionOperations.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "Render/RideTracks.h"
#include "Render/SingleOverlay.h"
#include "Widgets/LogoPainter.h"
#include "Widgets/WidgetPainter.h"

#include <algorithm>
#include <cmath>

namespace vexa::CompositionFactory {

namespace {

constexpr double shortest = 0.1;

// A window of the ride: from `start` for `length`, clamped to the ride and at least 0.1 s long.
std::pair<double, double> clampedWindow(double rideDuration, double start, double length) {
    // The minimum length is applied last and so wins over the ride's end: in a 60 s ride, a start
    // of 59.95 gives {59.95, 0.1}. A negative length also becomes 0.1.
    const double s = std::fmax(std::fmin(start, rideDuration), 0);
    const double d = std::fmax(std::fmin(rideDuration - s, length), shortest);
    return {s, d};
}

} // namespace

BuiltComposition single(const SingleRequest& request, std::stop_token stop, const Progress& progress) {
    if (!request.ride) throw VexaError::exportFailed("no ride to build");
    const Ride& ride = *request.ride;
    const OverlayConfig& overlay = request.overlay;
    const image::Size renderSize = request.renderSize;
    const image::Insets& safeInsets = request.safeInsets;
    const auto& playback = request.playback;
    throwIfStopped(stop);
    const double rideDuration = ride.duration();
    const auto [s, d] = clampedWindow(rideDuration, request.start, request.duration);
    const auto [ps, pd] =
        playback ? clampedWindow(rideDuration, playback->lower, playback->upper - playback->lower)
                 : std::pair{s, d};

    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& video = composition->addTrack(media::MediaType::video);
    // One chapter with sound is enough for an audio track; with none, no empty track is added.
    const bool hasSound =
        std::any_of(ride.chapters().begin(), ride.chapters().end(),
                    [](const Ride::Chapter& chapter) { return chapter.audioTrack.has_value(); });
    media::CompositionTrack* audio = hasSound ? &composition->addTrack(media::MediaType::audio) : nullptr;
    layRide(ride, ps, pd, 0, video, audio);
    progress(0.3);
    throwIfStopped(stop);

    // Composition time 0 to pd runs over ride time ps to ps + pd. With a clip from 20 s and
    // playback from 0 s, composition time 5 is ride time 5, which lies before the clip.
    const TimeMap timeMap({0, pd}, {ps, ps + pd});
    // The scale is taken over the clip rather than the held stretch, so widening `playback` does
    // not change the gauge.
    const double scaleMax = ride.series() ? gaugeMax(overlay, *ride.series(), TimeMap({0, d}, {s, s + d}))
                                          : WidgetPainter::niceGaugeMax(0);
    const auto renderer = singleOverlay(ride, timeMap, s, {s, s + d}, scaleMax, overlay, renderSize,
                                        safeInsets, request.maps, stop);
    progress(0.8);
    throwIfStopped(stop);

    // The same two objects go into the plan's lane and into the lane returned in `built`, so both
    // refer to one framing and one set of adjustments.
    const auto framingRef = std::make_shared<FramingRef>(request.framing);
    const auto adjustRef = std::make_shared<AdjustRef>(request.adjust);
    const image::Rect frame{0, 0, renderSize.width, renderSize.height};
    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = renderSize;
    plan->lanes.push_back(
        {video.trackID(), frame, ride.orientation(), framingRef, adjustRef, std::nullopt, std::nullopt});
    RenderPlan::TimedOverlay timed;
    timed.renderer = renderer;
    plan->overlays.push_back(timed);
    // singleOverlay places the logo with these same arguments, so the widgets were laid out around
    // the rectangle used here.
    if (overlay.logo)
        if (auto placed = LogoPainter::place(*overlay.logo, renderSize, safeInsets))
            plan->logo = RenderPlan::Logo{placed->image, placed->rect};

    throwIfStopped(stop);
    const media::MediaTime frameTime = frameDuration(ride.frameRate(), request.maxFPS);
    trimTracks(*composition, pd);
    const media::TimeRange whole{media::MediaTime::zero(), compositionTime(pd)};
    auto videoComposition = std::make_shared<const media::VideoComposition>(
        media::RenderSize{static_cast<int>(renderSize.width), static_cast<int>(renderSize.height)}, frameTime,
        std::vector<std::shared_ptr<const media::VideoInstruction>>{
            std::make_shared<const OverlayInstruction>(whole, plan)},
        [] { return std::make_unique<OverlayCompositor>(); });

    BuiltComposition built;
    built.composition = composition;
    built.videoComposition = std::move(videoComposition);
    built.duration = pd;
    built.renderSize = renderSize;
    // Taken from the frame time in use, after maxFPS had its say, not from the ride's own rate.
    built.frameRate = 1 / frameTime.seconds();
    built.lanes.push_back(
        {frame, {ride.displaySize().width, ride.displaySize().height}, framingRef, adjustRef, std::nullopt});
    built.widgets.emplace_back(std::nullopt, *renderer);
    built.widgetArea = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    built.addMapFetches(*renderer);
    progress(1);
    return built;
}

} // namespace vexa::CompositionFactory
