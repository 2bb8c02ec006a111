/*
 * Builds the new post dialog on a model with two rides and checks which sources it offers, the
 * name it suggests and the posts it makes. Each dialog starts from a request naming a source; its
 * picker, name field and platform boxes then decide what the make button says and whether it can
 * be pressed. Posts land in the model's list, which the tests read back after Return or Escape. A
 * last test covers the platform texts and the row that shows a post in a list.
 */
#include "app/Publish/NewPostSheet.h"

#include "app/Publish/PlatformText.h"
#include "app/Publish/PostRow.h"
#include "app/Publish/StatusBadge.h"
#include "app/support/ModelSeed.h"
#include "app/support/PaperRides.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

using Source = PublishPost::Source;

// The order of the members matters: the project is built first, then the reference to its model,
// then the rides that take the model as their parent and are deleted along with it.
struct Sheet : testing::Test {
    PostProject project;
    AppModel& model = project.model;
    RideItem* a = new RideItem(gpsRide("Morning", 120, 12), &model);
    RideItem* b = new RideItem(gpsRide("Evening", 120, 12), &model);
    void SetUp() override { vexa::app::test::ModelSeed::setRides(model, {a, b}); }
    // A clip source names its ride by file, and this gives the first file of the ride.
    std::string file(const RideItem* ride) const { return ride->ride()->urls().front().string(); }
};

TEST_F(Sheet, FromCompareWithDefaultNamesTheNameIsAvsB) {
    model.setCompareAID(a->id());
    model.setCompareBID(b->id());
    NewPostSheet sheet(model, NewPostRequest{UUID::random(), Source::compare()});
    EXPECT_EQ(sheet.chosenSource(), Source::compare());
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("A vs B"));
    EXPECT_EQ(sheet.sourcePicker()->currentText(), QStringLiteral("Compare · A vs B"));
    EXPECT_FALSE(sheet.saveNote()->isVisibleTo(&sheet));
}

TEST_F(Sheet, TheChoicesOfferTheSelectedRideAndTheRequestsClip) {
    model.setSelectedRideID(a->id());
    a->setClip({0, 30});
    const Source other = Source::clip(file(b), 5, 65);
    NewPostSheet sheet(model, NewPostRequest{UUID::random(), other});
    // Two choices: the selected ride and the clip of the other ride that the request brought. The
    // request's clip is the one chosen at first, and the suggested name comes from its ride.
    ASSERT_EQ(sheet.sourcePicker()->count(), 2);
    EXPECT_EQ(sheet.chosenSource(), other);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Evening"));
    sheet.sourcePicker()->setCurrentIndex(0);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Evening")); // changing the source keeps the name

    // With nothing to offer, the request's own source is the only choice.
    model.setSelectedRideID(std::nullopt);
    const std::vector<Source> alone =
        newPostSources(model, NewPostRequest{UUID::random(), Source::timeline()});
    EXPECT_EQ(alone, std::vector{Source::timeline()});
}

TEST_F(Sheet, TheMakeButtonCountsPlatformsAndMakesThePosts) {
    NewPostSheet sheet(model, NewPostRequest{UUID::random(), Source::timeline()});
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Trip"));
    EXPECT_EQ(sheet.makeButton()->text(), QStringLiteral("Make Post"));
    // One platform, YouTube, is ticked from the start, so ticking Instagram makes two. With both
    // unticked the button is disabled and its title falls back to the singular.
    QTest::mouseClick(sheet.platformBox(PublishPlatform::instagram), Qt::LeftButton);
    EXPECT_EQ(sheet.makeButton()->text(), QStringLiteral("Make 2 Posts"));
    QTest::mouseClick(sheet.platformBox(PublishPlatform::youtube), Qt::LeftButton);
    QTest::mouseClick(sheet.platformBox(PublishPlatform::instagram), Qt::LeftButton);
    EXPECT_FALSE(sheet.makeButton()->isEnabled());
    EXPECT_EQ(sheet.makeButton()->text(), QStringLiteral("Make Post"));

    QTest::mouseClick(sheet.platformBox(PublishPlatform::strava), Qt::LeftButton);
    QTest::mouseClick(sheet.platformBox(PublishPlatform::facebook), Qt::LeftButton);
    // A name of nothing but white space counts as none, so the posts get the suggested "Trip".
    sheet.nameField()->setText(QStringLiteral(" \t "));
    QSignalSpy closed(&sheet, &QDialog::finished);
    sheet.show();
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    ASSERT_EQ(model.posts().list().size(), 2u);
    // Strava was ticked before Facebook, yet Facebook's post comes first: the list does not follow
    // the order of the clicks.
    EXPECT_EQ(model.posts().list()[0].platform, PublishPlatform::facebook);
    EXPECT_EQ(model.posts().list()[0].name, "Trip");
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(Sheet, AnUnsavedProjectShowsTheNoteAndCannotMakePosts) {
    model.setProjectURL(std::nullopt);
    NewPostSheet sheet(model, NewPostRequest{UUID::random(), Source::timeline()});
    EXPECT_TRUE(sheet.saveNote()->isVisibleTo(&sheet));
    EXPECT_FALSE(sheet.makeButton()->isEnabled());
    // Without a project file the suggested name is "Timeline", where the saved project gave
    // "Trip".
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Timeline"));
}

TEST_F(Sheet, RequestsOpenTheSheetAndClosingClearsThem) {
    QWidget window;
    NewPostSheet::presentRequests(model, &window);
    model.posts().setNewPostRequest(NewPostRequest{UUID::random(), Source::timeline()});
    // The dialog is found right after the request is set, with no event loop turn between, as a
    // child of the window given to presentRequests().
    auto* sheet = window.findChild<NewPostSheet*>();
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(model.posts().newPostRequest());
    EXPECT_TRUE(model.posts().list().empty());
}

TEST(PlatformText, FormatsLinesAndBadges) {
    EXPECT_EQ(platformFormats(PublishPlatform::strava), QStringLiteral("Text for the activity"));
    EXPECT_EQ(platformFormats(PublishPlatform::youtube), QStringLiteral("1080p 16:9 · 4K 16:9"));
    EXPECT_EQ(makePostsTitle(0), QStringLiteral("Make Post"));
    EXPECT_EQ(makePostsTitle(5), QStringLiteral("Make 5 Posts"));
    PublishPost post("Ride", PublishPlatform::youtube, Source::timeline());
    PostRow row(post, false);
    EXPECT_EQ(row.badge()->text(), QStringLiteral("Draft"));
    EXPECT_EQ(row.toolTip(), QStringLiteral("Open this post in Publish"));
    QSignalSpy clicked(&row, &PostRow::clicked);
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

} // namespace
