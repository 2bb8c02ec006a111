/*
 * Checks how two rides are combined into one comparison, from the small parts up to the whole.
 * Lane geometry, timing and track insertion are tested on their own first, then
 * CompositionFactory::compare joins them from one request. The rides are only descriptions with
 * made-up file names, so the tests look up which file and source second a track shows at a given
 * time and decode nothing. The restyle test relies on an order of calls: build, build again with
 * the first result as `restyle`, then takeOverlay to make the new overlay visible.
 */
#include "Render/CompareComposition.h"

#include "Render/CompositionOperations.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using media::MediaTime;

// A ride of chapters with the given lengths, back to back, with sound.
std::shared_ptr<const Ride> chapteredRide(std::vector<double> chapterLengths) {
    Ride::Fields fields;
    fields.name = "Morning loop";
    // Chapter starts are the running sum of the lengths: {4, 6} gives starts at 0 and 4 and a ride
    // of 10 seconds.
    double start = 0;
    for (size_t i = 0; i < chapterLengths.size(); ++i) {
        Ride::Chapter chapter;
        chapter.url = "chapter" + std::to_string(i) + ".mp4";
        chapter.start = start;
        chapter.duration = chapterLengths[i];
        chapter.videoTrack.trackID = 1;
        chapter.audioTrack = media::AssetTrack{};
        chapter.audioTrack->trackID = 2;
        fields.chapters.push_back(chapter);
        start += chapterLengths[i];
    }
    return std::make_shared<const Ride>(std::move(fields));
}

MediaTime at(double seconds) {
    // Rounding to the nearest of 90000 ticks per second keeps a value such as 2.9, which binary
    // floating point cannot hold exactly, from landing one tick early.
    return MediaTime(std::llround(seconds * 90000), 90000);
}

// The file and source second shown at `seconds`; an empty file for a gap.
std::pair<std::string, double> shown(const media::CompositionTrack& track, double seconds) {
    const media::CompositionSegment* segment = track.segmentAt(at(seconds));
    // A time past the track's end and an empty segment give the same answer, so tests that care
    // about the length check the time range as well.
    if (!segment || segment->isEmpty()) return {"", 0};
    return {segment->source->file.string(), segment->sourceTime(at(seconds))->seconds()};
}

RideAlignment alignment(double aStart, double aEnd, double bStart, double bAvailableEnd) {
    // Only the time spans are filled in. The distance samples stay at their defaults, so a
    // position-locked comparison built from this has nothing to match and uses its fallback.
    RideAlignment result;
    result.aStart = aStart;
    result.aEnd = aEnd;
    result.bStart = bStart;
    result.bAvailableEnd = bAvailableEnd;
    return result;
}

TEST(CompareComposition, LanesSplitTheFrameWithADividerThatFollowsTheWidth) {
    using image::Rect;
    // The divider is centred on the seam and its thickness follows the frame's width, even for
    // stacked lanes: 1920 gives 3, so it starts at 960 - 1.5 = 958.5, and 3840 gives 6. An odd
    // width of 1081 gives lane A the spare pixel, 541 against 540, so no column is left uncovered.
    struct Case {
        image::Size size;
        CompareLayout layout;
        Rect a, b, divider;
    } cases[] = {
        {{1920, 1080},
         CompareLayout::sideBySide,
         {0, 0, 960, 1080},
         {960, 0, 960, 1080},
         {958.5, 0, 3, 1080}},
        {{1080, 1920}, CompareLayout::stacked, {0, 0, 1080, 960}, {0, 960, 1080, 960}, {0, 959, 1080, 2}},
        {{1081, 600}, CompareLayout::sideBySide, {0, 0, 541, 600}, {541, 0, 540, 600}, {540, 0, 2, 600}},
        {{3840, 2160}, CompareLayout::stacked, {0, 0, 3840, 1080}, {0, 1080, 3840, 1080}, {0, 1077, 3840, 6}},
    };
    for (const Case& c : cases) {
        const CompositionFactory::CompareLanes lanes = CompositionFactory::compareLanes(c.size, c.layout);
        EXPECT_EQ(lanes.lanes[0], c.a) << c.size.width;
        EXPECT_EQ(lanes.lanes[1], c.b) << c.size.width;
        EXPECT_EQ(lanes.divider, c.divider) << c.size.width;
    }
}

