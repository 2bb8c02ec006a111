/*
 * Builds the two-ride comparison: a media composition with one video track per ride, and a render
 * plan that puts each track in its lane under one shared overlay. The timing is settled first,
 * since track insertion, overlay and final length all read the same pair of time maps. Ride A runs
 * in real time in both modes, while ride B is either laid the same way or cut into pieces and
 * retimed to follow its map. When a finished comparison is handed in for restyling, its tracks are
 * kept and only a new overlay is made.
 */
#include "Render/CompareComposition.h"

#include "Core/VexaError.h"
#include "Render/AdjustRef.h"
#include "Render/CompareOverlay.h"
#include "Render/CompositionOperations.h"
#include "Render/FramingRef.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "Render/OverlaySlot.h"
#include "Render/RenderPlan.h"
#include "Render/RideTracks.h"
#include "Widgets/LogoPainter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vexa::CompositionFactory {

namespace {

constexpr double positionLockedStep = 0.5;

// The nearest whole number, halves going up.
double nearest(double value) {
    return std::floor(value + 0.5);
}

// A cap that is not a finite number is no cap; none goes below the shortest comparison.
std::optional<double> durationCap(std::optional<double> maxDuration) {
    if (!maxDuration || !std::isfinite(*maxDuration)) return std::nullopt;
    return std::max(*maxDuration, shortestComparison);
}

// Map B cut to its points up to `cap`, never fewer than two.
TimeMap cutAt(const TimeMap& map, double cap) {
    // Finds the first point past the cap; everything before it is kept. Points 0, 0.5, 1.0, 1.5
    // with a cap of 1.2 keep the first three. At least two are kept where the map has them,
    // because a single point describes no piece to play.
    const std::vector<double>& comp = map.comp();
    const size_t first =
        size_t(std::find_if(comp.begin(), comp.end(), [cap](double c) { return c > cap; }) - comp.begin());
    const size_t kept = std::min(comp.size(), std::max<size_t>(first, 2));
    return TimeMap({comp.begin(), comp.begin() + long(kept)},
                   {map.src().begin(), map.src().begin() + long(kept)});
}

// Holds the map's last source time until `duration` when it ends before.
TimeMap heldUntil(const TimeMap& map, double duration) {
    // Repeating the last source time makes a final piece with no source length, which insertWarped
    // shows as one frame stretched over the remaining time.
    if (map.duration() >= duration) return map;
    std::vector<double> comp = map.comp();
    std::vector<double> src = map.src();
    comp.push_back(duration);
    src.push_back(src.back());
    return TimeMap(std::move(comp), std::move(src));
}

} // namespace

// The lanes meet without a gap and the divider lies across the seam, covering half its thickness
// of each. The seam is rounded to a whole pixel and the second lane takes the rest, so the two
// always add up to the frame: a width of 1081 gives 541 and 540. The thickness comes from the
// width in both layouts, 3 pixels at 1920 and never under 2.
CompareLanes compareLanes(image::Size renderSize, CompareLayout layout) {
    const double w = renderSize.width;
    const double h = renderSize.height;
    const double c = nearest(std::max(w / 640, 2.0));
    CompareLanes result;
    if (layout == CompareLayout::sideBySide) {
        const double d = nearest(w / 2);
        result.lanes = {image::Rect{0, 0, d, h}, image::Rect{d, 0, w - d, h}};
        result.divider = {d - c / 2, 0, c, h};
    } else {
        const double e = nearest(h / 2);
        result.lanes = {image::Rect{0, 0, w, e}, image::Rect{0, e, w, h - e}};
        result.divider = {0, e - c / 2, w, c};
    }
    return result;
}

CompareTiming compareTiming(const RideAlignment& alignment, CompareMode mode,
                            std::optional<double> maxDuration) {
    const std::optional<double> cap = durationCap(maxDuration);
    if (mode == CompareMode::race) {
        // The floor goes on before the cap, and the cap itself is never below the floor, so the
        // result stays at 0.1 s or more in either case.
        double duration = std::max(alignment.raceDuration(), shortestComparison);
        if (cap) duration = std::min(duration, *cap);
        return {TimeMap::linear(alignment.aStart, duration), TimeMap::linear(alignment.bStart, duration),
                duration};
    }
    auto [a, b] = alignment.positionLockedMaps(positionLockedStep);
    // A is rebuilt as a straight line of exactly the capped length, while B can only be cut at its
    // existing points.
    if (cap && a.duration() > *cap) {
        a = TimeMap::linear(alignment.aStart, *cap);
        b = cutAt(b, *cap);
    }
    // A is extended at real-time pace from its own first source time; B keeps its points and holds
    // its last place.
    if (a.duration() < shortestComparison) {
        a = TimeMap::linear(a.src().front(), shortestComparison);
        b = heldUntil(b, shortestComparison);
    }
    // Read before the return, because a is moved from there and the list is evaluated left to
    // right.
    const double duration = a.duration();
    return {std::move(a), std::move(b), duration};
}

