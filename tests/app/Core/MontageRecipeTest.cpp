// The montage recipes, the timeline's and a photo's alone: a request at any
// shape holds every clip, framed for that shape.
#include "app/Core/MontageRecipe.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// The first field only names the shape in a failure's trace.
struct Shape {
    const char* what;
    double width;
    double height;
};

// 640 by 360 has the same 16:9 ratio as 1920 by 1080 in fewer pixels, while the square matches
// neither of the shapes framed below.
const Shape shapes[] = {
    {"landscape", 1920, 1080},
    {"a landscape preview", 640, 360},
    {"portrait", 1080, 1920},
    {"square", 1080, 1080},
};

// The two framings differ in every value that could be mixed up, so using one for the other's
// shape shows.
FramingSet framingsOfTwoShapes() {
    FramingSet framings;
    framings.setFraming(1920, 1080, {.x = 0.5, .y = 0, .zoom = 1.5});
    framings.setFraming(1080, 1920, {.x = -0.5, .y = 0.25, .zoom = 2});
    return framings;
}

TEST(MontageRecipe, EveryRequestHoldsTheClipsFramedForItsShape) {
    AppModel model;
    auto* ride = new RideItem(vexa::app::test::paperRide("Col", 60), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    // Start and end are seconds of the ride's 60, so both clips used below lie within it.
    const auto clipOf = [&](double start, double end) {
        TimelineClip clip;
        clip.id = UUID::random();
        clip.sourceID = ride->id();
        clip.start = start;
        clip.end = end;
        return clip;
    };
    // Only the first clip gets framings; the second shows what a clip without any is given, which
    // is the centred framing at every shape.
    TimelineClip first = clipOf(5, 20);
    first.framings = framingsOfTwoShapes();
    const TimelineClip second = clipOf(30, 40);
    vexa::app::test::ModelSeed::setTimeline(model, {first, second});

    const MontageRecipe recipe = model.montageRecipe();
    const ExportPreset& preset = ExportPreset::all().front();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const auto request = recipe.request(preset, shape.width, shape.height);
        ASSERT_EQ(request.segments.size(), 2u);
        // The expected value is asked of the clip's own set, so this checks that the recipe passes
        // on the shape requested, not how the set chooses for a shape it has no framing for.
        EXPECT_EQ(request.segments[0].framing, first.framings.framing(shape.width, shape.height));
        EXPECT_EQ(request.segments[1].framing, Framing::centered());
        EXPECT_EQ(request.segments[1].start, 30);
        EXPECT_EQ(request.renderSize.width, shape.width);
    }
    // Guards the loop above: if the set gave one framing for every shape, the loop would pass
    // without showing that the shape counts.
    EXPECT_NE(recipe.request(preset, 1080, 1920).segments[0].framing,
              recipe.request(preset, 1920, 1080).segments[0].framing);
}

TEST(MontageRecipe, APhotoAlonePlaysAsOnTheTimelineWithTheMapPictures) {
    vexa::test::TemporaryFolder folder;
    vexa::test::writePhoto(folder / "photo.png", vexa::test::PhotoFormat::png, 400, 300);
    AppModel model;
    AppSettings& settings = model.settings();
    // A tile address has to be set for the request to hold maps, which is checked at the end of
    // the loop.
    ASSERT_TRUE(
        settings.setMapTiles(MapStyle::standard, QStringLiteral("https://tiles.example/{z}/{x}/{y}.png")));
    auto* photo = new PhotoItem(Photo::load(folder / "photo.png"), &model);
    vexa::app::test::ModelSeed::setPhotos(model, {photo});
    // The duration and framings are set before the photo is added to the timeline, so the clip
    // made from it can carry the same ones.
    photo->setDuration(6.5);
    photo->setFramings(framingsOfTwoShapes());
    model.addToTimeline(*photo);

    const ExportPreset& preset = ExportPreset::all().front();
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        // Both recipes are asked for the same preset and shape, and the one clip of each is
        // compared part by part, so a photo played alone can't drift from its look on the
        // timeline.
        const auto alone = model.photoRecipe(*photo).request(preset, shape.width, shape.height);
        const auto onTimeline = model.montageRecipe().request(preset, shape.width, shape.height);
        ASSERT_EQ(alone.segments.size(), 1u);
        ASSERT_EQ(onTimeline.segments.size(), 1u);
        EXPECT_EQ(alone.segments[0].photo(), onTimeline.segments[0].photo());
        EXPECT_EQ(alone.segments[0].duration(), 6.5);
        EXPECT_EQ(alone.segments[0].framing, onTimeline.segments[0].framing);
        EXPECT_EQ(alone.segments[0].slowZoom, onTimeline.segments[0].slowZoom);
        EXPECT_EQ(alone.overlay, model.overlay());
        EXPECT_TRUE(alone.maps);
    }
    // The tile address is cleared again, so it isn't left behind in the settings.
    settings.setMapTiles(MapStyle::standard, QString());
}

} // namespace
