/*
 * Drives the sidebar's list through a real model and checks what it shows, mostly without a window
 * around it. A test changes the model, lets the event loop run where rows are made or laid out
 * later, then looks at section titles, at row widgets or at what the model has selected. Clicks
 * and keys go the other way, from the list to the model. Much of it guards the cost of long lists:
 * rows exist only near what is in view, are kept when something else changes, and for activities
 * come a part at a time.
 */
#include "app/Window/RideList.h"

#include "Core/CountCap.h"
#include "HeldCopy.h"
#include "MenuTitles.h"
#include "QtPrinting.h"
#include "SampleMedia.h"
#include "app/Activity/ActivityRow.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Files/FileRows.h"
#include "app/Publish/PostRow.h"
#include "app/Window/MissingRow.h"
#include "app/Window/TreeRow.h"
#include "app/support/ModelSeed.h"

#include <QChildEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vexa::app;

namespace {

struct Sidebar {
    explicit Sidebar(QStringList arguments = {})
        : options([&] {
              // The program's name goes first, as in a real command line; the lambda changes the
              // constructor's own copy of the arguments.
              arguments.prepend(QStringLiteral("vexa-editor"));
              return LaunchOptions(arguments);
          }()),
          list(model, options) {
        list.resize(280, 700);
    }
    // The order matters: members are built as declared, whatever the initializer list says, and
    // the list is given both the model and the options. It is also destroyed first, while they
    // still exist.
    AppModel model;
    LaunchOptions options;
    RideList list;
};

// Lets every posted layout request run, however deep the widgets nest.
void settle() {
    // Handling a layout request can post another for the widget around it, so one pass may not be
    // enough. Widgets given to deleteLater() are not sure to go here, as no event loop is running;
    // tests that need them gone send the deferred deletes themselves.
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
}

// Activity files of ten seconds each, named "Loop 0" onwards.
QList<ActivityItem*> loops(size_t count, AppModel& model) {
    QList<ActivityItem*> items;
    for (size_t i = 0; i < count; ++i) {
        std::vector<vexa::Activity::Sample> samples;
        // Ten samples, one a second, at t = 0 to 9.
        for (double t = 0; t < 10; ++t)
            samples.emplace_back(vexa::Date(std::chrono::duration<double>(1'780'315'200 + t)));
        const std::string name = "Loop " + std::to_string(i);
        items << new ActivityItem("/data/" + name + ".fit",
                                  std::make_shared<const vexa::Activity>(
                                      *vexa::Activity::build(name, std::move(samples), {}, std::nullopt)),
                                  0, &model);
    }
    return items;
}

// The ride and photo rows by item, in list order.
std::map<vexa::UUID, TreeRow*> itemRows(const Sidebar& sidebar) {
    // An item that has no row at the moment is mapped to null, since the list makes rows only near
    // the view.
    std::map<vexa::UUID, TreeRow*> rows;
    for (RideItem* ride : sidebar.model.rides())
        rows.emplace(ride->id(), sidebar.list.row(ride->id()));
    for (PhotoItem* photo : sidebar.model.photos())
        rows.emplace(photo->id(), sidebar.list.row(photo->id()));
    return rows;
}

// Counts the rows that moved or were resized.
class GeometryWatch : public QObject {
  public:
    // Needs a row for every item, as null entries are not skipped; the test using it makes the
    // list tall enough for that. Qt drops the filter by itself when either the watch or a row is
    // destroyed.
    explicit GeometryWatch(const std::map<vexa::UUID, TreeRow*>& rows) {
        for (const auto& [id, row] : rows)
            row->installEventFilter(this);
    }
    int moved() const { return int(moved_.size()); }
    int resized() const { return int(resized_.size()); }

  protected:
    // A Move event tells of a new place within the parent, so a row does not count when its whole
    // section slides. Returning false lets the event go on to the row.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move) moved_.insert(watched);
        if (event->type() == QEvent::Resize) resized_.insert(watched);
        return false;
    }

  private:
    // Sets, so a row moved several times counts once. The pointers serve as identities only and
    // are never followed, which keeps the counts valid after a row is gone.
    std::set<QObject*> moved_, resized_;
};

} // namespace

TEST(RideList, SectionsFollowWhatTheProjectHolds) {
    Sidebar sidebar;
    // An empty project still shows Rides, but once there are photos and no rides that section
    // gives way to Photos.
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Rides"});
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 0, 2);
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Photos"});
    // Reading telemetry brings the Rides section back with no ride in it, to hold the progress
    // line.
    sidebar.model.setImporting(1);
    EXPECT_EQ(sidebar.list.sectionTitles(), (QStringList{"Rides", "Photos"}));
    EXPECT_EQ(sidebar.list.progressTexts(), QStringList{"Reading telemetry…"});
    sidebar.model.setImporting(0);
    Job* copy =
        vexa::app::test::startHeldCopy(sidebar.model.jobs(), {QStringLiteral("GX020001.MP4"), 2, 3}, 0.425);
    // The copy's progress arrives through the event loop, so it is waited for before the texts are
    // compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy->progress() == 0.425; }, 10000));
    EXPECT_EQ(sidebar.list.sectionTitles(), (QStringList{"Rides", "Photos"}));
    // 0.425 is 42.5 %, which is shown rounded up to 43 %. The second line gives the file and its
    // place, 2 of 3, as passed to the job.
    EXPECT_EQ(sidebar.list.progressTexts(),
              (QStringList{"Copying into the project… 43%", "GX020001.MP4 (2 of 3)"}));
    // With the copy gone nothing is in progress, so from here on it is the ride added next that
    // keeps the Rides section listed.
    copy->cancel();
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 1, 0);
    EXPECT_EQ(sidebar.list.sectionTitles(), (QStringList{"Rides", "Photos"}));
    EXPECT_TRUE(sidebar.list.progressTexts().isEmpty());
}

