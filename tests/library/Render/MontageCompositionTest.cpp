/*
 * Builds whole montages from made-up rides and photos and checks what CompositionFactory::montage
 * hands back: tracks, instructions with their render plans, lanes, placed widgets and the audio
 * mix. Segments go through build() into a BuiltComposition, which the other helpers read either
 * from the track side or from the instruction side. The cache tests go further and run the
 * compositor over the montage in time order, since what a renderer holds depends on the frames
 * drawn before. Plan and renderer pointers returned by the helpers belong to the BuiltComposition,
 * which must outlive them.
 */
#include "Render/MontageComposition.h"

#include "Core/VexaError.h"
#include "Render/BlankVideo.h"
#include "Render/CompositionOperations.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "Render/SingleOverlay.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using media::MediaTime;

// A one-chapter ride over a file that is never opened: the composition only
// names it. Riding east at `speed` m/s with GPS at 10 Hz when a speed is given.
std::shared_ptr<const Ride> ride(const std::string& file, double duration, bool sound = true,
                                 std::optional<double> speed = std::nullopt) {
    // A ride with GPS runs along latitude 47 from longitude 8. There a degree of longitude is
    // about 75,900 m, so dividing the metres travelled by that keeps the positions in step with
    // the stated speed. Sampling includes both ends: 4 s gives 41 fixes.
    Ride::Fields fields;
    fields.name = file;
    Ride::Chapter chapter;
    chapter.url = file;
    chapter.duration = duration;
    chapter.videoTrack.trackID = 1;
    if (sound) {
        chapter.audioTrack = media::AssetTrack{};
        chapter.audioTrack->trackID = 2;
    }
    fields.chapters = {chapter};
    fields.frameRate = 25;
    fields.naturalSize = {160, 90};
    if (speed)
        for (int i = 0; i <= duration * 10; ++i)
            fields.telemetry.gps.push_back(
                {i / 10.0, 47, 8 + *speed * i / 10.0 / 75'900, 500, *speed, 3, 1.0});
    fields.telemetry.source = Telemetry::Source::gopro;
    return std::make_shared<const Ride>(std::move(fields));
}

std::shared_ptr<const Photo> photo() {
    return std::make_shared<const Photo>(UUID::random(), "photo.jpg", "photo", Photo::Size{320, 180},
                                         std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// start and end are seconds of the ride, not of the montage; where the clip lands depends on the
// entries before it and on its transition.
MontageSegment clip(std::shared_ptr<const Ride> ride, double start, double end,
                    ClipTransition transition = ClipTransition::cut) {
    return MontageSegment(std::move(ride), start, end, Framing::centered(), {}, transition);
}

MontageSegment still(std::shared_ptr<const Photo> photo, double duration, bool slowZoom,
                     ClipTransition transition = ClipTransition::cut) {
    return MontageSegment(std::move(photo), duration, Framing::centered(), slowZoom, {}, transition);
}

ClipTransition dissolve(double seconds) {
    return ClipTransition::make(TransitionKind::dissolve, seconds);
}

// A default config comes with widgets. Clearing them leaves the rides' overlays in the plans but
// with nothing to place, which is enough for tests of timing.
OverlayConfig noWidgets() {
    OverlayConfig overlay;
    overlay.widgets.clear();
    return overlay;
}

BuiltComposition build(const std::vector<MontageSegment>& segments, double startFade = 0, double endFade = 0,
                       MontageMetrics metrics = MontageMetrics::perClip,
                       const OverlayConfig& overlay = noWidgets()) {
    return CompositionFactory::montage({.segments = segments,
                                        .overlay = overlay,
                                        .renderSize = {320, 180},
                                        .startFade = startFade,
                                        .endFade = endFade,
                                        .metrics = metrics});
}

MediaTime at(double seconds) {
    // Rounds instead of truncating, because a product such as 2.04 × 90000 may land just under the
    // whole tick in floating point and would then name the tick before.
    return MediaTime(std::llround(seconds * 90000), 90000);
}

using Shown = std::pair<std::string, double>;

// The file and source second a track shows at `seconds`; an empty file for a gap.
Shown shown(const BuiltComposition& built, size_t videoTrack, double seconds) {
    // at() throws on a track that is not there, so a wrong track count fails the test instead of
    // reading past the list.
    const media::CompositionTrack& track = *built.composition->tracks(media::MediaType::video).at(videoTrack);
    const media::CompositionSegment* segment = track.segmentAt(at(seconds));
    if (!segment || segment->isEmpty()) return {"", 0};
    return {segment->source->file.string(), segment->sourceTime(at(seconds))->seconds()};
}

// One plan per instruction, in the instructions' order. The cast to a reference throws if an
// instruction is not an OverlayInstruction, and the pointers are borrowed from built.
std::vector<const RenderPlan*> plans(const BuiltComposition& built) {
    std::vector<const RenderPlan*> result;
    for (const auto& instruction : built.videoComposition->instructions())
        result.push_back(dynamic_cast<const OverlayInstruction&>(*instruction).plan().get());
    return result;
}

std::vector<std::pair<double, double>> instructionRanges(const BuiltComposition& built) {
    std::vector<std::pair<double, double>> ranges;
    for (const auto& instruction : built.videoComposition->instructions())
        ranges.emplace_back(instruction->timeRange().start.seconds(),
                            instruction->timeRange().endExclusive().seconds());
    return ranges;
}

TEST(MontageComposition, TwoRidesDissolveIntoEachOtherAndAPhotoStandsOnFiller) {
    const auto a = ride("a.mp4", 4), b = ride("b.mp4", 8);
    // 4 + 4 - 1 + 5 = 12 s: the dissolve makes B start at 3 s, so A, B and the photo occupy [0,
    // 4], [3, 7] and [7, 12].
    const BuiltComposition built =
        build({clip(a, 0, 4), clip(b, 4, 8, dissolve(1)), still(photo(), 5, true)});
    EXPECT_DOUBLE_EQ(built.duration, 12);
    EXPECT_DOUBLE_EQ(built.frameRate, 25);

    // The overlap puts the entries on alternate tracks: A, B, then the photo on A's.
    ASSERT_EQ(built.composition->tracks(media::MediaType::video).size(), 2u);
    EXPECT_EQ(built.composition->tracks(media::MediaType::audio).size(), 2u);
    EXPECT_EQ(shown(built, 0, 1), Shown("a.mp4", 1));
    EXPECT_EQ(shown(built, 0, 3.5), Shown("a.mp4", 3.5));
    // B starts at 3 s from second 4 of its file, so half a second later its source time is 4.5.
    EXPECT_EQ(shown(built, 1, 3.5), Shown("b.mp4", 4.5));
    EXPECT_EQ(shown(built, 1, 6.5), Shown("b.mp4", 7.5));
    EXPECT_EQ(shown(built, 0, 5).first, ""); // nothing on A's track while B plays alone

    // The photo's 5 s of filler, in pieces of 2, 2 and 1 s.
    const auto& filler = built.composition->tracks(media::MediaType::video)[0]->segments();
    // A photo has no video of its own, so blank video holds its place on the track; its pieces are
    // told apart from A's clip by their file.
    std::vector<std::pair<double, double>> pieces;
    for (const auto& segment : filler)
        if (segment.source && segment.source->file == BlankVideo::shared().path())
            pieces.emplace_back(segment.target.start.seconds(), segment.target.duration.seconds());
    EXPECT_EQ(pieces, (std::vector<std::pair<double, double>>{{7, 2}, {9, 2}, {11, 1}}));
    EXPECT_EQ(built.composition->duration(), MediaTime(12, 1));

    // A alone, A and B dissolving, B alone, the photo.
    EXPECT_EQ(instructionRanges(built),
              (std::vector<std::pair<double, double>>{{0, 3}, {3, 4}, {4, 7}, {7, 12}}));
    const auto plan = plans(built);
    const RenderPlan& mix = *plan[1];
    ASSERT_EQ(mix.lanes.size(), 2u);
    // Of the two lanes only the incoming one carries the transition, while both overlays have one,
    // with a flag for their side.
    EXPECT_FALSE(mix.lanes[0].transition);
    ASSERT_TRUE(mix.lanes[1].transition);
    EXPECT_EQ(mix.lanes[1].transition->kind, TransitionKind::dissolve);
    EXPECT_EQ(mix.lanes[1].transition->range, (ClosedRange{3, 4}));
    EXPECT_NE(mix.lanes[0].trackID, mix.lanes[1].trackID);
    ASSERT_EQ(mix.overlays.size(), 2u);
    EXPECT_FALSE(mix.overlays[0].transition->incoming);
    EXPECT_TRUE(mix.overlays[1].transition->incoming);

    const RenderPlan& still = *plan[3];
    ASSERT_EQ(still.lanes.size(), 1u);
    ASSERT_TRUE(still.lanes[0].still);
    EXPECT_EQ(still.lanes[0].still->maxPixel, 480);
    // The motion's range is montage time, [7, 12], not seconds counted from the photo's first
    // frame.
    EXPECT_EQ(still.lanes[0].still->motion, (PhotoMotion{{7, 12}, 1.12}));
    EXPECT_TRUE(still.overlays.empty());
    for (const RenderPlan* p : plan) {
        EXPECT_FALSE(p->fade);
        EXPECT_TRUE(p->dividers.empty());
    }

    // Every lane has its stretch; placed widgets only for the rides.
    ASSERT_EQ(built.lanes.size(), 3u);
    EXPECT_EQ(built.lanes[1].timeRange, (ClosedRange{3, 7}));
    EXPECT_EQ(built.lanes[2].sourceSize, (image::Size{320, 180}));
    ASSERT_EQ(built.widgets.size(), 2u);
    EXPECT_EQ(built.widgets[1].timeRange, (ClosedRange{3, 7}));

    // The rides' sound crossfades over the overlap.
    ASSERT_TRUE(built.audioMix);
    const auto soundA = built.composition->tracks(media::MediaType::audio)[0]->trackID();
    EXPECT_NEAR(built.audioMix->parameters(soundA)->volume(at(3.5)), 0.5, 1e-6);
}

TEST(MontageComposition, CutsOnlyUseOneTrackAndShortEntriesAreLeftOut) {
    const auto a = ride("a.mp4", 10);
    // The lengths are 2, 0.05, 0.1, 0.11 and 2 s. The second and third are dropped and the rest
    // add up to 4.11 s, which is 102.75 frames and becomes 103.
    const BuiltComposition built =
        build({clip(a, 0, 2), clip(a, 3, 3.05), clip(a, 4, 4.1), clip(a, 5, 5.11), clip(a, 6, 8)});
    EXPECT_NEAR(built.duration, 4.12, 1e-9); // 4.11 s to the nearest frame at 25 fps
    EXPECT_EQ(built.composition->tracks(media::MediaType::video).size(), 1u);
    EXPECT_EQ(built.composition->tracks(media::MediaType::audio).size(), 1u);
    EXPECT_FALSE(built.audioMix); // no song, no fade, no overlap: the sound plays as recorded
    EXPECT_EQ(built.lanes.size(), 3u);
    EXPECT_EQ(shown(built, 0, 2.05), Shown("a.mp4", 5.05));
    EXPECT_EQ(shown(built, 0, 2.2), Shown("a.mp4", 6.08)); // from 2.12 s, the frame nearest 2.11 s

    // Clips whose lengths fall between frames start exactly on the frame nearest their cut.
    const double d = (90000 + 0.6) / 90000;
    const BuiltComposition rounded =
        build({clip(a, 0, d), clip(a, 2, 2 + d + 0.03), clip(a, 4, 5), clip(a, 6, 7)});
    const auto& pieces = rounded.composition->tracks(media::MediaType::video)[0]->segments();
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1].target.start, at(1));
    EXPECT_EQ(pieces[2].target.start, at(2.04));
    EXPECT_EQ(pieces[3].target.start, at(3.04));
    // Moving the cut must not move the source: the last clip still begins at exactly 6 s of its
    // file.
    EXPECT_EQ(pieces[3].source->range.start, MediaTime(6, 1));

    // Rides without sound get no sound tracks.
    EXPECT_TRUE(build({clip(ride("quiet.mp4", 3, false), 0, 3)})
                    .composition->tracks(media::MediaType::audio)
                    .empty());

    try {
        // Four entries that are dropped: one too short, one right at the 0.1 s limit, one with a
        // negative length and one without a photo. With none left, building throws instead of
        // returning an empty video.
        build({clip(a, 0, 0.05), clip(a, 0, 0.1), still(photo(), -3, false), still(nullptr, 3, false)});
        FAIL() << "an empty timeline was built";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.kind(), VexaError::Kind::exportFailed);
        EXPECT_EQ(error.message(), "the timeline is empty");
    }
}

TEST(MontageComposition, OverlaysFollowTheRidesThroughTransitionsAroundAPhoto) {
    const auto a = ride("a.mp4", 6), b = ride("b.mp4", 6);
    // The photo starts at 4 - 1 = 3 s and ends at 6; B starts a second before that and ends at 9.
    // A new instruction begins wherever an overlap starts or ends, hence five ranges.
    const BuiltComposition built =
        build({clip(a, 0, 4), still(photo(), 3, true, dissolve(1)),
               clip(b, 0, 4, ClipTransition::make(TransitionKind::dipToBlack, 1))});
    EXPECT_DOUBLE_EQ(built.duration, 9);
    EXPECT_EQ(instructionRanges(built),
              (std::vector<std::pair<double, double>>{{0, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 9}}));
    const auto plan = plans(built);
    // Into the photo: only the outgoing ride's overlay; out of it, only the incoming one's.
    ASSERT_EQ(plan[1]->overlays.size(), 1u);
    EXPECT_FALSE(plan[1]->overlays[0].transition->incoming);
    EXPECT_TRUE(plan[2]->overlays.empty());
    ASSERT_EQ(plan[3]->overlays.size(), 1u);
    EXPECT_TRUE(plan[3]->overlays[0].transition->incoming);
    EXPECT_EQ(plan[3]->lanes[1].transition->kind, TransitionKind::dipToBlack);
    // The photo zooms over its whole stretch, overlaps included.
    EXPECT_EQ(plan[2]->lanes[0].still->motion, (PhotoMotion{{3, 6}, 1.12}));
    // Both plans must carry the same motion, or the zoom would jump where the dissolve ends.
    EXPECT_EQ(plan[1]->lanes[1].still->motion, plan[2]->lanes[0].still->motion);
}

TEST(MontageComposition, MetricsChooseWhereTheClipsFiguresCountFrom) {
    const auto a = ride("a.mp4", 20);
    for (const auto metrics : allMontageMetrics) {
        // The first clip lasts 3 s, so the second covers [3, 5] of the montage and [10, 12] of the
        // ride.
        const BuiltComposition built = build({clip(a, 2, 5), clip(a, 10, 12)}, 0, 0, metrics);
        const auto plan = plans(built);
        const auto& second = dynamic_cast<const OverlayRenderer&>(*plan[1]->overlays[0].renderer).lanes()[0];
        const bool perClip = metrics == MontageMetrics::perClip;
        // perClip counts from the clip's own first second, 10; otherwise the count starts with the
        // ride, at 0.
        EXPECT_DOUBLE_EQ(second.clipStart, perClip ? 10 : 0);
        // Composition time maps onto the clip's own stretch of the ride either way.
        EXPECT_DOUBLE_EQ(second.timeMap.source(3), 10);
        EXPECT_DOUBLE_EQ(second.timeMap.source(5), 12);
    }
}

// The bytes of a drawn picture, row by row.
std::vector<uint8_t> pixels(const Picture& picture) {
    // Copies 4 bytes for each pixel and goes row by row, so that any padding between rows stays
    // out of the comparison.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < picture->height(); ++y)
        bytes.insert(bytes.end(), picture->row(y), picture->row(y) + 4 * picture->width());
    return bytes;
}

TEST(MontageComposition, ClipsOverTheWholeRideShareItsDrawingsOnTheirOwnTimelines) {
    const auto a = ride("a.mp4", 20, true, 9);
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::speedometer, WidgetKind::map, WidgetKind::elevation, WidgetKind::odometer};
    const BuiltComposition built =
        build({clip(a, 2, 5), clip(a, 10, 12)}, 0, 0, MontageMetrics::sinceRideStart, overlay);
    // The vector from plans() is gone after this statement, but the renderer belongs to built, so
    // the reference stays good.
    const auto& second =
        dynamic_cast<const OverlayRenderer&>(*plans(built)[1]->overlays[0].renderer).lanes()[0];
    ASSERT_TRUE(second.map && second.profile);
    // As if the second clip's overlay had been assembled on its own.
    const auto alone = CompositionFactory::singleOverlay(*a, TimeMap({3, 5}, {10, 12}), 0, {0, 20},
                                                         second.gaugeMax, overlay, {320, 180}, {});
    const LaneOverlay& expected = alone->lanes()[0];
    EXPECT_EQ(second.items, expected.items);
    EXPECT_EQ(second.clipStart, 0);
    for (double t : {3.0, 4.0, 5.0}) {
        EXPECT_EQ(second.timeMap.source(t), expected.timeMap.source(t));
        EXPECT_TRUE(pixels(second.map->render(t)) == pixels(expected.map->render(t))) << "map at " << t;
    }
}