void insertSpan(const Ride& ride, double start, double length, media::CompositionTrack& video,
                media::CompositionTrack* audio, double at) {
    // A stretch that starts before the recording shows black until the recording begins.
    const double lead = std::min(std::max(start, 0.0) - start, std::max(length, 0.0));
    // With start -2 and length 5 placed at 0, the lead is 2: black covers 0 to 2, then the ride
    // plays its first 3 seconds from there. With start -8 the lead is limited to the full 5
    // seconds and no ride time is left.
    if (lead > 0) video.insertEmptyTimeRange({compositionTime(at), compositionTime(lead)});
    layRide(ride, std::max(start, 0.0), length - lead, at + lead, video, audio);
}

// Works through neighbouring pairs of map points in order. Each piece is first laid at source pace
// and then squeezed or stretched into its span, which has to be done before the next piece is
// inserted at its own composition time.
void insertWarped(const Ride& ride, const TimeMap& map, media::CompositionTrack& video,
                  double frameDuration) {
    const std::vector<double>& comp = map.comp();
    const std::vector<double>& src = map.src();
    for (size_t i = 0; i + 1 < comp.size(); ++i) {
        const media::MediaTime at = compositionTime(comp[i]);
        // The difference of two converted times, not a converted difference, so a piece ends
        // exactly where the next begins. Points that fall on the same media time give an empty
        // span and are skipped.
        const media::MediaTime span = compositionTime(comp[i + 1]) - at;
        if (span.value <= 0) continue;
        // When B stands still the source times are equal, and without this minimum there would be
        // nothing to stretch. At 30 fps a standstill of 0.5 s becomes one frame of 1/30 s drawn
        // out to 0.5 s, while one source second in the same span plays at double speed.
        const double length = std::max(frameDuration, src[i + 1] - src[i]);
        insertSpan(ride, src[i], length, video, nullptr, comp[i]);
        // Past the ride's end the piece is black, so the retiming keeps its proportions.
        const media::MediaTime trackEnd = video.timeRange().endExclusive();
        const media::MediaTime end = max(trackEnd, at + compositionTime(length));
        if (trackEnd < end) video.insertEmptyTimeRange(media::TimeRange::fromStartEnd(trackEnd, end));
        // The range scaled includes the black padding. If a 1 s piece has only 0.6 s of ride left
        // and goes into 0.5 s, the picture takes 0.3 s and black the other 0.2 s.
        video.scaleTimeRange(media::TimeRange::fromStartEnd(at, end), span);
    }
}

namespace {

// The result holds plain pointers into both arguments, so it must not outlive them; overlayOf uses
// it up within one call.
CompareOverlayInput overlayInput(const CompareRequest& request, const CompareTiming& timing) {
    CompareOverlayInput input;
    input.a = request.a.get();
    input.b = request.b.get();
    input.mapA = &timing.a;
    input.mapB = &timing.b;
    input.lanes = compareLanes(request.renderSize, request.layout);
    input.layout = request.layout;
    input.names = request.names;
    input.alignment = &request.alignment;
    return input;
}

std::shared_ptr<const OverlayRenderer> overlayOf(const CompareRequest& request, const CompareTiming& timing) {
    return compareOverlay(overlayInput(request, timing), request.overlay, request.renderSize,
                          request.safeInsets, request.maps);
}

// Copies the shown comparison, so it shares the same tracks and overlay slot. The old map fetches
// are cleared first, leaving just those the new overlay needs. The new overlay is set beside the
// slot rather than put into it, so what is on screen does not change here.
BuiltComposition restyled(const BuiltComposition& shown, std::shared_ptr<const OverlayRenderer> overlay) {
    BuiltComposition built = shown;
    built.mapFetches.clear();
    built.addMapFetches(*overlay);
    built.restyledOverlay = std::move(overlay);
    return built;
}

} // namespace

