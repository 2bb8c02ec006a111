// Every screen of the app, offscreen at the smallest and a common window size
// and with the inspector column at its narrowest, usual and widest, filled with
// real content: no control may be cut, squeezed or overprinted.
#include "app/Compare/CompareSession.h"
#include "app/Compare/CompareView.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Core/RideItem.h"
#include "app/Edit/EditorView.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Timeline/TimelineInspector.h"
#include "app/Timeline/TimelineView.h"
#include "app/Timeline/TransitionChip.h"
#include "app/Window/ContentView.h"
#include "app/support/FakeEngineWork.h"
#include "app/support/LayoutFaults.h"
#include "app/support/ModelSeed.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"
#include "support/Fixtures.h"
#include "support/TestSongs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::layoutFaults;

namespace {

// Goes into the bike's name, the name given to the new posts and the file name of the finished
// export, so one long string strains several screens.
const std::string longName = "Evening loop over the Albis pass and down the long descent to Zurich";
// A title as long as riders write them, and a text longer than any preview shows.
const std::string longTitle =
    "Evening loop over the Albis pass and down the long descent to Zurich, with "
    "a stop at the summit kiosk and a race against the rain along the lake shore, home by ten pm";
const std::string longText = "Left after work with the light already going. The climb to the pass was "
                             "quiet, a few walkers and one tractor.\nAt the top the kiosk was still open, "
                             "so coffee and a slice of walnut cake.\nThe descent was wet in the woods and "
                             "dry further down, the last kilometres along the lake in the dark with the "
                             "rain right behind.\nLegs tired, head empty, exactly what the week needed.";

// 12 s of reading on two named gear lines, with a pin and a span to remove.
std::shared_ptr<const EngineAnalysis> engineReading(const EngineProfile& bike, double duration) {
    auto reading = std::make_shared<EngineAnalysis>();
    reading->profile = bike;
    reading->duration = duration;
    reading->rate = 10;
    // Every per-sample array below gets this length, in step with the rate of 10: 12 s give 120
    // entries, and 12.34 s give 123 because the cast drops the fraction.
    const auto samples = size_t(duration * 10);
    reading->rpm.assign(samples, 4321);
    reading->confidence.assign(samples, 80);
    reading->source.assign(samples, 1);
    reading->line.assign(samples, 1);
    reading->speed.assign(samples, 100);
    for (const auto& [rate, gear] : {std::pair{600.0, 1}, std::pair{432.1, 2}}) {
        GearLine line;
        line.rpmPerMps = rate;
        line.gear = gear;
        line.offset = -0.03;
        reading->lines.push_back(line);
    }
    reading->tuning.pins.push_back({UUID::random(), 3, 5200});
    reading->tuning.spans.push_back(EngineTuning::Span::make(5, 8, std::nullopt));
    return reading;
}

// One project with every kind of content, in a window of the model.
struct Project : vexa::app::test::DarkLook {
    // Fills the model step by step, waiting for each import to call back before going on. The
    // waits use EXPECT, so a timeout is recorded as a failure and the constructor still runs to
    // its end.
    Project() {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Comes before the rides get their data and the window is shown, so engine work asked for
        // from then on goes to the fake.
        model.engineWork().setWork(fake.work());
        // Every evidence read the screens start ends at once.
        for (int read = 0; read < 64; ++read)
            fake.succeed();
        QDir().mkpath(root.path() + QStringLiteral("/Trip"));
        // The project lives inside the temporary folder, which QTemporaryDir removes with
        // everything in it when the fixture is destroyed.
        model.setProjectURL(root.path() + QStringLiteral("/Trip/Trip.json"));

        // Both ride items share this one loaded recording, so they have the same duration and
        // differ only in what is set on the items afterwards.
        const auto karma = Ride::load({vexa::test::fixture("camera/karma.mp4")});
        rideA = new RideItem(karma, &model);
        rideB = new RideItem(karma, &model);
        vexa::app::test::ModelSeed::setRides(model, {rideA, rideB});
        vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 1);
        // Only rideA gets a reading. The screen "Edit · Engine, not read" relies on rideB staying
        // without one, and the one-ride sheet takes its bike from rideA's reading.
        rideA->setEngine(engineReading(vexa::app::test::fakeBike(longName), karma->duration()));

