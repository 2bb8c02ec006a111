// The one edited state: changes inside the items reach it, a burst of them is
// announced once, and what the document does not hold changes nothing.
#include "app/Core/AppModel.h"
#include "app/support/SampleMedia.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

using namespace vexa::app;

TEST(EditedWatch, ChangesInsideARideAreAnnouncedOnceTheySettle) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    model.markSaved();
    QSignalSpy edited(&model, &AppModel::editedChanged);
    RideItem* ride = model.rides().front();
    const double end = ride->clipEnd();
    ride->setClipEnd(end / 2);
    ride->setClipEnd(end / 3);
    ASSERT_TRUE(edited.wait(5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited[0][0].toBool());
    EXPECT_TRUE(model.isEdited());

    ride->setClipEnd(end);
    ASSERT_TRUE(edited.wait(5000));
    EXPECT_FALSE(edited[1][0].toBool());

    model.setSelectedRideID(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 2);
}

TEST(EditedWatch, AnEmptyProjectIsNotEditedAndOneWithMediaButNoFileIs) {
    AppModel model;
    EXPECT_FALSE(model.isEdited());
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 1);
    EXPECT_TRUE(model.isEdited());
}

TEST(EditedWatch, AChangeInsideAPhotoIsSeenAtOnceByTheEditedState) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 1);
    model.markSaved();
    EXPECT_FALSE(model.isEdited());
    PhotoItem* photo = model.photos().front();
    const double duration = photo->duration();
    photo->setDuration(duration + 1);
    EXPECT_TRUE(model.isEdited());
    photo->setDuration(duration);
    EXPECT_FALSE(model.isEdited());
}

namespace {

// How many connections a signal of `object` has, as QObject counts them.
struct Receivers : QObject {
    static int of(const QObject& object, const char* signal) {
        return (object.*(&Receivers::receivers))(signal);
    }
};

} // namespace

// Every change a photo's document keeps is seen, through one connection a
// photo: an import of ten thousand photos makes ten thousand, not four times that.
TEST(EditedWatch, EveryKeptChangeOfAPhotoIsSeenThroughOneConnection) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 1);
    PhotoItem* photo = model.photos().front();
    int watched = 0;
    for (const char* signal : {SIGNAL(durationChanged()), SIGNAL(slowZoomChanged()),
                               SIGNAL(framingsChanged()), SIGNAL(adjustChanged()), SIGNAL(edited())})
        watched += Receivers::of(*photo, signal);
    EXPECT_EQ(watched, 1);

    vexa::FramingSet framings;
    framings.setFraming(16, 9, {0.5, 0, 2});
    vexa::ImageAdjustments adjust;
    adjust.exposure = 1;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"duration", [&] { photo->setDuration(photo->duration() + 1); }},
        {"slow zoom", [&] { photo->setSlowZoom(!photo->slowZoom()); }},
        {"framings", [&] { photo->setFramings(framings); }},
        {"adjust", [&] { photo->setAdjust(adjust); }},
    };
    for (const auto& [name, change] : changes) {
        model.markSaved();
        change();
        EXPECT_TRUE(model.isEdited()) << name;
    }
}

// A ride's data landing with the files it had changes nothing saved: the rides
// of a large project loading do not each encode the document again.
TEST(EditedWatch, ARideLandingWithTheSameFilesLeavesTheDocumentAlone) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    model.markSaved();
    QCoreApplication::processEvents();
    QSignalSpy document(&model, &AppModel::documentChanged);
    RideItem* ride = model.rides().front();
    emit ride->rideChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(document.count(), 0);

    emit ride->savedFieldsChanged();
    ASSERT_TRUE(document.wait(5000));
    EXPECT_EQ(document.count(), 1);
}