// Runs in stages with a stop check and a progress report between them: timing, tracks, overlay,
// then the render plan and the video composition.
BuiltComposition compare(const CompareRequest& request, std::stop_token stop, const Progress& progress) {
    if (!request.a || !request.b) throw VexaError::exportFailed("no rides to compare");
    throwIfStopped(stop);
    const Ride& a = *request.a;
    const Ride& b = *request.b;
    const CompareTiming timing = compareTiming(request.alignment, request.mode, request.maxDuration);
    const double duration = timing.duration;
    // Without an overlay slot there is nothing for a new overlay to go into, so such a request is
    // built in full.
    if (request.restyle && request.restyle->overlaySlot) {
        BuiltComposition built = restyled(*request.restyle, overlayOf(request, timing));
        progress(1);
        return built;
    }

    auto composition = std::make_shared<media::Composition>();
    media::CompositionTrack& videoA = composition->addTrack(media::MediaType::video);
    media::CompositionTrack& videoB = composition->addTrack(media::MediaType::video);
    // Stays null for a silent comparison, so the choices below can pass it on without testing for
    // that again.
    media::CompositionTrack* sound =
        request.audio == CompareAudio::none ? nullptr : &composition->addTrack(media::MediaType::audio);
    const bool locked = request.mode == CompareMode::positionLocked;
    const double aStart = timing.a.src().front();
    insertSpan(a, aStart, duration, videoA, locked || request.audio == CompareAudio::a ? sound : nullptr, 0);
    if (locked)
        insertWarped(b, timing.b, videoB, 1 / std::max(b.frameRate(), 1.0));
    else
        insertSpan(b, timing.b.src().front(), duration, videoB,
                   request.audio == CompareAudio::b ? sound : nullptr, 0);
    progress(0.4);
    throwIfStopped(stop);

    const CompareLanes lanes = compareLanes(request.renderSize, request.layout);
    auto overlay = overlayOf(request, timing);
    // The slot shares the overlay instead of taking it over, because its map fetches are still to
    // be collected at the end.
    auto slot = std::make_shared<OverlaySlot>(overlay);
    progress(0.8);
    throwIfStopped(stop);

    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = request.renderSize;
    std::vector<LaneGeometry> geometry;
    const std::array<const Ride*, 2> rides{&a, &b};
    const std::array<Framing, 2> framings{request.framings.first, request.framings.second};
    const std::array<ImageAdjustments, 2> adjustments{request.adjustments.first, request.adjustments.second};
    const std::array<int32_t, 2> trackIDs{videoA.trackID(), videoB.trackID()};
    // Index 0 is ride A in every array here and in the lanes, and the order must stay the same in
    // all of them.
    for (size_t i = 0; i < rides.size(); ++i) {
        RenderPlan::Lane lane;
        lane.trackID = trackIDs[i];
        lane.rect = lanes.lanes[i];
        lane.orientation = rides[i]->orientation();
        lane.framing = std::make_shared<FramingRef>(framings[i]);
        lane.adjust = std::make_shared<AdjustRef>(adjustments[i]);
        plan->lanes.push_back(lane);
        LaneGeometry lanePlace;
        lanePlace.rect = lane.rect;
        lanePlace.sourceSize = {rides[i]->displaySize().width, rides[i]->displaySize().height};
        // The plan's lane and the returned geometry point to the same framing and adjustment
        // objects, not to copies.
        lanePlace.framing = lane.framing;
        lanePlace.adjust = lane.adjust;
        geometry.push_back(lanePlace);
    }
    plan->overlays = {RenderPlan::TimedOverlay::always(slot)};
    plan->dividers = {lanes.divider};
    if (request.overlay.logo)
        if (auto placed = LogoPainter::place(*request.overlay.logo, request.renderSize, request.safeInsets))
            plan->logo = RenderPlan::Logo{std::move(placed->image), placed->rect};

    trimTracks(*composition, duration);
    // The output rate is worked out from ride A's rate and the requested maximum; B's rate has no
    // part in it.
    const media::MediaTime frame = frameDuration(a.frameRate(), request.maxFPS);
    auto instruction = std::make_shared<OverlayInstruction>(
        media::TimeRange{media::MediaTime::zero(), compositionTime(duration)}, plan);
    auto videoComposition = std::make_shared<media::VideoComposition>(
        media::RenderSize{int(std::lround(request.renderSize.width)),
                          int(std::lround(request.renderSize.height))},
        frame, std::vector<std::shared_ptr<const media::VideoInstruction>>{instruction},
        [] { return std::make_unique<OverlayCompositor>(); });

    BuiltComposition built;
    built.composition = std::move(composition);
    built.videoComposition = std::move(videoComposition);
    built.duration = duration;
    built.renderSize = request.renderSize;
    built.frameRate = 1 / frame.seconds();
    built.lanes = std::move(geometry);
    built.addMapFetches(*overlay);
    built.overlaySlot = std::move(slot);
    progress(1);
    return built;
}

} // namespace vexa::CompositionFactory