        bool done = false;
        model.importActivities({QString::fromStdString(vexa::test::fixture("fit/Activity.fit").string())},
                               [&] { done = true; });
        // qWaitFor keeps the event loop turning until the callback has set the flag, for at most
        // 60 s; a plain blocking wait would keep queued events from being delivered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));

        std::vector<TimelineClip> clips;
        for (RideItem* ride : model.rides()) {
            TimelineClip clip;
            clip.id = UUID::random();
            clip.sourceID = ride->id();
            // A clip ends at 4 s or at the end of its ride, whichever comes first: a ride of 12 s
            // gives 4, one of 3 s gives 3. It must not reach past its source.
            clip.end = std::min(4.0, ride->ride()->duration());
            clips.push_back(clip);
        }
        vexa::app::test::ModelSeed::setTimeline(model, clips);
        const auto song =
            std::filesystem::path(root.path().toStdString()) / "Long song name of the summer.wav";
        vexa::test::writeSound(song, vexa::test::clickTrack({.seconds = 20}));
        // The flag is still true from the activity import; without the reset the next wait would
        // end at once, before the music is in.
        done = false;
        model.setMusic(QString::fromStdString(song.string()), false, [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));

        model.setCompareAID(rideA->id());
        model.setCompareBID(rideB->id());
        model.setCompareSync(RideAlignment::Method::manual);
        // The pairs lie 0.5, 0.4 and 0.3 apart, so no single constant shift fits all three marks.
        model.setCompareMarks({SyncMark(2, 2.5), SyncMark(6, 6.4), SyncMark(9, 9.3)});
        model.setNameA(QStringLiteral("Bartholomew Featherstonehaugh"));
        model.setNameB(QStringLiteral("Maximiliane Oberholzer-Winkler"));

        done = false;
        // One post for each platform. The publish screens depend on them: one takes the first post
        // in the list, the other searches for the Strava post.
        model.posts().createPosts(
            {PublishPlatform::youtube, PublishPlatform::instagram, PublishPlatform::strava},
            model.posts().defaultPostSource(), QString::fromStdString(longName), [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        vexa::app::test::drainTasks();
        model.setMode(WorkspaceMode::edit);
        model.setSelectedRideID(rideA->id());
        // Shown last, once the content is in place and the tasks are drained. The search for
        // opened sheets has to leave this window out, as it stays visible throughout.
        window.show();
    }
    // The body runs while all members are still alive. Engine work is stopped and waited for here,
    // and the tasks drained, because whatever still ran after the body could reach a model or
    // window that is being destroyed.
    ~Project() {
        window.close();
        model.stopEngine();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake.running() == 0; }));
        vexa::app::test::drainTasks();
    }

    // Lets the screen settle: tasks it started, layouts, the fake evidence.
    void settle() {
        // A passing toast is no part of the screen (its own test keeps it off the controls).
        model.setToast(std::nullopt);
        // The toast may not exist, or may take a while to hide after it is cleared. A null pointer
        // counts as hidden, so the wait then ends at once.
        auto* toast = window.findChild<QWidget*>(QStringLiteral("toast"));
        EXPECT_TRUE(QTest::qWaitFor([toast] { return !toast || !toast->isVisible(); }, 5000));
        // One round is not enough when finished work starts more: a drained task can change
        // widgets, which then ask for a new layout or schedule deletions of their own.
        for (int round = 0; round < 3; ++round) {
            vexa::app::test::drainTasks();
            // Widgets handed to deleteLater go now, so that later searches by findChild or
            // topLevelWidgets do not come upon them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qWait(1); // layouts and polish run from the event loop
            // Layout requests posted during the wait are handled at once; otherwise the sizes
            // measured next could still be the old ones.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }

    // Members are built in this order and destroyed in reverse: the window goes before the model
    // it refers to, the model before the fake that supplied its work, and the folder last. Keep
    // the order when adding members.
    QTemporaryDir root;
    vexa::app::test::FakeEngineWork fake;
    AppModel model;
    ContentView window{model, LaunchOptions({QStringLiteral("vexa-editor")})};
    RideItem* rideA = nullptr;
    RideItem* rideB = nullptr;
};

// All screens share one model, so what an earlier screen left must be undone here: "Edit · Photo"
// leaves a photo selected, which is why the selection is cleared.
void showRide(Project& project, RideItem* ride, EditorInspectorTab tab) {
    project.model.setMode(WorkspaceMode::edit);
    project.model.setSelectedPhotoID(std::nullopt);
    project.model.setSelectedRideID(ride->id());
    project.model.setEditorInspectorTab(tab);
}

// Gives null when the current workspace is of another type, so callers set the mode first and
// check the result before using it.
template <class View> View* workspace(Project& project) {
    return qobject_cast<View*>(project.window.currentWorkspace());
}

// A screen: how to bring it up and the window it shows in (the main window,
// or the sheet or window it opened).
struct Screen {
    const char* name;
    // Returns the widget to be checked, or null when the screen could not be brought up, which
    // checkScreens reports as a fault of that screen.
    std::function<QWidget*(Project&)> show;
};

QWidget* mainWindow(Project& project) {
    return &project.window;
}

// The main window once the workspace's inspector has every section, however many
// turns of the loop it would take to make them.
QWidget* wholeTimeline(Project& project) {
    // The call is made for its side effect and its result dropped. If the current workspace is not
    // a timeline, nothing is forced and the window is returned as it is.
    if (auto* view = workspace<TimelineView>(project)) (void)view->inspector()->music();
    return mainWindow(project);
}

QWidget* wholeCompare(Project& project) {
    if (auto* view = workspace<CompareView>(project)) (void)view->inspector();
    return mainWindow(project);
}

// The sheet or window `open` brings up.
QWidget* opened(Project& project, const std::function<void()>& open) {
    // These pointers are only compared, never followed, so it does no harm if one of the widgets
    // is deleted while the new window opens.
    const QWidgetList before = QApplication::topLevelWidgets();
    open();
    project.settle();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget != &project.window && !before.contains(widget)) return widget;
    // A dialog that was kept hidden and is now shown again was already in the earlier list, so the
    // first pass skips it. This pass accepts any visible dialog; with none, the result is null.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QDialog*>(widget)) return widget;
    return nullptr;
}