TEST(CompareComposition, LayoutsAndSoundChoicesKeepTheirStoredNames) {
    EXPECT_EQ(automaticLayout({1080, 1920}), CompareLayout::stacked);
    EXPECT_EQ(automaticLayout({1920, 1080}), CompareLayout::sideBySide);
    // A square frame counts as wide; only a frame taller than it is wide is stacked.
    EXPECT_EQ(automaticLayout({1080, 1080}), CompareLayout::sideBySide);
    // Writing a value and reading it back must give the same value, for each entry in the lists.
    for (CompareMode mode : allCompareModes)
        EXPECT_EQ(compareMode(rawValue(mode)), mode);
    for (CompareLayout layout : allCompareLayouts)
        EXPECT_EQ(compareLayout(rawValue(layout)), layout);
    for (CompareAudio audio : allCompareAudios)
        EXPECT_EQ(compareAudio(rawValue(audio)), audio);
    EXPECT_EQ(rawValue(allCompareAudios.back()), "none");
    // Text that is not a stored name gives no value, rather than a default choice.
    EXPECT_EQ(compareMode("Race (real time)"), std::nullopt);
    EXPECT_EQ(compareLayout("Stacked"), std::nullopt);
    EXPECT_EQ(compareAudio("A"), std::nullopt);
}

TEST(CompareComposition, RaceLastsTheCommonSpanCappedAndNeverUnderATenthOfASecond) {
    // The expected time is the shortest of A's span, B's span and the cap, but at least 0.1. In
    // the third case A has 95.2 seconds and B has 45 - 5 = 40, so 40 wins. In the fifth, B's span
    // is 50 - 60 = -10 and the floor applies.
    struct Case {
        RideAlignment alignment;
        std::optional<double> maxDuration;
        double expected;
    } cases[] = {
        {alignment(10, 105.2, 0, 200), 30, 30},
        {alignment(10, 105.2, 0, 200), 120, 95.2},
        {alignment(10, 105.2, 5, 45), std::nullopt, 40},
        // No common span, or no time allowed: still a tenth of a second.
        {alignment(10, 10, 0, 50), std::nullopt, 0.1},
        {alignment(10, 100, 60, 50), std::nullopt, 0.1},
        {alignment(10, 100, 0, 50), 0, 0.1},
        {alignment(10, 100, 0, 50), -4, 0.1},
    };
    for (const Case& c : cases) {
        const auto timing = CompositionFactory::compareTiming(c.alignment, CompareMode::race, c.maxDuration);
        EXPECT_NEAR(timing.duration, c.expected, 1e-9);
        // Both maps run at normal speed for the same duration, each from its own ride's start.
        EXPECT_EQ(timing.a, TimeMap::linear(c.alignment.aStart, timing.duration));
        EXPECT_EQ(timing.b, TimeMap::linear(c.alignment.bStart, timing.duration));
    }
}