// Sixty two-second clips of rides of their own, a dissolve before every third.
std::vector<MontageSegment> sixtyClips() {
    std::vector<MontageSegment> segments;
    for (int i = 0; i < 60; ++i) {
        // Each ride gets its own file and one of five speeds, 8 to 12 m/s. With 20 dissolves of
        // 0.5 s the montage lasts about 120 - 10 = 110 s.
        const auto a = ride("clip" + std::to_string(i) + ".mp4", 3, false, 8 + i % 5);
        segments.push_back(clip(a, 0, 2, i % 3 == 1 ? dissolve(0.5) : ClipTransition::cut));
    }
    return segments;
}

// Every overlay renderer of a montage, once each, in the order its plans show them.
std::vector<const OverlayRenderer*> renderersOf(const BuiltComposition& built) {
    std::vector<const OverlayRenderer*> renderers;
    for (const RenderPlan* plan : plans(built))
        for (const auto& timed : plan->overlays) {
            const auto* renderer = dynamic_cast<const OverlayRenderer*>(timed.renderer.get());
            // A clip next to a dissolve appears in more than one plan with the same renderer, so
            // repeats are skipped; counting them twice would spoil the limits checked later.
            if (renderer && std::find(renderers.begin(), renderers.end(), renderer) == renderers.end())
                renderers.push_back(renderer);
        }
    return renderers;
}

