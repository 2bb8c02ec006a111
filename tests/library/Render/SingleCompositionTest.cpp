/*
 * Builds a composition from a window of a ride and checks its segments, its length and the frames
 * it exports. The fixture's two chapters join at 2 s, and the windows are placed across that join
 * or outside the ride. Since each frame shows its index within its chapter, the export test can
 * tell from the written movie exactly which source frames were used.
 */
#include "Render/SingleComposition.h"

#include "Render/Exporter.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace vexa {
namespace {

// A ride of two chapters, 2 s and 1 s at 25 fps, each frame showing its index
// within its chapter; the second chapter has no sound.
struct TwoChapterRide {
    // Declared before the ride, so the fixture lets go of the ride before the folder is destroyed.
    test::TemporaryFolder folder;
    std::shared_ptr<const Ride> ride;

    // Fills in the ride's fields by hand instead of calling Ride::load, so starts and durations
    // follow from the frame counts alone: 50 / 25 = 2 s from 0, then 25 / 25 = 1 s from 2.
    TwoChapterRide() {
        Ride::Fields fields;
        double start = 0;
        for (int frames : {50, 25}) {
            test::TestMovie movie;
            movie.frameCount = frames;
            movie.audio = frames == 50;
            // The chapter is not yet in the list, hence the + 1: the names are GX010001.MP4 and
            // GX020001.MP4.
            const auto file = folder / ("GX0" + std::to_string(fields.chapters.size() + 1) + "0001.MP4");
            test::writeTestMovie(file, movie);
            Ride::Chapter chapter;
            chapter.url = file;
            chapter.asset = media::Asset::open(file);
            chapter.videoTrack = chapter.asset->tracks(media::MediaType::video).front();
            const auto sound = chapter.asset->tracks(media::MediaType::audio);
            // A chapter without sound keeps its audioTrack unset.
            if (!sound.empty()) chapter.audioTrack = sound.front();
            chapter.start = start;
            chapter.duration = frames / 25.0;
            start += chapter.duration;
            fields.chapters.push_back(chapter);
        }
        fields.naturalSize = {320, 240};
        fields.frameRate = 25;
        ride = std::make_shared<const Ride>(std::move(fields));
    }
};

OverlayConfig noWidgets() {
    OverlayConfig overlay;
    overlay.widgets.clear();
    return overlay;
}

// Start and duration are in seconds of the ride, not of a chapter. Without a playback range the
// composition covers just that window.
BuiltComposition build(const std::shared_ptr<const Ride>& ride, double start, double duration,
                       std::optional<ClosedRange> playback = std::nullopt) {
    return CompositionFactory::single({.ride = ride,
                                       .start = start,
                                       .duration = duration,
                                       .overlay = noWidgets(),
                                       .renderSize = {320, 240},
                                       .playback = playback});
}

TEST(SingleComposition, WindowsAreClampedAndCrossChapters) {
    TwoChapterRide fixture;
    // The window runs from 1.5 to 2.5 s: the last 0.5 s of the first chapter, then 0.5 s of the
    // second from its beginning. The second segment therefore starts at 1/2 in the composition.
    const BuiltComposition across = build(fixture.ride, 1.5, 1);
    EXPECT_DOUBLE_EQ(across.duration, 1);
    EXPECT_DOUBLE_EQ(across.frameRate, 25);
    const auto& video = across.composition->tracks(media::MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    const auto& segments = video.front()->segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].source->file, fixture.ride->chapters()[0].url);
    EXPECT_EQ(segments[0].source->range.start, media::MediaTime(3, 2));
    EXPECT_EQ(segments[1].source->file, fixture.ride->chapters()[1].url);
    EXPECT_EQ(segments[1].source->range.start, media::MediaTime::zero());
    EXPECT_EQ(segments[1].target.start, media::MediaTime(1, 2));
    // The sound track has the first chapter's stretch only; the build does not fail.
    const auto& audio = across.composition->tracks(media::MediaType::audio);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio.front()->timeRange().endExclusive(), media::MediaTime(1, 2));

    // A window is never shorter than 0.1 s, even when it is empty or starts after the ride's end
    // at 3 s.
    EXPECT_DOUBLE_EQ(build(fixture.ride, 1, 0).duration, 0.1);
    EXPECT_DOUBLE_EQ(build(fixture.ride, 10, 5).duration, 0.1); // In beyond the ride
    // The playback range, not the 0.5 s window, sets the length here, and its 60 s are held to the
    // ride's 3 s.
    const BuiltComposition whole = build(fixture.ride, 1, 0.5, ClosedRange{0, 60});
    EXPECT_DOUBLE_EQ(whole.duration, 3);
    EXPECT_EQ(whole.makePlayerItem().forwardPlaybackEndTime, media::MediaTime(3, 1));
    // There is one widget entry even though the overlay has no widgets, and it has no time range.
    ASSERT_EQ(whole.widgets.size(), 1u);
    EXPECT_FALSE(whole.widgets.front().timeRange);
    ASSERT_TRUE(whole.widgetArea);
    // The square root of 320 × 240 / 2073600 is about 0.192, so x is about 7.7.
    EXPECT_NEAR(whole.widgetArea->x, 40 * std::sqrt(320.0 * 240 / 2073600), 1e-9);
}

TEST(SingleComposition, ExportShowsTheWindowFrameByFrame) {
    TwoChapterRide fixture;
    const BuiltComposition built = build(fixture.ride, 1.5, 1);
    ExportPreset preset = ExportPreset::defaultPreset();
    preset.width = 320;
    preset.height = 240;
    const auto url = fixture.folder / "export.mp4";
    Exporter::exportMovie(built, preset, url);
    const test::ProbedMovie movie = test::probeMovie(url);
    ASSERT_TRUE(movie.video);
    EXPECT_EQ(movie.video->frameCount, 25);
    // The window starts at 1.5 × 25 = 37.5, within frame 37. Frames 37 to 49 make 13, and frames 0
    // to 11 of the second chapter make the other 12 of the 25.
    std::vector<int> expected(13);
    std::iota(expected.begin(), expected.end(), 37);
    for (int i = 0; i < 12; ++i)
        expected.push_back(i);
    EXPECT_EQ(movie.video->drawnIndices, expected);
}

} // namespace
} // namespace vexa