TEST(CompareComposition, PositionLockedKeepsMapBUpToTheCapAndExtendsTheFallback) {
    // B rides at half A's speed: B's source time is twice A's.
    RideAlignment locked = alignment(0, 12, 0, 40);
    locked.aT = {0, 20};
    locked.aS = {0, 200};
    locked.bT = {0, 40};
    locked.bS = {0, 200};
    locked.routeLength = 200;
    locked.coveredLength = 200;
    const auto capped = CompositionFactory::compareTiming(locked, CompareMode::positionLocked, 10);
    EXPECT_EQ(capped.a, TimeMap::linear(0, 10));
    // Twenty-one points over 10 seconds fit one point each half second with both ends counted.
    ASSERT_EQ(capped.b.comp().size(), 21u);
    // At 10 seconds A has covered 100 of its 200, a distance B reaches at second 20. The cap of 10
    // also cuts A's own span of 12.
    EXPECT_DOUBLE_EQ(capped.b.source(10), 20);
    EXPECT_DOUBLE_EQ(capped.duration, 10);

    // B never reaches A's distances: the fallback maps grow to a tenth of a second, B held still.
    const auto fallback =
        CompositionFactory::compareTiming(alignment(3, 12, 7, 40), CompareMode::positionLocked, {});
    EXPECT_DOUBLE_EQ(fallback.duration, 0.1);
    EXPECT_EQ(fallback.a, TimeMap::linear(3, 0.1));
    EXPECT_DOUBLE_EQ(fallback.b.duration(), 0.1);
    // B's source advances only from 7 to 7.001 over the tenth of a second, so the map still moves
    // forward very slightly.
    EXPECT_NEAR(fallback.b.source(0.1), 7.001, 1e-9);
}

TEST(CompareComposition, SpansCrossChaptersAndANegativeStartLeavesBlackBefore) {
    const auto twoChapters = chapteredRide({4, 6});
    media::Composition composition;
    media::CompositionTrack& video = composition.addTrack(media::MediaType::video);
    media::CompositionTrack& audio = composition.addTrack(media::MediaType::audio);
    // Five seconds from ride second 3 take the last second of the first chapter and four seconds
    // of the second. Composition second 2 is ride second 5, which is second 1 of the chapter
    // starting at 4.
    CompositionFactory::insertSpan(*twoChapters, 3, 5, video, &audio, 0);
    EXPECT_EQ(shown(video, 0.5), (std::pair<std::string, double>{"chapter0.mp4", 3.5}));
    EXPECT_EQ(shown(video, 2), (std::pair<std::string, double>{"chapter1.mp4", 1}));
    EXPECT_EQ(shown(audio, 2), (std::pair<std::string, double>{"chapter1.mp4", 1}));
    EXPECT_EQ(video.timeRange().endExclusive(), at(5));

    // Composition time c shows source start + c: black until source 0 comes round.
    media::Composition early;
    media::CompositionTrack& earlyVideo = early.addTrack(media::MediaType::video);
    CompositionFactory::insertSpan(*twoChapters, -2, 5, earlyVideo, nullptr, 0);
    EXPECT_EQ(shown(earlyVideo, 1.5).first, "");
    EXPECT_EQ(shown(earlyVideo, 2.5), (std::pair<std::string, double>{"chapter0.mp4", 0.5}));
    // The two black seconds count towards the five asked for, so only three seconds of picture
    // follow.
    EXPECT_EQ(earlyVideo.timeRange().endExclusive(), at(5));

    // A span that ends before source 0 is all black and no longer than asked.
    media::Composition before;
    media::CompositionTrack& beforeVideo = before.addTrack(media::MediaType::video);
    CompositionFactory::insertSpan(*twoChapters, -9, 2, beforeVideo, nullptr, 0);
    // Source 0 is nine seconds away, but the black must stop at the two seconds requested; a
    // longer gap would lengthen the whole composition.
    EXPECT_EQ(beforeVideo.timeRange().endExclusive(), at(2));
}