// How many renderers hold something at most while every fifth frame is drawn in order, and at the end.
struct Holders {
    long most = 0;
    long last = 0;
};
Holders holdersWhileDrawn(const BuiltComposition& built, const std::vector<const OverlayRenderer*>& renderers,
                          const std::function<bool(const OverlayRenderer&)>& holds) {
    // Counts afresh at each call, as drawing a frame can both fill and release what the renderers
    // hold.
    const auto holding = [&] {
        return static_cast<long>(std::count_if(renderers.begin(), renderers.end(),
                                               [&](const OverlayRenderer* r) { return holds(*r); }));
    };
    OverlayCompositor compositor;
    const media::VideoComposition& video = *built.videoComposition;
    Holders holders;
    // Five frames at 25 fps are 0.2 s, short enough to land inside each 0.5 s dissolve, when two
    // clips are in play at once. The frames go forward in time because the limits are meant for
    // drawing in order.
    for (int64_t frame = 0; frame < video.frameCount(video.duration()); frame += 5) {
        const MediaTime t = video.frameTime(frame);
        // The picture is thrown away; the call is made for what it leaves in the renderers.
        compositor.render({t, video.instructionAt(t), video.renderSize(), {}});
        holders.most = std::max(holders.most, holding());
    }
    holders.last = holding();
    return holders;
}