TEST(RideList, RowsSelectByClickAndArrowKeys) {
    Sidebar sidebar;
    sidebar.list.show();
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 2, 1);
    const QList<RideItem*> rides = sidebar.model.rides();
    PhotoItem* photo = sidebar.model.photos().front();

    QTest::mouseClick(sidebar.list.row(photo->id()), Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photo->id());
    EXPECT_TRUE(sidebar.list.row(photo->id())->isSelected());

    QTest::mouseClick(sidebar.list.row(rides[0]->id()), Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(sidebar.model.selectedRideID(), rides[0]->id());
    // Rides and photos share one selection: picking a ride clears the photo.
    EXPECT_FALSE(sidebar.model.selectedPhotoID().has_value());
    EXPECT_FALSE(sidebar.list.row(photo->id())->isSelected());

    // Keys are sent to the list, not to a row, and move on from the item the model has selected.
    QTest::keyClick(&sidebar.list, Qt::Key_Down);
    EXPECT_EQ(sidebar.model.selectedRideID(), rides[1]->id());
    // The second ride is the last, so Down crosses into the Photos section.
    QTest::keyClick(&sidebar.list, Qt::Key_Down);
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photo->id());
    // At the last item Down does nothing; it neither wraps round nor clears the selection.
    QTest::keyClick(&sidebar.list, Qt::Key_Down);
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photo->id());
    QTest::keyClick(&sidebar.list, Qt::Key_Right);
    EXPECT_TRUE(sidebar.list.row(photo->id())->isExpanded());
}