TEST(CompareComposition, WarpedPiecesFollowTheMapAndAStandstillHoldsOneFrame) {
    const auto b = chapteredRide({20});
    media::Composition composition;
    media::CompositionTrack& video = composition.addTrack(media::MediaType::video);
    // B at double pace for 2 s, then standing still at source 4 for 1 s.
    CompositionFactory::insertWarped(*b, TimeMap({0, 2, 3}, {0, 4, 4}), video, 1.0 / 30);
    EXPECT_NEAR(shown(video, 1).second, 2, 1e-6);
    // The standstill stretches one frame, 1/30 of a second of source, over a full second. At 2.9
    // it is 0.9 through that piece, so the source is at 4 + 0.9 / 30 = 4.03.
    EXPECT_NEAR(shown(video, 2.9).second, 4 + 0.9 / 30, 1e-4);
    EXPECT_EQ(video.timeRange().endExclusive(), at(3));

    media::Composition none;
    media::CompositionTrack& empty = none.addTrack(media::MediaType::video);
    // A map with a single point has no piece between two points, so nothing is inserted.
    CompositionFactory::insertWarped(*b, TimeMap({0}, {0}), empty, 1.0 / 30);
    EXPECT_TRUE(empty.segments().empty());
}

// The chapter file whose sound the comparison plays at its start; empty without a sound track.
std::string soundAtStart(const BuiltComposition& built) {
    const auto tracks = built.composition->tracks(media::MediaType::audio);
    if (tracks.empty()) return "";
    // The probe is taken at 0.05 because the position-locked fallback lasts only 0.1 seconds; a
    // later time would find no sound there.
    return shown(*tracks.front(), 0.05).first;
}

TEST(CompareComposition, TheSoundChoiceHoldsExceptThatPositionLockedPlaysA) {
    const auto a = chapteredRide({10});
    Ride::Fields fields;
    fields.name = "B";
    Ride::Chapter chapter = a->chapters().front();
    // B's chapter is a copy of A's with another file name, so the name alone tells whose sound is
    // heard.
    chapter.url = "b.mp4";
    fields.chapters = {chapter};
    CompositionFactory::CompareRequest request;
    request.a = a;
    request.b = std::make_shared<const Ride>(std::move(fields));
    request.alignment = alignment(0, 10, 0, 10);
    request.renderSize = {1920, 1080};
    request.overlay.widgets = {};
    struct Case {
        CompareMode mode;
        CompareAudio audio;
        std::string sound;
    } cases[] = {
        {CompareMode::race, CompareAudio::a, "chapter0.mp4"},
        {CompareMode::race, CompareAudio::b, "b.mp4"},
        {CompareMode::race, CompareAudio::none, ""},
        {CompareMode::positionLocked, CompareAudio::b, "chapter0.mp4"},
        {CompareMode::positionLocked, CompareAudio::none, ""},
    };
    for (const Case& c : cases) {
        request.mode = c.mode;
        request.audio = c.audio;
        const BuiltComposition built = CompositionFactory::compare(request);
        EXPECT_EQ(soundAtStart(built), c.sound) << rawValue(c.mode) << " " << rawValue(c.audio);
        // Choosing no sound leaves out the audio track altogether, rather than adding a silent
        // one.
        EXPECT_EQ(built.composition->tracks(media::MediaType::audio).size(),
                  c.audio == CompareAudio::none ? 0u : 1u);
    }

    // Race lanes: both rides over the whole side-by-side frame, cut at the duration.
    request.mode = CompareMode::race;
    // The request still carries the last case's choice of no sound, so the composition holds just
    // the two pictures: track 1 for A and track 2 for B.
    request.maxDuration = 4;
    const BuiltComposition built = CompositionFactory::compare(request);
    EXPECT_DOUBLE_EQ(built.duration, 4);
    EXPECT_EQ(built.composition->duration(), at(4));
    ASSERT_EQ(built.lanes.size(), 2u);
    EXPECT_EQ(built.lanes[1].rect, (image::Rect{960, 0, 960, 1080}));
    EXPECT_DOUBLE_EQ(built.frameRate, 30);
    EXPECT_EQ(shown(*built.composition->track(2), 3), (std::pair<std::string, double>{"b.mp4", 3}));

    // A's aligned start before its recording: black first, then picture and data in step.
    request.alignment = alignment(-2, 10, 0, 10);
    const BuiltComposition early = CompositionFactory::compare(request);
    // At 1.5 A would be at source -0.5, which is black, and at 3 it is at source 1. B starts at 0
    // and is not delayed by A's gap.
    EXPECT_EQ(shown(*early.composition->track(1), 1.5).first, "");
    EXPECT_EQ(shown(*early.composition->track(1), 3), (std::pair<std::string, double>{"chapter0.mp4", 1}));
    EXPECT_EQ(shown(*early.composition->track(2), 1.5), (std::pair<std::string, double>{"b.mp4", 1.5}));
}