// An hour-long montage must not keep every clip's widget faces: drawn in
// order, only the clips in play (two during a dissolve) hold any.
TEST(MontageComposition, ClipsLetGoOfTheirWidgetFacesOnceTheyArePast) {
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::speedometer, WidgetKind::odometer};
    const BuiltComposition built = build(sixtyClips(), 0, 0, MontageMetrics::perClip, overlay);
    const auto renderers = renderersOf(built);
    ASSERT_EQ(renderers.size(), 60u);
    const Holders holders = holdersWhileDrawn(
        built, renderers, [](const OverlayRenderer& r) { return r.cachedPictureCount() > 0; });
    // At least one renderer must have held something, or the upper limit would pass without any
    // caching at all.
    EXPECT_GE(holders.most, 1);
    EXPECT_LE(holders.most, 2);
    EXPECT_LE(holders.last, 1);
}

// Nor every clip's route drawing: a map draws its route when first shown and
// lets go of it with its clip.
TEST(MontageComposition, ClipsDrawTheirRouteMapsOnlyWhileTheyPlay) {
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::map};
    const BuiltComposition built = build(sixtyClips(), 0, 0, MontageMetrics::perClip, overlay);
    const auto renderers = renderersOf(built);
    ASSERT_EQ(renderers.size(), 60u);
    const auto drawnRoutes = [](const OverlayRenderer& r) {
        return r.lanes()[0].map && r.lanes()[0].map->heldDrawingCount() > 0;
    };
    // Looked at before the compositor runs: the map object exists from the start, but its route
    // drawing must not.
    for (const OverlayRenderer* renderer : renderers) {
        ASSERT_TRUE(renderer->lanes()[0].map);
        EXPECT_FALSE(drawnRoutes(*renderer)) << "drawn before it shows";
    }
    const Holders holders = holdersWhileDrawn(built, renderers, drawnRoutes);
    EXPECT_GE(holders.most, 1);
    EXPECT_LE(holders.most, 2);
    EXPECT_LE(holders.last, 1);
}

