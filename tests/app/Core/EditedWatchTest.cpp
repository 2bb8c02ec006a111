// The one edited state: changes inside the items reach it, a burst of them is
// announced once, and what the document does not hold changes nothing.
#include "app/Core/AppModel.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model.isEdited(); }, 5000));
}

// The document is compared with the saved one off the main thread: an edit
// taken back reads as edited until that comparison finds the saved document
// again, and is never announced as edited meanwhile.
TEST(EditedWatch, AnEditTakenBackIsFoundSavedOffTheMainThread) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 2);
    model.markSaved();
    QSignalSpy edited(&model, &AppModel::editedChanged);
    PhotoItem* photo = model.photos().front();
    const double duration = photo->duration();
    photo->setDuration(duration + 1);
    photo->setDuration(duration);
    EXPECT_TRUE(model.isEdited());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isEdited(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(edited.count(), 0);
}

// An edit made while a comparison runs is not taken as saved by its outcome.
TEST(EditedWatch, AnEditDuringAComparisonStaysEdited) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 1);
    model.markSaved();
    QSignalSpy compared(&model, &AppModel::documentCompared);
    PhotoItem* photo = model.photos().front();
    const double duration = photo->duration();
    photo->setDuration(duration + 1);
    photo->setDuration(duration);
    model.compareWithSaved();
    photo->setDuration(duration + 2);
    ASSERT_TRUE(compared.wait(5000));
    EXPECT_TRUE(model.isEdited());
    QSignalSpy edited(&model, &AppModel::editedChanged);
    ASSERT_TRUE(edited.wait(5000));
    EXPECT_TRUE(edited.last()[0].toBool());
    EXPECT_TRUE(model.isEdited());
}

// A comparison tells only of the saved document it was made against: an edit
// taken back while a save of it was written reads as edited once that save
// lands, though the document equals the one saved before.
TEST(EditedWatch, AComparisonWithAnEarlierSaveIsNotTrustedOnceAnotherLands) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 0, 1);
    model.markSaved();
    PhotoItem* photo = model.photos().front();
    const double duration = photo->duration();
    photo->setDuration(duration + 1);
    // A save of the edit begins: its document and revision.
    const DocumentSignature written{
        model.revision(), std::make_shared<const vexa::ProjectDocument>(model.makeDocument(false)), nullptr};
    photo->setDuration(duration);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isEdited() && !model.comparisonPending(); }, 5000));

    QSignalSpy edited(&model, &AppModel::editedChanged);
    model.markSaved(std::nullopt, written);
    EXPECT_TRUE(model.isEdited());
    ASSERT_TRUE(edited.wait(5000));
    EXPECT_TRUE(edited.last()[0].toBool());
    vexa::app::test::drainTasks();
    EXPECT_TRUE(model.isEdited());
}

// A mark copies what the document is made of, and a worker makes the
// document the signature then keeps: opening a large project leaves no
// whole-document work on the main thread.
TEST(EditedWatch, AMarkMakesTheSavedDocumentOffTheMainThread) {
    AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 1);
    model.markSaved();
    ASSERT_TRUE(model.savedSignature());
    EXPECT_FALSE(model.savedSignature()->document);
    EXPECT_TRUE(model.savedSignature()->parts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.savedSignature()->document != nullptr; }, 5000));
    EXPECT_FALSE(model.savedSignature()->parts);
    EXPECT_EQ(*model.savedSignature()->document, model.makeDocument(false));
}

// The saved copy a later save or open replaces may be large: a worker lets go of it.
TEST(EditedWatch, TheSavedCopyAMarkReplacesIsFreedOffTheMainThread) {
    AppModel model;
    std::promise<std::thread::id> freed;
    model.setSavedSignature(DocumentSignature{
        0,
        std::shared_ptr<const vexa::ProjectDocument>(new vexa::ProjectDocument,
                                                     [&freed](const vexa::ProjectDocument* document) {
                                                         freed.set_value(std::this_thread::get_id());
                                                         delete document;
                                                     }),
        nullptr});
    model.markSaved();
    auto freedOn = freed.get_future();
    ASSERT_EQ(freedOn.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(freedOn.get(), std::this_thread::get_id());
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
    QSignalSpy landed(ride, &RideItem::rideChanged);
    // An engine reading derives the ride again, of the same files.
    auto reading = std::make_shared<vexa::EngineAnalysis>();
    reading->duration = 1;
    reading->rate = 10;
    reading->rpm.assign(10, 4000);
    reading->source.assign(10, 1);
    ride->setEngine(std::move(reading));
    vexa::app::test::drainTasks();
    ASSERT_EQ(landed.count(), 1);
    ASSERT_NE(ride->ride(), ride->cameraRide());
    EXPECT_EQ(document.count(), 0);
    EXPECT_FALSE(model.isEdited());

    emit ride->savedFieldsChanged();
    ASSERT_TRUE(document.wait(5000));
    EXPECT_EQ(document.count(), 1);
}
