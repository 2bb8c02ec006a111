#include "Render/ExportPreset.h"
#include "Render/Exporter.h"
#include "Render/MontageComposition.h"
#include "platform/media/FrameGrabber.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"
#include "support/TestMedia.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

// A ride of one 160 × 90 movie at 25 fps whose frames show their index, with a tone.
std::shared_ptr<const Ride> writtenRide(const std::filesystem::path& file, int frames, double toneHz) {
    test::TestMovie movie;
    movie.width = 160;
    movie.height = 90;
    movie.frameCount = frames;
    movie.audio = true;
    movie.toneHz = toneHz;
    test::writeTestMovie(file, movie);
    return Ride::load({file});
}

// Red and blue of the pixel at (x, y).
std::pair<int, int> redAndBlue(const image::Image& picture, int x, int y) {
    const uint8_t* pixel = picture.row(y) + 4 * x;
    return {pixel[2], pixel[0]};
}

TEST(MontageExport, TwoRidesAndAPhotoExportInTurn) {
    test::TemporaryFolder folder;
    const auto a = writtenRide(folder / "a.mp4", 100, 440);
    const auto b = writtenRide(folder / "b.mp4", 200, 880);
    test::writePhoto(folder / "photo.jpg", test::PhotoFormat::jpeg, 320, 180);
    const auto photo = Photo::load(folder / "photo.jpg");
    OverlayConfig overlay;
    overlay.widgets.clear();
    const std::vector<MontageSegment> segments{
        MontageSegment(a, 0, 4, {}, {}, ClipTransition::cut),
        MontageSegment(b, 4, 8, {}, {}, ClipTransition::make(TransitionKind::dissolve, 1)),
        MontageSegment(photo, 5, {}, true, {}, ClipTransition::cut)};
    const BuiltComposition built =
        CompositionFactory::montage({.segments = segments, .overlay = overlay, .renderSize = {160, 90}});

    const auto url = folder / "montage.mp4";
    Exporter::exportMovie(built, ExportPreset::defaultPreset(), url);
    const test::ProbedMovie movie = test::probeMovie(url);
    ASSERT_TRUE(movie.video && movie.audio);
    EXPECT_EQ(movie.video->frameCount, 300);
    EXPECT_NEAR(movie.video->durationSeconds, 12, 0.05);
    EXPECT_NEAR(movie.audio->durationSeconds, 12, 0.05);

    // A alone for 3 s, then B from its fourth second once the dissolve is over.
    const std::vector<int>& drawn = movie.video->drawnIndices;
    ASSERT_EQ(drawn.size(), 300u);
    for (int frame : {0, 40, 74})
        EXPECT_EQ(drawn[size_t(frame)], frame);
    for (int frame : {100, 140, 174})
        EXPECT_EQ(drawn[size_t(frame)], frame + 25);
    EXPECT_EQ(drawn[87], -1); // halfway through the dissolve neither picture is clean

    // The photo fills the frame: red at the top left, blue at the bottom right.
    media::FrameGrabber grabber(url, {0, media::SeekAccuracy::exact});
    const image::Image picture = grabber.imageAt(media::MediaTime(19, 2)).image;
    const auto [redTopLeft, blueTopLeft] = redAndBlue(picture, 10, 10);
    const auto [redBottomRight, blueBottomRight] = redAndBlue(picture, 150, 80);
    EXPECT_GT(redTopLeft, 180);
    EXPECT_LT(blueTopLeft, 80);
    EXPECT_LT(redBottomRight, 80);
    EXPECT_GT(blueBottomRight, 180);
}

} // namespace
} // namespace vexa