// Every clip of a ride reads the ride's own activity, motion and engine data
// rather than a copy of it.
TEST(MontageComposition, ClipsOfOneRideShareItsExtras) {
    const auto a = ride("a.mp4", 30, false, 9);
    Activity activity("ride", Date{});
    // The columns run parallel to times: two samples, each without a position but with a heart
    // rate.
    activity.times = {0, 30};
    activity.lat = std::vector<double>(2, Activity::missing);
    activity.lon = std::vector<double>(2, Activity::missing);
    activity.channels[ActivityMetric::heartRate] = {120, 150};
    RideExtras extras;
    extras.activity = std::make_shared<const Activity>(activity);
    // with() gives back another ride and cannot alter the const one, so the clips have to be cut
    // from withActivity for the extras to be seen.
    const auto withActivity = a->with(extras);
    OverlayConfig overlay;
    overlay.widgets = {WidgetKind::heartRate, WidgetKind::map};
    // The clips start 3 s apart and last 2 s, from [0, 2] up to [27, 29], inside the 30 s ride.
    std::vector<MontageSegment> segments;
    for (int i = 0; i < 10; ++i)
        segments.push_back(clip(withActivity, i * 3, i * 3 + 2));
    for (MontageMetrics metrics : {MontageMetrics::perClip, MontageMetrics::sinceRideStart}) {
        const BuiltComposition built = build(segments, 0, 0, metrics, overlay);
        const auto renderers = renderersOf(built);
        ASSERT_EQ(renderers.size(), 10u);
        for (const OverlayRenderer* renderer : renderers)
            EXPECT_EQ(renderer->lanes()[0].extras, withActivity->sharedExtras());
    }
}