TEST(RideList, ThousandsOfPhotosShowAndSelectWithRowsOnlyForWhatIsInView) {
    Sidebar sidebar;
    sidebar.list.show();
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 0, 3000);
    settle();
    const QList<PhotoItem*> photos = sidebar.model.photos();
    // Counts the row widgets that exist, shown or not, since the cost lies in making them. Looked
    // up again at each call because scrolling makes and drops rows.
    const auto rowsMade = [&] { return sidebar.list.findChildren<TreeRow*>().size(); };
    // A ceiling with room to spare for a list 700 pixels high, yet far below the 3000 rows that
    // one per photo would give.
    EXPECT_LE(rowsMade(), 60);

    QTest::mouseClick(sidebar.list.row(photos[2]->id()), Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photos[2]->id());
    QTest::keyClick(&sidebar.list, Qt::Key_Down);
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photos[3]->id());
    EXPECT_TRUE(sidebar.list.row(photos[3]->id())->isSelected());
    EXPECT_FALSE(sidebar.list.row(photos[2]->id())->isSelected());

    // A photo far down the list is scrolled to, its row made and selected.
    sidebar.model.setListSelection(photos[2500]->id());
    settle();
    // An assertion, since the lines after it follow the pointer, and a photo out of view has no
    // row.
    ASSERT_NE(sidebar.list.row(photos[2500]->id()), nullptr);
    EXPECT_TRUE(sidebar.list.row(photos[2500]->id())->isSelected());
    EXPECT_TRUE(sidebar.list.row(photos[2500]->id())->isVisible());
    // Its row was let go when the list scrolled away, though the photo had been selected a moment
    // before.
    EXPECT_EQ(sidebar.list.row(photos[3]->id()), nullptr);
    // Down goes on from the selection set in the model, 2500, and not from the last row clicked or
    // reached by key.
    QTest::keyClick(&sidebar.list, Qt::Key_Down);
    EXPECT_EQ(sidebar.model.selectedPhotoID(), photos[2501]->id());
    EXPECT_TRUE(sidebar.list.row(photos[2501]->id())->isSelected());
    EXPECT_LE(rowsMade(), 60);
}

// Counts the widgets a parent lets go of.
class ChildrenLetGo : public QObject {
  public:
    explicit ChildrenLetGo(QObject& parent) { parent.installEventFilter(this); }
    int count() const { return count_; }

  protected:
    // ChildRemoved comes both when a child is deleted and when it gets another parent, so either
    // way of letting a row go counts. The type is checked before the cast, and children that are
    // not widgets, such as layouts, are left out.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildRemoved &&
            static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++count_;
        return false;
    }

  private:
    int count_ = 0;
};

TEST(RideList, PhotosListedBelowTheRidesMakeRowsOnlyWhereTheyShow) {
    // The Photos section is hidden until its first photo: rows made for it
    // then stood where the section was not yet laid out and were let go as it
    // showed below the rides, a screenful made for nothing on opening.
    Sidebar sidebar;
    sidebar.list.show();
    // Layout has to be real here: the fault guarded against came from where the section stood
    // before and after it was shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar.list));
    // Enough rides to fill the view, so the Photos section starts below what can be seen.
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 60, 0);
    settle();
    QWidget* column = sidebar.list.findChild<QWidget*>(QStringLiteral("photoColumn"));
    ASSERT_NE(column, nullptr);
    // Installed after the rides have settled and before the photos come, so only what the photos
    // cause is counted.
    const ChildrenLetGo letGo(*column);
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 0, 3000);
    settle();
    // The one row made to measure a row's height goes; no row made to show does.
    EXPECT_LE(letGo.count(), 1);
    QScrollArea* area = sidebar.list.findChild<QScrollArea*>();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    const QList<PhotoItem*> photos = sidebar.model.photos();
    // Scrolling to the end must still make the rows that were not made on opening.
    ASSERT_NE(sidebar.list.row(photos.back()->id()), nullptr);
    EXPECT_TRUE(sidebar.list.row(photos.back()->id())->isVisible());
}

