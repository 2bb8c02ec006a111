/*
 * Runs comparisons through the whole path: test movies are written to a temporary folder, opened
 * as rides, composed, exported and probed again as finished files. One test covers a side-by-side
 * race and the other a stacked, position-locked comparison. Expected sizes, frame counts and
 * durations follow from the clips, which all share one size, length and frame rate.
 */
#include "Render/CompareComposition.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "platform/media/Asset.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

// A one-chapter ride over a small test movie written to `file`.
std::shared_ptr<const Ride> writtenRide(const std::filesystem::path& file, double toneHz) {
    test::TestMovie clip;
    clip.width = 160;
    clip.height = 90;
    clip.frameCount = 50;
    clip.audio = true;
    clip.toneHz = toneHz;
    // The movie must be on disk before it is opened, since the chapter takes its tracks from the
    // opened asset.
    test::writeTestMovie(file, clip);
    const auto asset = media::Asset::open(file);
    Ride::Fields fields;
    fields.name = file.stem().string();
    Ride::Chapter chapter;
    chapter.url = file;
    chapter.asset = asset;
    // These two seconds and the 25 frames per second below are written by hand and must agree with
    // the clip's 50 frames. Change them together.
    chapter.duration = 2;
    // The picture track is required, so the result is used without a check; the sound track
    // remains optional.
    chapter.videoTrack = *asset->firstTrack(media::MediaType::video);
    chapter.audioTrack = asset->firstTrack(media::MediaType::audio);
    fields.chapters = {chapter};
    fields.naturalSize = {160, 90};
    fields.frameRate = 25;
    return std::make_shared<const Ride>(std::move(fields));
}

TEST(CompareExport, ASideBySideRaceExportsBothLanesForTheRaceDuration) {
    test::TemporaryFolder folder;
    CompositionFactory::CompareRequest request;
    request.a = writtenRide(folder.path() / "a.mp4", 440);
    request.b = writtenRide(folder.path() / "b.mp4", 880);
    request.alignment.aStart = 0.5;
    request.alignment.aEnd = 2;
    request.alignment.bStart = 0;
    request.alignment.bAvailableEnd = 2;
    // Twice the clip's width gives each lane 160 by 90, the size of the clips themselves.
    request.renderSize = {320, 90};
    request.overlay.widgets = {};
    request.audio = CompareAudio::b;
    const BuiltComposition built = CompositionFactory::compare(request);
    // A's span from 0.5 to 2 is shorter than B's two seconds, so it sets the duration.
    EXPECT_DOUBLE_EQ(built.duration, 1.5);

    const auto url = folder.path() / "compare.mp4";
    Exporter::exportMovie(built, ExportPreset::defaultPreset(), url);
    const auto probed = test::probeMovie(url);
    ASSERT_TRUE(probed.video && probed.audio);
    EXPECT_EQ(probed.video->width, 320);
    // At 25 frames per second, 1.5 seconds is 37.5 frames; the started frame is written too, which
    // makes 38.
    EXPECT_EQ(probed.video->frameCount, 38);
    EXPECT_NEAR(probed.audio->durationSeconds, 1.5, 0.05);
}

TEST(CompareExport, APositionLockedStackedComparisonExportsItsWarpedLaneWithSound) {
    test::TemporaryFolder folder;
    CompositionFactory::CompareRequest request;
    request.a = writtenRide(folder.path() / "a.mp4", 440);
    request.b = writtenRide(folder.path() / "b.mp4", 880);
    // B covers the route at half A's pace, so its picture plays at half speed.
    request.alignment.aEnd = 2;
    request.alignment.bAvailableEnd = 2;
    // Distances are paired with times by index, so each time list needs a distance list of the
    // same length. Here both riders run from 0 to 20.
    request.alignment.aT = {0, 2};
    request.alignment.aS = {0, 20};
    request.alignment.bT = {0, 4};
    request.alignment.bS = {0, 20};
    request.alignment.routeLength = 20;
    request.alignment.coveredLength = 20;
    request.mode = CompareMode::positionLocked;
    request.layout = CompareLayout::stacked;
    request.renderSize = {160, 180};
    request.overlay.widgets = {};
    // A position-locked comparison plays A's sound even when B's is chosen, so the exported sound
    // follows A's unwarped two seconds.
    request.audio = CompareAudio::b;
    const BuiltComposition built = CompositionFactory::compare(request);
    EXPECT_DOUBLE_EQ(built.duration, 2);

    const auto url = folder.path() / "locked.mp4";
    Exporter::exportMovie(built, ExportPreset::defaultPreset(), url);
    const auto probed = test::probeMovie(url);
    ASSERT_TRUE(probed.video && probed.audio);
    EXPECT_EQ(probed.video->height, 180);
    // A's two seconds at 25 frames per second give 50 frames, and the two 90-pixel lanes give the
    // height of 180.
    EXPECT_EQ(probed.video->frameCount, 50);
    EXPECT_NEAR(probed.audio->durationSeconds, 2, 0.05);
}

} // namespace
} // namespace vexa