TEST(MontageComposition, FadesAreHeldToHalfTheMontageAndSitOnEveryPlan) {
    const auto a = ride("a.mp4", 20);
    // 6 + 4 = 10 s, so the 6 s start fade is held to 5, half the montage.
    const BuiltComposition built = build({clip(a, 0, 6), still(photo(), 4, false)}, 6, 0);
    for (const RenderPlan* p : plans(built)) {
        ASSERT_TRUE(p->fade);
        EXPECT_EQ(*p->fade, FrameFade(5, 0, 10));
    }
    // The rides' sound fades in with the picture.
    ASSERT_TRUE(built.audioMix);
    const auto sound = built.composition->tracks(media::MediaType::audio)[0]->trackID();
    EXPECT_NEAR(built.audioMix->parameters(sound)->volume(at(2.5)), 0.5, 1e-6);
}

TEST(MontageComposition, TheSongIsLaidUnderTheRidesWhichAreDuckedUntilItEnds) {
    // A song record that is never opened: the composition only names its file.
    MusicBed song;
    song.url = "song.m4a";
    song.track.trackID = 1;
    song.duration = 6;
    // The settings stay at their defaults. The 6 s song lies under 5 s of ride and 5 s of photo,
    // so it ends while the photo shows.
    const MusicSettings settings;
    const auto a = ride("a.mp4", 20);
    const BuiltComposition built =
        CompositionFactory::montage({.segments = {clip(a, 0, 5), still(photo(), 5, false)},
                                     .overlay = noWidgets(),
                                     .renderSize = {320, 180},
                                     .music = std::make_shared<const MusicBed>(song),
                                     .musicSettings = settings});
    EXPECT_EQ(built.composition->tracks(media::MediaType::video).size(), 1u); // cuts only, photo included
    ASSERT_TRUE(built.audioMix);
    ASSERT_EQ(built.audioMix->inputParameters.size(), 2u);
    const int32_t songID = built.audioMix->inputParameters[0].trackID();
    EXPECT_EQ(built.composition->track(songID)->segments().front().source->file, "song.m4a");
    const auto rides = built.composition->tracks(media::MediaType::audio)[0]->trackID();
    EXPECT_NEAR(built.audioMix->parameters(rides)->volume(at(1)), settings.rideVolume, 1e-6);
    // The curve goes back to 1 after the song although the photo is showing at 8 s and no ride
    // sound plays there.
    EXPECT_NEAR(built.audioMix->parameters(rides)->volume(at(8)), 1, 1e-6);
}