TEST(RideList, ThumbnailsAreAskedForOnlyForPhotosWithRowsInView) {
    Sidebar sidebar;
    sidebar.list.show();
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 0, 3000);
    settle();
    const QList<PhotoItem*> photos = sidebar.model.photos();
    // Goes through all the photos, not just those with rows, so a request for one out of view is
    // found too.
    const auto asked = [&] {
        std::set<vexa::UUID> ids;
        for (const PhotoItem* photo : photos)
            if (sidebar.model.photoThumbnails().asked(photo->id())) ids.insert(photo->id());
        return ids;
    };
    const auto withRows = [&] {
        std::set<vexa::UUID> ids;
        for (const PhotoItem* photo : photos)
            if (sidebar.list.row(photo->id())) ids.insert(photo->id());
        return ids;
    };
    EXPECT_TRUE(asked().contains(photos[0]->id()));
    // The two sets must be equal: no photo with a row goes without its request, and none is made
    // for a photo without a row.
    EXPECT_EQ(asked(), withRows());

    // Scrolled to the end, the rows coming into view ask for theirs.
    sidebar.model.setListSelection(photos.back()->id());
    settle();
    EXPECT_TRUE(asked().contains(photos.back()->id()));
    // The jump to the end passes over the middle, and photos never in view on the way are not
    // asked for.
    EXPECT_FALSE(asked().contains(photos[1500]->id()));
}

TEST(RideList, ThousandsOfMissingPhotosAreRowsOfThePhotosColumn) {
    Sidebar sidebar;
    sidebar.list.show();
    ASSERT_TRUE(vexa::test::openMissingPhotos(sidebar.model, 3000));
    // Loaded photos are added to the missing ones, so the column has to hold both kinds of row.
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 0, 2);
    settle();
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Photos"});
    // The texts of the rows that exist now, which makes the length of the list the number of such
    // rows too.
    const auto missingShown = [&] {
        QStringList details;
        for (const MissingRow* row : sidebar.list.findChildren<MissingRow*>())
            details << row->detailText();
        return details;
    };
    EXPECT_GT(missingShown().size(), 0);
    EXPECT_LE(missingShown().size(), 60);

    // The last is reached by scrolling, after the loaded photos.
    auto* scroll = sidebar.list.findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    // The files are numbered from 0, so photo2999 is the last of the 3000.
    EXPECT_TRUE(missingShown().contains("Missing · /missing/photo2999.jpg")) << missingShown().size();
    EXPECT_LE(missingShown().size(), 60);
}

TEST(RideList, ChevronsOpenRowsUnlessEveryRowIsKeptOpen) {
    // Without the option a row goes closed, open, closed over the two clicks. With it the row
    // starts open and neither click closes it, so the checks after each click can be the same for
    // both.
    for (bool expandFiles : {false, true}) {
        Sidebar sidebar(expandFiles ? QStringList{"--expand-files"} : QStringList{});
        vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 1, 0);
        TreeRow* row = sidebar.list.row(sidebar.model.rides().front()->id());
        EXPECT_EQ(row->isExpanded(), expandFiles);
        QTest::mouseClick(row->chevron(), Qt::LeftButton);
        EXPECT_TRUE(row->isExpanded());
        ASSERT_NE(row->files(), nullptr);
        EXPECT_EQ(row->chevron()->toolTip(), "Hide files");
        QTest::mouseClick(row->chevron(), Qt::LeftButton);
        EXPECT_EQ(row->isExpanded(), expandFiles);
    }
}

TEST(RideList, RemoveFromTheMenuTakesTheItemAwayAtOnce) {
    Sidebar sidebar;
    vexa::test::addSampleItems(sidebar.model, vexa::test::sampleMedia(), 2, 1);
    // Copied out before the removal, as the ride it belongs to is gone afterwards while the id is
    // still needed to look for its row.
    const vexa::UUID ride = sidebar.model.rides().front()->id();
    // The caller owns the menu, hence the delete at the end.
    QMenu* menu = sidebar.list.menuFor(ride);
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles.append(action->text());
    EXPECT_EQ(titles, (QStringList{"Add Clip to Timeline", "Compare as A", "Compare as B", "Remove"}));
    menu->findChild<QAction*>(QStringLiteral("remove"))->trigger();
    EXPECT_EQ(sidebar.model.rides().size(), 1);
    // Checked without running the event loop: the row has to be gone by the time the action
    // returns.
    EXPECT_EQ(sidebar.list.row(ride), nullptr);
    delete menu;
}

