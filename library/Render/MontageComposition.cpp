#include "Render/MontageComposition.h"

#include "Core/VexaError.h"
#include "Render/BlankVideo.h"
#include "Render/CompositionOperations.h"
#include "Render/MontageAudio.h"
#include "Render/MontageClipTiming.h"
#include "Render/MontageFrames.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "Render/PhotoSchedule.h"
#include "Render/RideTracks.h"
#include "Render/SingleOverlay.h"
#include "Widgets/LogoPainter.h"
#include "Widgets/WidgetPainter.h"
#include "platform/concurrency/TaskGroup.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>

namespace vexa::CompositionFactory {

namespace {

constexpr double photoOversize = 1.5; // photos decoded this much larger than the frame, for framing

// One kept entry: its segment, where it lies in composition time and what draws it.
struct Entry {
    const MontageSegment* segment = nullptr;
    double start = 0; // composition seconds
    double end = 0;
    RenderPlan::Lane lane;
    std::shared_ptr<const OverlayRenderer> renderer; // none for a photo
};

// The speedometer's scale shared by every clip, so it does not jump at a cut.
double sharedGaugeMax(const OverlayConfig& overlay, const std::vector<const MontageSegment*>& kept) {
    std::optional<double> largest;
    for (const MontageSegment* segment : kept)
        if (const Ride* ride = segment->ride()) {
            const TimeMap clip({segment->start, segment->end}, {segment->start, segment->end});
            const double scale = gaugeMax(overlay, *ride->series(), clip);
            largest = std::max(largest.value_or(scale), scale);
        }
    return largest ? *largest : WidgetPainter::niceGaugeMax(0);
}

// The plan of one stretch: its lanes and, for the rides among them, their overlays.
std::shared_ptr<RenderPlan> makePlan(image::Size renderSize, std::vector<RenderPlan::Lane> lanes,
                                     std::vector<RenderPlan::TimedOverlay> overlays,
                                     const std::optional<RenderPlan::Logo>& logo,
                                     const std::optional<FrameFade>& fade,
                                     const std::shared_ptr<const PhotoSchedule>& photos) {
    auto plan = std::make_shared<RenderPlan>();
    plan->photos = photos;
    plan->renderSize = renderSize;
    plan->lanes = std::move(lanes);
    plan->overlays = std::move(overlays);
    plan->logo = logo;
    plan->fade = fade;
    return plan;
}

} // namespace

BuiltComposition montage(const MontageRequest& request, std::stop_token stop, const Progress& progress) {
    const std::vector<MontageSegment>& segments = request.segments;
    const OverlayConfig& overlay = request.overlay;
    const image::Size renderSize = request.renderSize;
    const image::Insets& safeInsets = request.safeInsets;
    const MontageMetrics metrics = request.metrics;
    throwIfStopped(stop);
    // The clip timing the app shows decides what is kept and where it lies.
    // Preview, export and post all sample the movie at whole frames: each
    // entry ends on the frame nearest its end, so a cut shows on the frame
    // nearest it and the movie has the frames of the timeline's length.
    const std::vector<std::optional<MontageSegment>> present(segments.begin(), segments.end());
    const FramedMontage framed(present, request.maxFPS);
    const MontageClipTiming& clips = framed.timing;
    std::vector<const MontageSegment*> kept;
    for (size_t i : clips.keptClips)
        kept.push_back(&segments[i]);
    if (kept.empty()) throw VexaError::exportFailed("the timeline is empty");
    const media::MediaTime frameTime = framed.frame;
    const MontageTiming& timing = clips.kept;
    const double total = timing.duration;

    // Entries that overlap lie on alternate tracks, so both pictures are there to blend.
    auto composition = std::make_shared<media::Composition>();
    const size_t trackCount = timing.hasOverlaps() ? 2 : 1;
    std::vector<media::CompositionTrack*> videoTracks, audioTracks;
    for (size_t k = 0; k < trackCount; ++k)
        videoTracks.push_back(&composition->addTrack(media::MediaType::video));
    const bool hasSound = std::any_of(kept.begin(), kept.end(), [](const MontageSegment* segment) {
        return segment->ride() && segment->ride()->hasAudio();
    });
    if (hasSound)
        for (size_t k = 0; k < trackCount; ++k)
            audioTracks.push_back(&composition->addTrack(media::MediaType::audio));

    const double scaleMax = sharedGaugeMax(overlay, kept);
    const int photoPixels =
        static_cast<int>(std::ceil(std::max(renderSize.width, renderSize.height) * photoOversize));
    const image::Rect frame{0, 0, renderSize.width, renderSize.height};

    std::vector<Entry> entries;
    std::vector<LaneGeometry> geometry;
    std::vector<PhotoSchedule::Entry> photos;
    // Laying the pieces is the first half of the work, the overlays the second.
    const Progress laying = progress.part(0, 0.5);
    for (size_t i = 0; i < kept.size(); ++i) {
        throwIfStopped(stop);
        laying(static_cast<double>(i) / static_cast<double>(kept.size()));
        const MontageSegment& segment = *kept[i];
        Entry entry;
        entry.segment = &segment;
        entry.start = timing.starts[i];
        entry.end = entry.start + timing.durations[i];
        media::CompositionTrack& video = *videoTracks[i % trackCount];
        media::CompositionTrack* audio = hasSound ? audioTracks[i % trackCount] : nullptr;

        entry.lane.trackID = video.trackID();
        entry.lane.rect = frame;
        entry.lane.framing = std::make_shared<FramingRef>(segment.framing);
        entry.lane.adjust = std::make_shared<AdjustRef>(segment.adjust);
        image::Size sourceSize;
        if (const Ride* ride = segment.ride()) {
            layRide(*ride, std::max(segment.start, 0.0), timing.durations[i], entry.start, video, audio);
            entry.lane.orientation = ride->orientation();
            sourceSize = {ride->displaySize().width, ride->displaySize().height};
        } else {
            const auto photo = std::get<std::shared_ptr<const Photo>>(segment.source);
            BlankVideo::shared().insert(timing.durations[i], video, entry.start);
            RenderPlan::Still still{photo, photoPixels, std::nullopt};
            if (segment.slowZoom)
                still.motion = PhotoMotion{{entry.start, entry.end}, PhotoMotion::slowZoomEnd};
            entry.lane.still = std::move(still);
            sourceSize = {photo->pixelSize().width, photo->pixelSize().height};
            photos.push_back({photo, photoPixels, entry.start, entry.end});
        }
        geometry.push_back(
            {frame, sourceSize, entry.lane.framing, entry.lane.adjust, ClosedRange{entry.start, entry.end}});
        entries.push_back(std::move(entry));
    }
    const auto schedule = photos.empty() ? nullptr : std::make_shared<const PhotoSchedule>(std::move(photos));
    // The first frames' photos start decoding now; the compositor asks for the rest as it goes.
    if (schedule) schedule->reach(0);

    // Figures count from the clip's start or the ride's, and the route-based
    // widgets cover the clip or the whole ride.
    const bool perClip = metrics == MontageMetrics::perClip;
    const auto clipStart = [&](const Entry& entry) { return perClip ? entry.segment->start : 0.0; };
    using RouteKey = std::tuple<const Ride*, double, double>;
    const auto routeKey = [&](const Entry& entry) {
        const MontageSegment& segment = *entry.segment;
        return perClip ? RouteKey{segment.ride(), segment.start, segment.end}
                       : RouteKey{segment.ride(), 0.0, segment.ride()->duration()};
    };
    const auto timeMap = [](const Entry& entry) {
        const double start = entry.segment->start;
        return TimeMap({entry.start, entry.end}, {start, start + entry.end - entry.start});
    };
    // The first clip over each route is assembled in full, side by side with
    // the others, so routes are drawn and map pictures fetched in parallel;
    // later clips over the same route take its drawings on their own timeline.
    std::map<RouteKey, size_t> firstOverRoute;
    std::vector<size_t> firsts, retimed;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].segment->ride())
            (firstOverRoute.emplace(routeKey(entries[i]), i).second ? firsts : retimed).push_back(i);
    const Progress assembling = progress.part(0.5, 0.95);
    std::atomic<size_t> assembled = 0;
    concurrency::TaskGroup assembly(stop);
    for (size_t i : firsts) {
        assembly.run([&, i] {
            Entry& first = entries[i];
            const auto [ride, from, to] = routeKey(first);
            first.renderer = singleOverlay(*ride, timeMap(first), clipStart(first), {from, to}, scaleMax,
                                           overlay, renderSize, safeInsets, request.maps, stop);
            assembling(static_cast<double>(++assembled) / static_cast<double>(firsts.size()));
        });
    }
    assembly.wait();
    throwIfStopped(stop);
    for (size_t i : retimed) {
        Entry& entry = entries[i];
        const Entry& first = entries[firstOverRoute.at(routeKey(entry))];
        entry.renderer = retimedOverlay(*first.renderer, overlay, timeMap(entry), clipStart(entry));
    }
    std::vector<PlacedWidgets> widgets;
    for (const Entry& entry : entries)
        if (entry.renderer) widgets.emplace_back(ClosedRange{entry.start, entry.end}, *entry.renderer);

    std::optional<RenderPlan::Logo> logo;
    throwIfStopped(stop);
    if (overlay.logo)
        if (auto placed = LogoPainter::place(*overlay.logo, renderSize, safeInsets))
            logo = RenderPlan::Logo{std::move(placed->image), placed->rect};
    const FrameFade fade(request.startFade, request.endFade, total);
    const std::optional<FrameFade> pictureFade = fade.isNone() ? std::nullopt : std::optional(fade);

    // Each entry plays alone up to the overlap with the next, then the two
    // share a stretch with the next one entering by its transition. Bounds are
    // kept in ticks so the instructions meet exactly.
    std::vector<std::shared_ptr<const media::VideoInstruction>> instructions;
    double previous = 0;
    const auto addInstruction = [&](double end, std::shared_ptr<RenderPlan> plan) {
        const media::MediaTime from = compositionTime(previous), until = compositionTime(end);
        if (from < until)
            instructions.push_back(std::make_shared<OverlayInstruction>(
                media::TimeRange::fromStartEnd(from, until), std::move(plan)));
        previous = end;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const double overlap = i + 1 < entries.size() ? timing.overlaps[i + 1] : 0;
        const double soloEnd = entry.end - overlap;
        if (previous < soloEnd) {
            std::vector<RenderPlan::TimedOverlay> overlays;
            if (entry.renderer) overlays.push_back(RenderPlan::TimedOverlay::always(entry.renderer));
            addInstruction(soloEnd, makePlan(renderSize, {entry.lane}, std::move(overlays), logo, pictureFade,
                                             schedule));
        }
        if (overlap > 0) {
            const Entry& next = entries[i + 1];
            const RenderPlan::LaneTransition transition{timing.transitions[i + 1].kind,
                                                        ClosedRange{previous, entry.end}};
            RenderPlan::Lane incoming = next.lane;
            incoming.transition = transition;
            std::vector<RenderPlan::TimedOverlay> overlays;
            for (const Entry* side : {&entry, &next})
                if (side->renderer) {
                    RenderPlan::TimedOverlay timed = RenderPlan::TimedOverlay::always(side->renderer);
                    timed.transition = RenderPlan::OverlayTransition{transition, side == &next};
                    overlays.push_back(std::move(timed));
                }
            addInstruction(entry.end, makePlan(renderSize, {entry.lane, incoming}, std::move(overlays), logo,
                                               pictureFade, schedule));
        }
    }

    std::vector<const media::CompositionTrack*> rideSound(audioTracks.begin(), audioTracks.end());
    std::optional<media::AudioMix> mix = montageAudio(*composition, rideSound, timing, total, fade,
                                                      request.music.get(), request.musicSettings);

    trimTracks(*composition, total);

    BuiltComposition built;
    built.videoComposition = std::make_shared<const media::VideoComposition>(
        media::RenderSize{static_cast<int>(std::lround(renderSize.width)),
                          static_cast<int>(std::lround(renderSize.height))},
        frameTime, std::move(instructions), [] { return std::make_unique<OverlayCompositor>(); });
    built.composition = std::move(composition);
    if (mix) built.audioMix = std::make_shared<const media::AudioMix>(std::move(*mix));
    built.duration = total;
    built.renderSize = renderSize;
    built.frameRate = 1 / frameTime.seconds();
    built.lanes = std::move(geometry);
    built.widgets = std::move(widgets);
    built.widgetArea = widgetArea(renderSize, safeInsets, overlay.widgetScale());
    for (const Entry& entry : entries)
        if (entry.renderer) built.addMapFetches(*entry.renderer);
    progress(1);
    return built;
}

} // namespace vexa::CompositionFactory