// The bike sheet the Analyze Engine Sound sheet opens, with the gearing rows
// shown when `gearing`.
QWidget* bikeEditor(Project& project, bool gearing) {
    QWidget* sheet = opened(project, [&] { project.model.askToAnalyzeEngine({project.rideA}); });
    // Without a sheet the loop runs over an empty list and the function returns null. Otherwise
    // the first visible button with either text is clicked and no other is tried.
    for (auto* button : sheet ? sheet->findChildren<QPushButton*>() : QList<QPushButton*>()) {
        if (!button->isVisible() ||
            (button->text() != QStringLiteral("New…") && button->text() != QStringLiteral("Add Bike…")))
            continue;
        // The analysis sheet is already open here, so it counts among the earlier windows and the
        // editor is found as the new one.
        QWidget* editor = opened(project, [button] { button->click(); });
        // A click toggles the box, so this shows the gearing rows only if the box starts
        // unchecked. The settle that follows lets the added rows be laid out.
        for (auto* box : editor&& gearing ? editor->findChildren<QCheckBox*>() : QList<QCheckBox*>())
            if (box->text() == QStringLiteral("I know the gearing")) box->click();
        project.settle();
        return editor;
    }
    return nullptr;
}

// The rows run from top to bottom on one Project and leave their changes in the model, so each has
// to set the state it depends on. The names are keys as well: the sidebar test looks them up
// exactly, and VEXA_LAYOUT_SCREEN and the known faults match parts of them.
const std::vector<Screen>& screens() {
    static const std::vector<Screen> table = {
        {"Edit · Widgets",
         [](Project& p) { return showRide(p, p.rideA, EditorInspectorTab::widgets), mainWindow(p); }},
        {"Edit · Adjust",
         [](Project& p) { return showRide(p, p.rideA, EditorInspectorTab::adjust), mainWindow(p); }},
        {"Edit · Engine",
         [](Project& p) { return showRide(p, p.rideA, EditorInspectorTab::engine), mainWindow(p); }},
        {"Edit · Engine · pin editor",
         [](Project& p) {
             showRide(p, p.rideA, EditorInspectorTab::engine);
             // The engine tab has to be in place before its button can be found, and showRide only
             // changes the model.
             p.settle();
             auto* pin = p.window.findChild<QPushButton*>(QStringLiteral("rpmHere"));
             // A lambda without a declared return type must return one type throughout; mainWindow
             // gives QWidget*, so the null is cast to match.
             if (!pin) return static_cast<QWidget*>(nullptr);
             pin->click();
             return mainWindow(p);
         }},
        {"Edit · Engine, not read",
         [](Project& p) { return showRide(p, p.rideB, EditorInspectorTab::engine), mainWindow(p); }},
        {"Edit · Data",
         [](Project& p) { return showRide(p, p.rideA, EditorInspectorTab::data), mainWindow(p); }},
        {"Edit · Photo",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::edit);
             // Needs at least one photo from the sample items, as front() on an empty list is
             // undefined.
             p.model.setSelectedPhotoID(p.model.photos().front()->id());
             return mainWindow(p);
         }},
        {"Timeline",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::timeline);
             // The table is run several times and "Timeline · clip" leaves its clip selected, so
             // from the second run on this line is what brings back the view without a selection.
             p.model.setSelectedClipID(std::nullopt);
             return wholeTimeline(p);
         }},
        {"Timeline · clip",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::timeline);
             p.model.setSelectedClipID(p.model.timeline().front().id);
             return wholeTimeline(p);
         }},
        {"Timeline · transition popover",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::timeline);
             p.model.setSelectedClipID(std::nullopt);
             QWidget* window = wholeTimeline(p);
             auto* chip = window->findChild<TransitionChip*>();
             if (!chip) return static_cast<QWidget*>(nullptr);
             chip->openPopover();
             return window;
         }},
        {"Compare",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::compare);
             p.model.setCompareMarking(false);
             return wholeCompare(p);
         }},
        {"Compare · Mark",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::compare);
             p.model.setCompareMarking(true);
             return mainWindow(p);
         }},
        {"Publish",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::publish);
             // The id is copied out, and the changes below go through it rather than through a
             // reference into the list of posts.
             const UUID id = p.model.posts().list().front().id;
             // Rendered, from a source since changed: the video section's rendered row and its note.
             const QString folder = p.model.posts().folder(*p.model.posts().find(id));
             QDir().mkpath(folder);
             QFile video(folder + QStringLiteral("/video.mp4"));
             // write returns the number of bytes taken, 5 for "movie". The file only has to exist
             // under the name given to videoFile below; it is no playable video.
             EXPECT_TRUE(video.open(QIODevice::WriteOnly) && video.write("movie") == 5);
             video.close();
             // A place with long parts: the fields and the platform's location setting show it.
             p.model.posts().change(id, [](PublishPost& post) {
                 post.videoFile = "video.mp4";
                 post.renderedAt = std::chrono::time_point_cast<std::chrono::duration<double>>(
                     std::chrono::system_clock::now());
                 post.renderedFrom = "an older source";
                 post.startPlace = PlaceName{.name = "Uetliberg summit trailhead above the lake",
                                             .town = "Langnau am Albis near Adliswil",
                                             .region = "Canton of Zurich",
                                             .country = "Switzerland"};
                 post.placeDetail = PlaceDetail::town;
             });
             p.model.posts().change(id, [](PublishPost& post) { post.titleTemplate = longTitle; });
             p.model.posts().setSelectedPostID(id);
             return mainWindow(p);
         }},
        {"Publish · Strava",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::publish);
             const auto& posts = p.model.posts().list();
             const auto strava = std::find_if(posts.begin(), posts.end(), [](const PublishPost& post) {
                 return post.platform == PublishPlatform::strava;
             });
             // Checked before the iterator is used; the row then counts as a screen that did not
             // show.
             if (strava == posts.end()) return static_cast<QWidget*>(nullptr);
             // Taken out before change() is called, so nothing afterwards depends on the iterator
             // or on the list keeping its place in memory.
             const UUID id = strava->id;
             p.model.posts().change(id, [](PublishPost& post) { post.textTemplate = longText; });
             p.model.posts().setSelectedPostID(id);
             return mainWindow(p);
         }},
        {"Analyze Engine Sound",
         [](Project& p) { return opened(p, [&] {
                              p.model.askToAnalyzeEngine({p.rideA, p.rideB});
                          }); }},
        {"Analyze Engine Sound · one ride",
         [](Project& p) {
             // The bike the ride was read with is the one saved: the sheet opens with it chosen.
             p.model.settings().setBikes({p.rideA->engine()->profile});
             return opened(p, [&] { p.model.askToAnalyzeEngine({p.rideA}); });
         }},
        {"Bike editor", [](Project& p) { return bikeEditor(p, false); }},
        {"Bike editor · gearing", [](Project& p) { return bikeEditor(p, true); }},
        {"Align Data", [](Project& p) { return opened(p, [&] { p.model.setAlignRideID(p.rideA->id()); }); }},
        {"Adjust Activity Time",
         [](Project& p) {
             // Relies on the activity imported by the fixture: without one, front() would be
             // called on an empty list.
             return opened(p, [&] { p.model.setAdjustTimeActivityID(p.model.activities().front()->id()); });
         }},
        {"New Post",
         [](Project& p) {
             return opened(p, [&] {
                 p.model.posts().setNewPostRequest(
                     NewPostRequest{.source = p.model.posts().defaultPostSource()});
             });
         }},
        {"Save Project",
         [](Project& p) { return opened(p, [&] { p.model.setSaveSheet(SaveSheetRequest{}); }); }},
        {"Export · Edit",
         [](Project& p) {
             showRide(p, p.rideA, EditorInspectorTab::widgets);
             auto* view = workspace<EditorView>(p);
             return view ? opened(p, [view] { view->showExport(); }) : nullptr;
         }},
        {"Export · Edit · finished",
         [](Project& p) {
             showRide(p, p.rideA, EditorInspectorTab::widgets);
             auto* view = workspace<EditorView>(p);
             if (!view) return static_cast<QWidget*>(nullptr);
             // An export of the ride that ended unseen: the sheet opens on its result.
             const QString movie = p.root.filePath(QString::fromStdString(longName) + QStringLiteral(".mp4"));
             // The key is "edit:" followed by the ride's id, which ties the job to rideA. It has
             // to agree with the key the export sheet looks for, or the sheet would not open on
             // this result.
             Job* job = p.model.jobs().start(
                 Job::Kind::exportMovie, QStringLiteral("Export"),
                 QStringLiteral("edit:") + QString::fromStdString(p.rideA->id().text()),
                 JobList::Work([movie](std::stop_token, const Progress&) { return movie; }), QString());
             if (!QTest::qWaitFor([job] { return !job->isRunning(); }, 20000))
                 return static_cast<QWidget*>(nullptr);
             // In the larger text of a rider's desktop the result row leaves the cards less room.
             const QFont usual = QApplication::font();
             QFont larger = usual;
             // A usual size of 10 points becomes 15. The font is set before the sheet is opened,
             // so the sheet is built and laid out with it.
             larger.setPointSizeF(usual.pointSizeF() * 1.5);
             QApplication::setFont(larger);
             auto* sheet = qobject_cast<QDialog*>(opened(p, [view] { view->showExport(); }));
             // closeOpened rejects the dialog, which emits finished and so puts the usual font
             // back before the next screen is shown.
             if (sheet)
                 QObject::connect(sheet, &QDialog::finished, [usual] { QApplication::setFont(usual); });
             return static_cast<QWidget*>(sheet);
         }},
        {"Export · Timeline",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::timeline);
             auto* view = workspace<TimelineView>(p);
             return view ? opened(p, [view] { view->showExport(); }) : nullptr;
         }},
        {"Export · Compare",
         [](Project& p) {
             p.model.setMode(WorkspaceMode::compare);
             p.model.setCompareMarking(false);
             auto* view = workspace<CompareView>(p);
             // The alignment arrives while the event loop runs, so the export waits up to 20 s for
             // it. If it never comes, the screen is reported as not shown.
             if (!view || !QTest::qWaitFor([view] { return view->session().alignment().has_value(); }, 20000))
                 return static_cast<QWidget*>(nullptr);
             return opened(p, [view] { view->showExport(); });
         }},
        {"Settings", [](Project& p) { return opened(p, [&] { p.window.openSettings(); }); }},
        {"Settings · bikes",
         [](Project& p) {
             // The bikes stay for the screens after: the engine sheet then offers them.
             p.model.settings().setBikes(
                 {vexa::app::test::fakeBike(longName), vexa::app::test::fakeBike("Road")});
             return opened(p, [&] { p.window.openSettings(); });
         }},
    };
    return table;
}