TEST(RideList, ExportsAreListedAgainWhenTheFolderOrTheRevisionChanges) {
    Sidebar sidebar;
    const QString folder = sidebar.model.settings().exportsFolderOfProject(QString());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile movie(folder + "/Ride - YouTube.mp4");
    ASSERT_TRUE(movie.open(QIODevice::WriteOnly));
    movie.write("not really a movie");
    movie.close();
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Rides"}); // not listed again yet
    // Raising the revision is what makes the list read the folder again; the file written above
    // went unnoticed until now.
    sidebar.model.setExportsRevision(sidebar.model.exportsRevision() + 1);
    EXPECT_EQ(sidebar.list.sectionTitles(), (QStringList{"Rides", "Exports"}));
    QFile::remove(movie.fileName());
    // A removed file needs the same nudge, and with no export left the section goes too.
    sidebar.model.setExportsRevision(sidebar.model.exportsRevision() + 1);
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Rides"});
}

TEST(RideList, FileRowsFollowTheProjectAndTheirFolder) {
    QTemporaryDir home;
    const QString trip = home.filePath("Trip");
    ASSERT_TRUE(QDir().mkpath(trip));
    // The sample files are written inside the Trip folder, so that they count as in the project
    // once its file is set there.
    const vexa::test::SampleMedia media = vexa::test::writeSampleMedia(trip.toStdString());
    // Keeps the rows open, so the file row exists without a click on the chevron.
    Sidebar sidebar({"--expand-files"});
    vexa::test::addSampleItems(sidebar.model, media, 0, 1);
    const QList<FileRow*> rows = sidebar.list.findChildren<FileRow*>();
    ASSERT_EQ(rows.size(), 1);
    FileRow* row = rows.front();
    EXPECT_FALSE(row->detailText().endsWith("In project")) << row->detailText().toStdString();

    // The row found earlier must follow the change itself; the test goes on using the same pointer
    // and does not look for a new row.
    sidebar.model.setProjectURL(trip + "/Trip.json");
    EXPECT_TRUE(row->detailText().endsWith(" · In project")) << row->detailText().toStdString();

    // Nothing in the model tells of this removal, so the row has to learn of it from the disk,
    // which takes a moment.
    ASSERT_TRUE(QFile::remove(row->file()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->detailText().startsWith("missing"); }, 10000))
        << row->detailText().toStdString();
}

TEST(RideList, EntriesOfMissingFilesShowWithTheirPathUntilRemoved) {
    Sidebar sidebar;
    vexa::ProjectDocument document;
    document.rides.push_back({});
    document.rides.back().paths = {"/media/rider/GOPRO/DCIM/100GOPRO/GX010042.MP4"};
    document.photos.push_back(
        {"/media/rider/CARD/a.jpg", std::nullopt, 3.0, true, std::nullopt, std::nullopt});
    bool opened = false;
    // Opening goes on after the call returns; the callback marks the point from which the rows can
    // be looked at.
    sidebar.model.open(document, std::nullopt, [&] { opened = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));
    EXPECT_EQ(sidebar.list.sectionTitles(), (QStringList{"Rides", "Photos"}));
    QList<MissingRow*> rows = sidebar.list.findChildren<MissingRow*>();
    ASSERT_EQ(rows.size(), 2);
    QStringList details;
    for (const MissingRow* row : rows)
        details << row->detailText();
    // Sorted because the order in which the widgets are found is not what is tested.
    details.sort();
    EXPECT_EQ(details, (QStringList{"Missing · /media/rider/CARD/a.jpg",
                                    "Missing · /media/rider/GOPRO/DCIM/100GOPRO/GX010042.MP4"}));

    // A ride whose file is missing is not among the model's rides; its entry is kept apart, with
    // an id of its own for the menu.
    const vexa::UUID ride = sidebar.model.unloaded().rides.front().id;
    QMenu* menu = sidebar.list.menuFor(ride);
    ASSERT_NE(menu, nullptr);
    // A loaded ride's menu also offers the timeline and the comparison, which need its footage.
    EXPECT_EQ(vexa::test::menuTitles(*menu), QStringList{"Remove"});
    menu->findChild<QAction*>(QStringLiteral("remove"))->trigger();
    delete menu;
    EXPECT_TRUE(sidebar.model.unloaded().rides.empty());
    EXPECT_EQ(sidebar.list.findChildren<MissingRow*>().size(), 1);
    EXPECT_EQ(sidebar.list.sectionTitles(), QStringList{"Photos"});
    // The entry must also be gone from the document made for saving, or the ride would be back on
    // the next opening.
    EXPECT_TRUE(sidebar.model.makeDocument(false).rides.empty());
}