TEST(MontageComposition, OneGaugeScaleServesEveryClip) {
    const auto slow = ride("slow.mp4", 10, true, 8), fast = ride("fast.mp4", 10, true, 20);
    // The default widgets, speedometer and route map among them, drawn from the rides' GPS.
    const auto scales = [&](const OverlayConfig& overlay) {
        std::vector<double> result;
        const BuiltComposition built =
            build({clip(slow, 0, 5), clip(fast, 0, 5)}, 0, 0, MontageMetrics::perClip, overlay);
        for (const RenderPlan* p : plans(built))
            result.push_back(
                dynamic_cast<const OverlayRenderer&>(*p->overlays[0].renderer).lanes()[0].gaugeMax);
        // Two seconds in, only the first clip plays, so its widgets are the ones returned.
        EXPECT_EQ(built.widgetsAt(2), built.widgets[0].items);
        EXPECT_TRUE(std::any_of(built.widgets[1].items.begin(), built.widgets[1].items.end(),
                                [](const PlacedWidget& w) { return w.kind == WidgetKind::speedometer; }));
        return result;
    };
    const std::vector<double> shared = scales(OverlayConfig());
    ASSERT_EQ(shared.size(), 2u);
    const auto alone = [&](const Ride& ride) {
        // The scale this ride would get by itself over the same five seconds.
        return CompositionFactory::gaugeMax(OverlayConfig(), *ride.series(), TimeMap({0, 5}, {0, 5}));
    };
    // Without this difference the next check would prove nothing, as one scale for both rides
    // would come out anyway.
    EXPECT_LT(alone(*slow), alone(*fast));
    EXPECT_EQ(shared, (std::vector<double>{alone(*fast), alone(*fast)}));
    OverlayConfig fixed;
    // A maximum set in the config wins over the one worked out from the rides.
    fixed.gaugeMax = 123;
    EXPECT_EQ(scales(fixed), (std::vector<double>{123, 123}));
}

} // namespace
} // namespace vexa