// Faults being mended at the moment, each a part of a screen's name and of
// the fault's text. This list only shrinks; a fault it names fails no more,
// every other one does.
struct KnownFault {
    const char* screen;
    const char* fault;
};
// While this is empty isKnown is false for every fault, so each one fails the test. Both parts of
// an entry must match, and a screen part "Timeline" would cover "Timeline · clip" and "Export ·
// Timeline" as well.
const std::vector<KnownFault> knownFaults = {};

bool isKnown(const QString& screen, const QString& fault) {
    return std::any_of(knownFaults.begin(), knownFaults.end(), [&](const KnownFault& known) {
        return screen.contains(QString::fromUtf8(known.screen)) &&
               fault.contains(QString::fromUtf8(known.fault));
    });
}

// Leaves only the main window for the next screen, whose search for a new window would otherwise
// meet old ones.
void closeOpened(Project& project) {
    // Sheets can lie on top of each other, as the bike editor does on the analysis sheet, and
    // closing one may bring up another, so the search is repeated after each settle.
    for (int round = 0; round < 3; ++round) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != &project.window && widget->isWindow()) {
                // reject ends a dialog as cancelled and emits finished, on which the finished
                // export screen relies to restore the font.
                if (auto* dialog = qobject_cast<QDialog*>(widget))
                    dialog->reject();
                else
                    widget->close();
            }
        project.settle();
    }
}