TEST(RideList, ModelChangesMoveOnlyTheRowsConcerned) {
    Sidebar sidebar;
    sidebar.list.resize(280, 4000); // every row in view, so every photo has its row
    sidebar.list.show();
    AppModel& model = sidebar.model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 20, 30);
    settle();
    // A change to the model and the number of existing rows that may move because of it.
    struct Change {
        const char* name;
        std::function<void()> apply;
        int rowsMoved;
    };
    // Applied one after the other to the same list, so each starts from what the last one left.
    // The added ride makes the Rides section taller, yet no row counts as moved: the photos' rows
    // keep their place within their own column.
    const Change changes[] = {
        {"telemetry reading starts", [&] { model.setImporting(1); }, 0},
        {"telemetry reading ends", [&] { model.setImporting(0); }, 0},
        {"a ride is added", [&] { vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0); }, 0},
        {"the last photo is removed", [&] { model.remove(model.photos().back()); }, 0},
        // Of the 29 photos left, the 18 below the removed one move up.
        {"a photo amid the list is removed", [&] { model.remove(model.photos()[10]); }, 18},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Taken afresh for each change, so rows made or dropped by an earlier one do not blur the
        // count.
        const std::map<vexa::UUID, TreeRow*> before = itemRows(sidebar);
        GeometryWatch watch(before);
        change.apply();
        settle();
        for (const auto& [id, row] : itemRows(sidebar)) {
            // An item that is new has no earlier row to compare; one that was there before must
            // still have the very same widget.
            const auto old = before.find(id);
            EXPECT_TRUE(old == before.end() || old->second == row);
        }
        EXPECT_EQ(watch.moved(), change.rowsMoved);
        EXPECT_EQ(watch.resized(), 0);
    }
}

// The most activity files listed at once get their rows a part each turn of the
// event loop, in the project's order: made in one turn, a thousand rows held
// the window most of a second as a project opened.
TEST(RideList, TheMostActivitiesGetTheirRowsAPartEachTurnInOrder) {
    Sidebar sidebar;
    sidebar.list.show();
    const QList<ActivityItem*> items = loops(vexa::mostActivities, sidebar.model);
    vexa::app::test::ModelSeed::setActivities(sidebar.model, items);
    const auto rows = [&] { return sidebar.list.findChildren<ActivityRow*>(); };
    // Read before the event loop has run again, so at most the first part of the rows can exist.
    EXPECT_LE(size_t(rows().size()), RideList::activityRowsPerTurn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().size() == items.size(); }, 20000));
    settle();
    // Sorting pairs puts the rows in order of their height in the list, after which the names must
    // run Loop 0, Loop 1 and so on. The names are compared as numbered, so 10 is expected after 9
    // and not after 1.
    std::vector<std::pair<int, QString>> placed;
    for (const ActivityRow* row : rows())
        placed.emplace_back(row->mapTo(&sidebar.list, QPoint(0, 0)).y(),
                            row->findChild<QLabel*>()->toolTip());
    std::sort(placed.begin(), placed.end());
    for (size_t i = 0; i < placed.size(); ++i)
        ASSERT_EQ(placed[i].second, QString("Loop %1").arg(i)) << "row " << i;
}