TEST(CompareComposition, ARestyleKeepsTheTracksAndDrawsTheNewNamesOnceTaken) {
    CompositionFactory::CompareRequest request;
    request.a = chapteredRide({10});
    request.b = chapteredRide({10});
    request.alignment = alignment(0, 10, 0, 10);
    request.renderSize = {640, 360};
    request.overlay.widgets = {WidgetKind::label};
    request.names = {"A", "B"};
    const auto shown = std::make_shared<const BuiltComposition>(CompositionFactory::compare(request));
    ASSERT_TRUE(shown->overlaySlot);
    // Label widths stand in for the drawn text, since a longer name needs a wider label. A's label
    // comes first and B's second.
    const auto drawn = [&] {
        std::vector<int64_t> widths;
        for (const WidgetImage& widget : shown->overlaySlot->render(1))
            widths.push_back(widget.image->width());
        return widths;
    };
    const auto before = drawn();
    const auto firstOverlay = shown->overlaySlot->overlay();

    request.names = {"Annabelle", "B"};
    // Handing over the earlier build makes compare reuse its tracks and its overlay slot, and
    // prepare only a new overlay.
    request.restyle = shown;
    const BuiltComposition restyled = CompositionFactory::compare(request);
    EXPECT_TRUE(restyled.drawsTheSameTracksAs(*shown));
    // Both builds hold the same slot, so an overlay taken through `restyled` also appears in
    // `shown`.
    EXPECT_EQ(restyled.overlaySlot, shown->overlaySlot);
    EXPECT_EQ(shown->overlaySlot->overlay(), firstOverlay); // nothing changes before it is shown
    // Only this call puts the prepared overlay into the shared slot; until then the slot goes on
    // drawing the old names.
    restyled.takeOverlay();
    EXPECT_EQ(shown->overlaySlot->overlay(), restyled.restyledOverlay);
    const auto after = drawn();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_GT(after[0], before[0]); // the longer name's label
    EXPECT_EQ(after[1], before[1]);

    // Without a composition to restyle, a build makes its own tracks.
    request.restyle = nullptr;
    EXPECT_FALSE(CompositionFactory::compare(request).drawsTheSameTracksAs(*shown));
}

TEST(CompareComposition, SubtitleWritesTheRideTimeOrFallsBackToTheName) {
    // Without a creation date there is no clock time to write, so the offset of 5 seconds has no
    // effect.
    EXPECT_EQ(CompositionFactory::subtitle(*chapteredRide({10}), 5, "en_US", "UTC"), "Morning loop");
    Ride::Fields fields;
    fields.name = "Dated";
    fields.creationDate = Date(std::chrono::seconds(1772355600)); // 2026-03-01 09:00 UTC
    const Ride dated(std::move(fields));
    // The offset is added to the creation date: 9:00 plus 900 seconds is 9:15. In Denver, seven
    // hours behind UTC on that day, the same moment is 2:15.
    EXPECT_EQ(CompositionFactory::subtitle(dated, 900, "en_US", "UTC"), "Mar 1 \u00b7 9:15 AM");
    EXPECT_EQ(CompositionFactory::subtitle(dated, 900, "en_US", "America/Denver"), "Mar 1 \u00b7 2:15 AM");
}

} // namespace
} // namespace vexa