// Every inspector column, made or still to be made, at `width`.
void setInspectorWidth(Project& project, int width) {
    // This column is a temporary, gone at the end of the statement, and serves the columns not
    // made yet; the loop below reaches those already in the window.
    InspectorColumn(InspectorColumn::Make{}).setColumnWidth(width);
    for (auto* column : project.window.findChildren<InspectorColumn*>())
        column->setColumnWidth(width);
}

// Shows every screen in the window at `size` with the inspector column `column`
// wide; adds what is wrong to `report` and fails on a fault not known.
void checkScreens(Project& project, QSize size, int column, QStringList& report) {
    project.window.resize(size);
    setInspectorWidth(project, column);
    project.settle();
    // VEXA_LAYOUT_SCREEN=<part of a name> checks only the screens it names.
    const QString only = qEnvironmentVariable("VEXA_LAYOUT_SCREEN");
    for (const Screen& screen : screens()) {
        // The match is on any part and minds upper and lower case: "Compare" picks "Compare",
        // "Compare · Mark" and "Export · Compare". A screen passed over is not shown either, so
        // later ones do not get the state it would have left.
        if (!only.isEmpty() && !QString::fromUtf8(screen.name).contains(only)) continue;
        const QString where = QStringLiteral("%1 at %2×%3, inspector %4")
                                  .arg(QString::fromUtf8(screen.name))
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(column);
        QWidget* shown = screen.show(project);
        project.settle();
        // A sheet or window does not change with the column: it is checked once.
        if (shown && shown != &project.window && column != InspectorColumn::idealWidth) {
            closeOpened(project);
            continue;
        }
        QStringList faults;
        if (!shown) {
            faults << QStringLiteral("the screen did not show");
        } else {
            // Qt enlarges a window whose content needs more than the size asked for, so a changed
            // size means that the content does not fit.
            if (shown == &project.window && project.window.size() != size)
                faults << QStringLiteral("window: grew to %1×%2")
                              .arg(project.window.width())
                              .arg(project.window.height());
            // A sheet 750 px high in a window of 700 px is reported as 50 px too tall. Width is
            // not compared here.
            if (shown != &project.window && shown->height() > size.height())
                faults << QStringLiteral("%1: is taller than the window by %2 px")
                              .arg(shown->objectName())
                              .arg(shown->height() - size.height());
            for (const auto& fault : layoutFaults(shown))
                faults << fault.describe();
            // For a look at the screens: VEXA_LAYOUT_SNAPSHOTS=<folder>.
            if (const QString folder = qEnvironmentVariable("VEXA_LAYOUT_SNAPSHOTS"); !folder.isEmpty())
                shown->grab().save(QDir(folder).filePath(
                    QString(where).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png")));
        }
        // Comes after the measuring and the snapshot, since the widget may be deleted by closing.
        // The faults are plain strings by now and do not need it.
        closeOpened(project);
        QStringList unknown;
        for (const QString& fault : faults) {
            const bool known = isKnown(QString::fromUtf8(screen.name), fault);
            // All three texts go into one arg() call, which fills the places in a single pass; a
            // percent sign and digit inside a fault's text is therefore not taken for a place of
            // its own.
            report << QStringLiteral("%1%2 — %3")
                          .arg(known ? QStringLiteral("(known) ") : QString(), where, fault);
            // Known faults reach only the report. The others are joined into a single failure for
            // each screen, and the loop then goes on to the next one.
            if (!known) unknown << fault;
        }
        if (!unknown.isEmpty())
            ADD_FAILURE() << qPrintable(where) << ":\n  " << qPrintable(unknown.join(QStringLiteral("\n  ")));
    }
}

} // namespace

// Runs the table six times on one Project, at two window sizes with three column widths each, so
// later runs meet the state that earlier ones left behind.
TEST(Layout, EveryScreenShowsEveryControlWhole) {
    Project project;
    QStringList report;
    for (const QSize size : {ContentView::minimumWindowSize, QSize(1920, 1080)})
        for (const int column :
             {InspectorColumn::minimumWidth, InspectorColumn::idealWidth, InspectorColumn::maximumWidth})
            checkScreens(project, size, column, report);
    // Printed once at the end and includes known faults, which otherwise would not be seen in a
    // passing run.
    if (!report.isEmpty()) std::printf("%s\n", qPrintable(report.join(QLatin1Char('\n'))));
}

// The rider sets the sidebar's width; no workspace or view takes from it, at the
// smallest window and the widest inspector too.
TEST(Layout, TheSidebarKeepsItsWidthAcrossWorkspaces) {
    Project project;
    project.window.resize(ContentView::minimumWindowSize);
    auto* split = project.window.findChild<QSplitter*>(QStringLiteral("split"));
    ASSERT_NE(split, nullptr);
    // "Edit · Widgets" stands at both ends, so a width that shifts only on the way back is noticed
    // too. None of these screens opens a sheet, so nothing has to be closed in between.
    const QStringList views = {QStringLiteral("Edit · Widgets"), QStringLiteral("Timeline"),
                               QStringLiteral("Compare"),        QStringLiteral("Compare · Mark"),
                               QStringLiteral("Publish"),        QStringLiteral("Edit · Widgets")};
    for (const int column : {InspectorColumn::idealWidth, InspectorColumn::maximumWidth}) {
        setInspectorWidth(project, column);
        project.settle();
        // Measured anew for each column width, after settling. The test asks that the width stays
        // the same between workspaces, not that it is equal for both columns.
        const int sidebar = split->sizes().front();
        for (const QString& name : views) {
            const auto screen = std::find_if(screens().begin(), screens().end(), [&](const Screen& s) {
                return QString::fromUtf8(s.name) == name;
            });
            // Stops the test when a name is no longer in the table; going on would follow the end
            // iterator.
            ASSERT_NE(screen, screens().end());
            screen->show(project);
            project.settle();
            EXPECT_EQ(split->sizes().front(), sidebar) << qPrintable(name) << ", inspector " << column;
        }
    }
}

// A style sheet on the window's split put every widget a workspace builds through
// Qt's style-sheet style, which doubled each build; the line between the sidebar
// and the workspace shows without one, in the palette's dark colour.
TEST(Layout, WorkspacesTakeTheAppsStyleAndTheSplitLineStillShows) {
    Project project;
    project.window.resize(ContentView::minimumWindowSize);
    // Goes through the whole table so that the workspace of every mode gets built and looked at.
    for (const Screen& screen : screens()) {
        screen.show(project);
        project.settle();
        if (QWidget* shown = project.window.currentWorkspace()) {
            // Compares pointers: a widget under a style sheet reports Qt's wrapping style object
            // instead of the application's own, so a sheet set on any parent shows up here.
            EXPECT_EQ(shown->style(), QApplication::style()) << screen.name;
        }
    }
    auto* split = project.window.findChild<QSplitter*>(QStringLiteral("split"));
    ASSERT_NE(split, nullptr);
    // Handle 1 lies between the first and second pane. Handle 0 belongs to the first pane and is
    // always hidden in a QSplitter.
    QSplitterHandle* handle = split->handle(1);
    const QImage line = handle->grab().toImage();
    ASSERT_FALSE(line.isNull());
    const QPoint middle = handle->contentsRect().center();
    // rgb() reduces both colours to 8 bits a channel, so they match even if QColor holds them in
    // different forms.
    EXPECT_EQ(line.pixelColor(middle).rgb(), split->palette().color(QPalette::Dark).rgb());
}