TEST(RideListPosts, APostRowSelectsThePostAndOpensPublish) {
    Sidebar sidebar;
    const vexa::PublishPost first("Alps", vexa::PublishPlatform::youtube,
                                  vexa::PublishPost::Source::timeline());
    const vexa::PublishPost second("Alps", vexa::PublishPlatform::strava,
                                   vexa::PublishPost::Source::timeline());
    sidebar.model.posts().setList({first, second});
    EXPECT_TRUE(sidebar.list.sectionTitles().contains(QStringLiteral("Publish")));
    const auto rows = sidebar.list.findChildren<PostRow*>();
    ASSERT_EQ(rows.size(), 2);
    // Picks the row by its post's id, as the order in which the two are found is not relied on.
    PostRow* strava = rows[0]->postID() == second.id ? rows[0] : rows[1];
    QTest::mouseClick(strava, Qt::LeftButton);
    EXPECT_EQ(sidebar.model.posts().selectedPostID(), second.id);
    // One click does both: it selects the post and switches the workspace.
    EXPECT_EQ(sidebar.model.mode(), WorkspaceMode::publish);
    sidebar.model.posts().setList({});
    EXPECT_FALSE(sidebar.list.sectionTitles().contains(QStringLiteral("Publish")));
}

// A change to the posts remakes only the rows whose post shows otherwise: a
// keystroke in a post's text makes no row, a new name makes that post's alone.
TEST(RideListPosts, AChangedPostRemakesItsRowAlone) {
    Sidebar sidebar;
    std::vector<vexa::PublishPost> posts;
    for (const char* name : {"Alps", "Jura", "Vosges"})
        posts.emplace_back(name, vexa::PublishPlatform::youtube, vexa::PublishPost::Source::timeline());
    sidebar.model.posts().setList(posts);
    // The rows alive after a change, by post.
    std::map<vexa::UUID, QPointer<PostRow>> rows;
    // Guarded pointers turn null when their row is deleted, which is how a row that was replaced
    // is told from one that was kept.
    for (PostRow* row : sidebar.list.findChildren<PostRow*>())
        rows.emplace(row->postID(), row);
    ASSERT_EQ(rows.size(), 3u);
    // Names the posts whose first row is still alive. Rows are found by id, so a renamed post is
    // still matched to the row it had.
    const auto kept = [&] {
        QStringList names;
        for (const auto& post : sidebar.model.posts().list())
            if (rows.at(post.id)) names << QString::fromStdString(post.name);
        return names;
    };

    posts[1].text = "A typed word";
    sidebar.model.posts().setList(posts);
    EXPECT_EQ(kept(), (QStringList{"Alps", "Jura", "Vosges"}));

    posts[1].name = "Jura crest";
    sidebar.model.posts().setList(posts);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // a row let go goes later
    // Jura's first row is gone and the other two were left alone.
    EXPECT_EQ(kept(), (QStringList{"Alps", "Vosges"}));
    // Three rows again, so the renamed post got a new one, and that row must show the new name.
    const auto shown = sidebar.list.findChildren<PostRow*>();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](PostRow* row) {
        return row->postID() == posts[1].id && row->shows(posts[1], false);
    }));
}

