// The timeline preview's key: what rebuilds and what never does, NaN included.
#include "app/Timeline/TimelineBuildKey.h"

#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/support/ModelSeed.h"
#include "app/support/TaskDrain.h"

#include <gtest/gtest.h>
#include <limits>

namespace vexa::app::timeline {
namespace {

// Checks which edits to a model change the key that buildKey derives from it and which leave it
// equal. The fixture puts one ride clip and one photo clip on the timeline with a default dissolve
// of 0.8 s; rebuilds takes a key, runs an edit and compares the first key with a fresh one. Edits
// within a test add up, because the model is not reset between calls, so each comparison starts
// from the state the edit before it left.
struct KeyFixture : testing::Test {
    AppModel model;
    RideItem* ride = new RideItem(vexa::app::test::paperRide("A", 60), &model);
    PhotoItem* photo = new PhotoItem(vexa::app::test::paperPhoto("p.jpg"), &model);

    void SetUp() override {
        vexa::app::test::ModelSeed::setRides(model, {ride});
        vexa::app::test::ModelSeed::setPhotos(model, {photo});
        // The In–Out is set before the ride is added, so the clip runs from 2 to 6 s and moving
        // its end to 7 is a real change.
        ride->setClip({2, 6});
        model.addToTimeline(*ride, false);
        model.addToTimeline(*photo);
        model.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve, 0.8));
    }
    const UUID& clip(size_t i) const { return model.timeline()[i].id; }
    // Whether `change` alters the key.
    template <class Change> bool rebuilds(Change change) {
        const TimelineBuildKey before = buildKey(model);
        change();
        return !(buildKey(model) == before);
    }
};

TEST_F(KeyFixture, CropSelectionAndModesNeverRebuild) {
    EXPECT_FALSE(rebuilds([&] {
        // The clip itself does change here, so the key cannot simply compare whole clips.
        model.updateClip(clip(0), [](TimelineClip& c) {
            c.framings.setFraming(1280, 720, Framing{0.1, 0, 1.5});
        });
    }));
    EXPECT_FALSE(rebuilds([&] { model.setSelectedClipID(clip(1)); }));
    EXPECT_FALSE(rebuilds([&] { photo->setDuration(9); })); // the photo's own default length
    EXPECT_FALSE(rebuilds([&] { model.setStartFade(0); })); // written back unchanged
}

TEST_F(KeyFixture, EveryInputOfTheMontageRebuilds) {
    EXPECT_TRUE(rebuilds([&] { model.updateClip(clip(0), [](TimelineClip& c) { c.end = 7; }); }));
    EXPECT_TRUE(
        rebuilds([&] { model.updateClip(clip(1), [](TimelineClip& c) { c.slowZoom = !c.slowZoom; }); }));
    EXPECT_TRUE(rebuilds([&] { model.setStartFade(1.0); }));
    EXPECT_TRUE(rebuilds([&] { model.setEndFade(1.5); }));
    EXPECT_TRUE(rebuilds([&] { model.setMontageMetrics(MontageMetrics::sinceRideStart); }));
    EXPECT_TRUE(rebuilds([&] { model.setPresetID("instagram-reel"); }));
    EXPECT_TRUE(rebuilds([&] {
        // The settings are copied and written back whole, so the volume is the only difference the
        // key can see.
        MusicSettings settings = model.musicSettings();
        settings.volume = 0.5;
        model.setMusicSettings(settings);
    }));
    EXPECT_TRUE(rebuilds([&] {
        ImageAdjustments own;
        own.exposure = 0.5;
        photo->setAdjust(own);
    }));
    EXPECT_TRUE(rebuilds([&] { model.duplicateClip(clip(0)); }));
}

TEST_F(KeyFixture, AnOwnTransitionEqualToTheDefaultBuildsNothing) {
    // Index 1 is the cut into the photo. A dissolve of 0.8 s plays the same whether it is the
    // cut's own or the default; 0.9 s does not.
    EXPECT_FALSE(
        rebuilds([&] { model.setTransition(ClipTransition::make(TransitionKind::dissolve, 0.8), 1); }));
    EXPECT_TRUE(
        rebuilds([&] { model.setTransition(ClipTransition::make(TransitionKind::dissolve, 0.9), 1); }));
}

TEST_F(KeyFixture, ARideDerivedAgainRebuilds) {
    EXPECT_TRUE(rebuilds([&] {
        ride->setEngine(std::make_shared<const EngineAnalysis>());
        // Drained inside the edit, so that the second key is taken after any queued work has run.
        vexa::app::test::drainTasks();
    }));
}

TEST_F(KeyFixture, NumbersThatAreNotNumbersStillCompareEqual) {
    // NaN is unequal to itself under ==, so a plainly compared key holding one would ask for a
    // rebuild at every check.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    model.updateClip(clip(0), [&](TimelineClip& c) { c.end = nan; });
    model.setEndFade(nan);
    EXPECT_TRUE(buildKey(model) == buildKey(model));
    EXPECT_TRUE(sameNumber(nan, nan));
    EXPECT_FALSE(sameNumber(nan, 0));
    // The two zeros differ in their bits, so comparing bytes would not do instead.
    EXPECT_TRUE(sameNumber(0.0, -0.0));
}

} // namespace
} // namespace vexa::app::timeline