TEST(RideListPosts, ThousandsOfPostsHaveRowsOnlyForWhatIsInView) {
    Sidebar sidebar;
    sidebar.list.show();
    std::vector<vexa::PublishPost> posts;
    for (int i = 0; i < 2000; ++i)
        posts.emplace_back("Post " + std::to_string(i), vexa::PublishPlatform::youtube,
                           vexa::PublishPost::Source::timeline());
    sidebar.model.posts().setList(posts);
    settle();
    // Null when the post has no row, which is the normal case for one out of view.
    const auto rowOf = [&](const vexa::UUID& id) -> PostRow* {
        for (PostRow* row : sidebar.list.findChildren<PostRow*>())
            if (row->postID() == id) return row;
        return nullptr;
    };
    EXPECT_LE(sidebar.list.findChildren<PostRow*>().size(), 60);
    ASSERT_NE(rowOf(posts.front().id), nullptr);
    EXPECT_EQ(rowOf(posts.back().id), nullptr);

    // Scrolled to the end, the last post's row is made where the list ends.
    QScrollArea* area = sidebar.list.findChild<QScrollArea*>();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    PostRow* last = rowOf(posts.back().id);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    // Mapped to the viewport's coordinates and checked whole: a row made at the wrong height, or
    // cut off by the bottom edge, would fail.
    EXPECT_TRUE(
        area->viewport()->rect().contains(QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
    EXPECT_TRUE(last->shows(posts.back(), false));
    // The rows left behind are let go, so the count stays low wherever the list is scrolled.
    EXPECT_EQ(rowOf(posts.front().id), nullptr);
    EXPECT_LE(sidebar.list.findChildren<PostRow*>().size(), 60);
}

// A section above the posts growing or shrinking moves the posts' section, not
// their column, while the scroll stays where it was: the rows now in view are
// made all the same, as a project's activities come a part each turn or go.
TEST(RideListPosts, PostsInViewKeepRowsWhenASectionAboveChanges) {
    Sidebar sidebar;
    sidebar.list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar.list));
    std::vector<vexa::PublishPost> posts;
    for (int i = 0; i < 2000; ++i)
        posts.emplace_back("Post " + std::to_string(i), vexa::PublishPlatform::youtube,
                           vexa::PublishPost::Source::timeline());
    sidebar.model.posts().setList(posts);
    const QList<ActivityItem*> activities = loops(100, sidebar.model);
    QScrollArea* area = sidebar.list.findChild<QScrollArea*>();
    QWidget* view = area->viewport();
    // Whether the posts' rows cover the view from top to bottom.
    const auto covered = [&] {
        // Rows being made and rows being let go are both settled first; a row only waiting to be
        // deleted would otherwise pass as covering its place.
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<std::pair<int, int>> spans;
        for (PostRow* row : sidebar.list.findChildren<PostRow*>()) {
            const QRect place(row->mapTo(view, QPoint(0, 0)), row->size());
            if (row->isVisible() && place.intersects(view->rect()))
                spans.emplace_back(place.top(), place.bottom());
        }
        std::sort(spans.begin(), spans.end());
        // Follows how far down the rows reach without a break. With rows at 0 to 27 and 28 to 55,
        // the second starts within 2 of 27, so the reach becomes 55. A gap of one pixel passes; a
        // larger one stops the reach there, and the rows below cannot mend it.
        int reached = 0;
        for (const auto& [top, bottom] : spans)
            if (top <= reached + 2) reached = std::max(reached, bottom);
        // Pixels count from 0, so in a view 700 high the reach has to come to 699.
        return reached >= view->height() - 1;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"activities listed",
         [&] {
             vexa::app::test::ModelSeed::setActivities(sidebar.model, activities);
             // The rows come over several turns, and the view is checked only when the section has
             // its full height. A failed assertion here leaves just the lambda, not the test.
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return sidebar.list.findChildren<ActivityRow*>().size() == activities.size(); }));
         }},
        {"activities gone", [&] { vexa::app::test::ModelSeed::setActivities(sidebar.model, {}); }},
    };
    // The second change undoes the first, so the section above is seen both growing and shrinking.
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // The middle of the posts, so the scroll stays as the sections change.
        settle();
        // Worked out anew each time, since the activities listed by then make the whole list
        // longer.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum() / 2);
        ASSERT_TRUE(covered());
        const int scrolled = area->verticalScrollBar()->value();
        change();
        // Had the scroll moved, that alone could have made the rows, and the check below would
        // prove nothing about the section's change.
        ASSERT_EQ(area->verticalScrollBar()->value(), scrolled);
        EXPECT_TRUE(covered());
    }
}

TEST(RideList, TheToolbarsProjectMenuEndsWithTheProjectSettings) {
    Sidebar sidebar;
    QToolBar toolbar;
    sidebar.list.addToolbarMenus(toolbar);
    auto* button = toolbar.findChild<QToolButton*>(QStringLiteral("projectMenu"));
    ASSERT_NE(button, nullptr);
    const QStringList titles = vexa::test::menuTitles(*button->menu());
    // Makes sure there are two titles to take from the end.
    ASSERT_GE(titles.size(), 2);
    // The dash stands for a separator. Only the end of the menu is fixed here, so entries can be
    // added above it freely.
    EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{"—", "Project Settings…"}));
}
