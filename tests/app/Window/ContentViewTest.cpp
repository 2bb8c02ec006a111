/*
 * Drives a real editor window over a real model and checks what the window shows, what the model
 * holds and what lands on disk. A test changes the model, posts a menu notification or clicks a
 * button, then reads the result back through the view's accessors or from files in a temporary
 * folder. File reads, opens, exports and widget deletions finish later than the call that starts
 * them, so the tests drain tasks, wait on a condition or flush deferred deletions before they
 * check. Projects are written straight to disk in the forms that matter: not a project at all,
 * lists past their limits, unknown keys. Modal questions are reached as objects and answered by
 * clicking their buttons, so no test blocks in a dialog.
 */
#include "app/Window/ContentView.h"

#include "HeldCopy.h"
#include "MenuTitles.h"
#include "QtPrinting.h"
#include "SampleMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/JobList.h"
#include "app/Edit/EditorView.h"
#include "app/Edit/PhotoEditorView.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ProjectHeader.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/TrimViewport.h"
#include "app/Publish/PostEditor.h"
#include "app/Publish/PostHeader.h"
#include "app/Publish/PublishView.h"
#include "app/Window/EmptyState.h"
#include "app/Window/ModePicker.h"
#include "app/Window/RideList.h"
#include "app/support/LayoutFaults.h"
#include "app/support/ModelSeed.h"
#include "app/support/SaveAndWait.h"
#include "app/support/TimelinePostShown.h"
#include "support/CameraClip.h"
#include "support/DiskLimit.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/OtherLayout.h"
#include "support/TestSongs.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace vexa::app;

namespace {

// The view keeps working on the model it was given, so the model is declared first: members are
// destroyed in reverse order, and the view goes while its model still exists.
struct Window {
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
};

// Runs what the window started to its end: reading a project file, then opening it.
void finishOpens(const AppModel& model) {
    // The read of the file runs as a task and only its end starts the open. Without this drain
    // isOpening() could still be false and the wait below would pass too early.
    vexa::app::test::drainTasks();
    // A failed ASSERT leaves only this helper, not the test that called it, so callers still check
    // the outcome themselves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isOpening(); }, 10000));
    // The open can leave tasks of its own behind; they end here, so nothing changes the model or
    // the file during the checks that follow.
    vexa::app::test::drainTasks();
}

// Every call makes fresh ids, so several clips in one timeline stay distinct. The source id
// matches no ride, which is enough for counting clips.
vexa::app::TimelineClip clip() {
    TimelineClip made;
    made.id = vexa::UUID::random();
    made.sourceID = vexa::UUID::random();
    made.end = 4;
    return made;
}

} // namespace

// Checks both directions: the model's clips and mode reach the picker, and the picker's signal
// reaches the model.
TEST(ContentView, ModePickerCountsTimelineClipsAndFollowsTheMode) {
    Window window;
    EXPECT_EQ(window.view.modePicker().title(1), "Timeline");
    vexa::app::test::ModelSeed::setTimeline(window.model, {clip(), clip(), clip()});
    EXPECT_EQ(window.view.modePicker().title(1), "Timeline (3)");
    window.model.setMode(WorkspaceMode::compare);
    EXPECT_EQ(window.view.modePicker().current(), int(WorkspaceMode::compare));
    // Emitting the signal stands for a click on the picker and needs no shown window.
    emit window.view.modePicker().chosen(int(WorkspaceMode::publish));
    EXPECT_EQ(window.model.mode(), WorkspaceMode::publish);
}

TEST(ContentView, PublishShowsItsWorkspaceMadeAnewEachTime) {
    Window window;
    window.model.setMode(WorkspaceMode::publish);
    const auto* first = qobject_cast<PublishView*>(window.view.currentWorkspace());
    ASSERT_NE(first, nullptr);
    // Leaving for Edit and coming back makes the window build the workspace a second time; what it
    // shows must not depend on the first visit.
    window.model.setMode(WorkspaceMode::edit);
    window.model.setMode(WorkspaceMode::publish);
    const auto* second = qobject_cast<PublishView*>(window.view.currentWorkspace());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->previewButton()->isChecked());
}

// Publish is made in one turn and laid out and drawn in the next: the
// workspace before stays whole in between, and one left before it showed goes unseen.
TEST(ContentView, PublishIsPutInPlaceOnTheNextTurnWhileTheWindowShows) {
    Window window;
    window.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view));
    window.model.setMode(WorkspaceMode::timeline);
    // A QPointer turns null when its widget is deleted, which is how this test tells a replaced
    // workspace from one that is merely hidden.
    const QPointer<QWidget> timeline = window.view.currentWorkspace();
    ASSERT_TRUE(timeline && timeline->isVisible());

    window.model.setMode(WorkspaceMode::publish);
    const QPointer<PublishView> publish = qobject_cast<PublishView*>(window.view.currentWorkspace());
    ASSERT_TRUE(publish);
    // No event has been processed since setMode, so this is the state between the two turns: the
    // new workspace is already the current one but hidden, and the old one is still on screen.
    EXPECT_FALSE(publish->isVisible());
    EXPECT_TRUE(timeline->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return publish->isVisible(); }));
    // Runs the deletions queued with deleteLater() now, so the check below doesn't depend on when
    // an event loop would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(timeline);

    // These mode changes follow one another with no event loop turn between them, so Publish is
    // left while its placing is still pending.
    window.model.setMode(WorkspaceMode::compare);
    window.model.setMode(WorkspaceMode::publish);
    const QPointer<QWidget> unseen = window.view.currentWorkspace();
    window.model.setMode(WorkspaceMode::timeline);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(unseen);
    // The turn that would have put it in place.
    QCoreApplication::processEvents();
    // The pending turn has now run and must have found nothing to place: the timeline stays
    // current and visible, and no Publish workspace remains among the window's children.
    ASSERT_NE(window.view.currentWorkspace(), nullptr);
    EXPECT_TRUE(window.view.currentWorkspace()->isVisible());
    EXPECT_EQ(window.view.findChildren<PublishView*>().size(), 0);
}

// The empty state belongs to Edit alone: with the same empty project, Timeline shows a workspace
// of its own.
TEST(ContentView, EditWithNothingSelectedShowsTheEmptyState) {
    Window window;
    EXPECT_NE(qobject_cast<EmptyState*>(window.view.currentWorkspace()), nullptr);
    window.model.setMode(WorkspaceMode::timeline);
    EXPECT_EQ(qobject_cast<EmptyState*>(window.view.currentWorkspace()), nullptr);
    EXPECT_EQ(window.view.subtitle(), "Untitled Project");
}

TEST(ContentView, AFileThatIsNoProjectLeavesTheModeAndShowsTheAlertUntilOK) {
    QTemporaryDir folder;
    const QString notes = folder.filePath("notes.txt");
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text fails as JSON, so the open is refused on the file's content.
    file.write("Ride notes: nothing here is JSON");
    file.close();

    Window window;
    window.view.show();
    window.model.setMode(WorkspaceMode::compare);
    bool done = false;
    // The callback runs for a refused file too, which makes it a usable end to wait for when the
    // project URL never changes.
    window.view.openProject(notes, [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
    ASSERT_TRUE(window.model.errorMessage().has_value());
    // Only the start is compared; the rest of the message is the reason the reading gave.
    EXPECT_TRUE(window.model.errorMessage()->startsWith("notes.txt isn't a Vexa Editor project: "))
        << window.model.errorMessage()->toStdString();
    EXPECT_EQ(window.model.mode(), WorkspaceMode::compare);

    QMessageBox* alert = window.view.errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Couldn't open");
    EXPECT_EQ(alert->informativeText(), *window.model.errorMessage());
    // Clicking OK must also clear the model's message, since the alert shows the model's state
    // rather than a copy of its own.
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(window.model.errorMessage().has_value());
}

// A project whose rider colours are one past their most; its bytes.
std::string writeProjectPastItsMost(const QString& file) {
    vexa::JSON stored = vexa::ProjectDocument().toJSON();
    // The count and value go in parentheses to repeat one colour mostFew + 1 times; braces would
    // make a list of just two elements. With the limit of 100 that the notices name, this is 101
    // entries, the smallest list that is too long.
    stored["overlay"]["riderColors"] =
        vexa::JSON(vexa::JSON::array_t(vexa::mostFew + 1, vexa::OverlayColor::orange().toJSON()));
    vexa::test::writeFile(file.toStdString(), stored.dump());
    // The same text that was written, so a caller can compare a kept copy with it byte for byte.
    return stored.dump();
}

// Opens through the view and returns once the open has ended, whether the project was taken or
// refused. The caller has to check which, as one test uses this for a file that must not open.
void openAndWait(Window& window, const QString& file) {
    bool done = false;
    window.view.openProject(file, [&done] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 5000));
}

TEST(ContentView, AProjectWithAListPastItsMostOpensAndSaysItsWholeFileWasKept) {
    QTemporaryDir folder;
    const QString trip = folder.filePath("Trip.json");
    const std::string stored = writeProjectPastItsMost(trip);

    Window window;
    openAndWait(window, trip);
    // The project opens in spite of the long list; the notice is shown as well as the project, not
    // instead of it.
    EXPECT_EQ(window.model.projectURL(), trip);
    EXPECT_EQ(
        window.model.errorMessage(),
        QStringLiteral("Trip.json held more than 100 entries in “overlay.riderColors”; the first 100 are "
                       "shown, and the whole file was kept as Trip.json.whole."));
    EXPECT_EQ(window.model.errorHeading(), ErrorHeading::shortened);
    // The kept copy must be the original text with all 101 entries, not a re-encoding of the
    // shortened project.
    EXPECT_EQ(vexa::test::readFile<std::string>((trip + QStringLiteral(".whole")).toStdString()), stored);
}

// The clips of the rides past the most have no ride to show them with: the notice counts them.
TEST(ContentView, AProjectWithRidesPastTheMostNamesTheClipsLeftOut) {
    QTemporaryDir folder;
    const QString trip = folder.filePath("Trip.json");
    vexa::ProjectDocument document;
    // With the limit of 200 this makes 201 rides at indexes 0 to 200; the last of them is one too
    // many.
    document.rides.resize(vexa::mostRides + 1);
    for (size_t i = 0; i < document.rides.size(); ++i)
        document.rides[i].paths = {"/missing/GX01" + std::to_string(i) + ".MP4"};
    using Clip = vexa::ProjectDocument::ClipEntry;
    // As indexes start at 0, the limit itself is the index of the first ride left out: rides 0 to
    // 199 stay and ride 200 goes.
    const auto past = int64_t(vexa::mostRides);
    // Two clips point at ride 200 and one at ride 0. The two go with their ride, so one clip stays
    // in the timeline and the notice counts 2.
    document.timeline = {Clip::rideClip(past, 0, 1), Clip::rideClip(0, 0, 1), Clip::rideClip(past, 1, 2)};
    vexa::test::writeFile(trip.toStdString(), document.encoded());

    Window window;
    openAndWait(window, trip);
    EXPECT_EQ(window.model.timeline().size(), 1u);
    const QString said = window.model.errorMessage().value_or(QString());
    // Only the end is compared, which leaves room for anything said before it, such as about the
    // rides' files, whose paths don't exist.
    EXPECT_TRUE(
        said.endsWith(QStringLiteral("Trip.json held more than 200 entries in “rides”; the first 200 are "
                                     "shown, 2 timeline clips of the others are left out, and the whole "
                                     "file was kept as Trip.json.whole.")))
        << said.toStdString();
}

// Opening must not write to the file, and a later save must carry along the keys the editor
// doesn't know.
TEST(ContentView, AProjectShownStaysByteForByteAndAnEditSavedKeepsUnknownKeys) {
    QTemporaryDir folder;
    const QString trip = folder.filePath("Trip/Trip.json");
    QDir().mkpath(folder.filePath("Trip"));
    vexa::ProjectDocument document;
    document.music = vexa::ProjectDocument::MusicEntry{"/music/song.mp3", std::nullopt, {}};
    const vexa::JSON riderNote = {{"text", "Kept by the rider"}, {"count", 3}};
    vexa::JSON stored = document.toJSON();
    // One assignment chain puts the same unknown key at three depths: the top level, the overlay
    // and the music's settings. Each part of the document has to keep its own unknown keys, so
    // each is checked after the save.
    stored["riderNote"] = stored["overlay"]["riderNote"] = stored["music"]["settings"]["riderNote"] =
        riderNote;
    const std::string text = vexa::test::otherLayout(stored);
    vexa::test::writeFile(trip.toStdString(), text);
    // Taken besides the text because a file written again with equal bytes would pass a comparison
    // of its content alone.
    const vexa::test::FileStamp before = vexa::test::fileStamp(trip.toStdString());

    Window window;
    window.view.show();
    openAndWait(window, trip);
    // Waits for the whole open, so a write made late in it would show in the checks below.
    finishOpens(window.model);
    EXPECT_EQ(vexa::test::readFile<std::string>(trip.toStdString()), text);
    EXPECT_TRUE(vexa::test::fileStamp(trip.toStdString()) == before);

    // A change to one known key gives the save something to write, and shows that the unknown keys
    // survive in a file that really was rewritten.
    window.model.setStartFade(1.5);
    ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(window.model), trip));
    const vexa::JSON saved = vexa::JSON::parse(vexa::test::readFile<std::string>(trip.toStdString()));
    EXPECT_EQ(saved["startFade"], 1.5);
    EXPECT_EQ(saved["riderNote"], riderNote);
    EXPECT_EQ(saved["overlay"]["riderNote"], riderNote);
    EXPECT_EQ(saved["music"]["settings"]["riderNote"], riderNote);
}

TEST(ContentView, AProjectPastItsMostWithNoRoomForItsCopyIsLeftAsItIsUntilThereIsRoom) {
    QTemporaryDir folder;
    const QString trip = folder.filePath("Trip.json");
    const std::string stored = writeProjectPastItsMost(trip);

    Window window;
    {
        // Leaves room for half of the file's size, so the full copy can't be written. The limit
        // holds only within this block; the second open below runs without it.
        const vexa::test::DiskLimit full(uint64_t(stored.size() / 2));
        openAndWait(window, trip);
    }
    // With no copy kept, opening would risk losing the entries past the limit at the next save, so
    // the project must not become the open one.
    EXPECT_NE(window.model.projectURL(), trip);
    EXPECT_EQ(
        window.model.errorMessage(),
        QStringLiteral("Trip.json held more than 100 entries in “overlay.riderColors”, and there was no "
                       "room to keep a copy; it wasn't opened and its file was left as it is."));
    // Hidden files are listed too, so a partly written copy left behind under a temporary name
    // would also fail this.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Trip.json")});
    EXPECT_EQ(vexa::test::readFile<std::string>(trip.toStdString()), stored);

    // Clears the refusal, so the second open starts without the message of the first.
    window.model.setErrorMessage(std::nullopt);
    openAndWait(window, trip);
    EXPECT_EQ(window.model.projectURL(), trip);
    EXPECT_TRUE(QFileInfo::exists(trip + QStringLiteral(".whole")));
}

TEST(ContentView, OpenRecentWithoutAFileDoesNothing) {
    Window window;
    // First no object at all, then one of the wrong type: neither names a file, and neither may
    // end in an error or a question.
    NotificationCenter::post(Notification::openRecentProject);
    NotificationCenter::post(Notification::openRecentProject, 42);
    // Lets anything the two posts might have started come to its end; otherwise the checks could
    // pass before an error appeared.
    finishOpens(window.model);
    EXPECT_FALSE(window.model.errorMessage().has_value()) << window.model.errorMessage()->toStdString();
    EXPECT_EQ(window.view.openPrompt(), nullptr);
}

TEST(ContentView, MenuCommandsReachTheWindowThroughTheirNotifications) {
    Window window;
    window.view.show();
    NotificationCenter::post(Notification::openProject);
    // The file dialog is there as soon as post() returns, so the notification is handled directly
    // and no wait is needed.
    ASSERT_NE(window.view.importer(), nullptr);
    // A project is opened one at a time, while the import below takes several files.
    EXPECT_EQ(window.view.importer()->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(QDir(window.model.settings().projectsFolder()).exists());
    // Dismisses the first dialog, so the one read after the next command is the import's.
    window.view.importer()->reject();
    NotificationCenter::post(Notification::importRides);
    QFileDialog* importer = window.view.importer();
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->fileMode(), QFileDialog::ExistingFiles);
    // Everything the editor reads is offered at once, in either letter case.
    const QString all = importer->selectedNameFilter();
    EXPECT_TRUE(all.startsWith("All supported files (")) << all.toStdString();
    // Each pattern must be followed by a space or the closing bracket, so it counts only as a
    // whole: "*.jpg" isn't found inside a longer pattern such as "*.jpgx". The search minds letter
    // case, so "*.mp4" and "*.MP4" need an entry each.
    for (const char* pattern :
         {"*.mp4", "*.MP4", "*.jpg", "*.JPG", "*.fit", "*.FIT", "*.gpx", "*.mp3", "*.WAV"})
        EXPECT_TRUE(all.contains(QLatin1String(pattern) + QLatin1Char(' ')) ||
                    all.contains(QLatin1String(pattern) + QLatin1Char(')')))
            << pattern;
    EXPECT_GE(importer->width(), 900);
    EXPECT_EQ(importer->viewMode(), QFileDialog::Detail);
    importer->reject();
}

TEST(ContentView, TheFileMenuShowsTheAmpersandOfItsImportCommand) {
    Window window;
    auto* menu = window.view.findChild<QMenu*>(QStringLiteral("fileMenu"));
    ASSERT_NE(menu, nullptr);
    // Qt takes a single ampersand in a menu text as the mark of a shortcut letter and hides it;
    // the command's text has to double it for one to show.
    EXPECT_TRUE(vexa::test::menuTitles(*menu).contains("Import Rides & Photos…"));
}

namespace {

// Writes an empty project and returns its path. A name with a subfolder needs that folder made
// beforehand. The file is closed, and so flushed, when the QFile goes out of scope on return.
// EXPECT is used because ASSERT can't return from a function that gives back a value.
QString writeProject(const QTemporaryDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(vexa::ProjectDocument().encoded()));
    return path;
}

} // namespace

TEST(ContentView, OverlappingOpensEndWithTheLastOneAsked) {
    QTemporaryDir folder;
    const QString first = writeProject(folder, "First.json");
    const QString second = writeProject(folder, "Second.json");
    Window window;
    // Both are asked before any event is processed, so the second request arrives while the first
    // is still under way.
    window.view.requestOpen(first);
    window.view.requestOpen(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.model.projectURL() == second; }, 5000));
    finishOpens(window.model); // the first one's reading too
    // Checked again once all reading has ended: a first read that finishes late must not replace
    // the project asked for last.
    EXPECT_EQ(window.model.projectURL(), second);
}

TEST(ContentView, UnsavedChangesAskBeforeOpeningOrStartingAnew) {
    QTemporaryDir folder;
    const QString other = writeProject(folder, "Other.json");
    Window window;
    window.view.show();
    // Adding one ride to the untitled project is what makes it count as changed, so the question
    // appears.
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);

    window.view.requestOpen(other);
    QMessageBox* prompt = window.view.openPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text(), "Open “Other”?");
    EXPECT_EQ(prompt->informativeText(), "“Untitled Project” has changes that aren't saved.");
    EXPECT_EQ(prompt->findChild<QPushButton*>("saveAndOpen"), nullptr); // nothing to save to yet
    // Rejecting the question must drop the request as well, so the ride is still there after
    // everything pending has run.
    prompt->reject();
    finishOpens(window.model);
    EXPECT_EQ(window.model.rides().size(), 1);

    NotificationCenter::post(Notification::newProject);
    QMessageBox* confirm = window.view.newProjectConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Start a new project?");
    // Discarding acts within the click: the list is checked straight after it, with no wait.
    QTest::mouseClick(confirm->findChild<QPushButton*>("discardChanges"), Qt::LeftButton);
    EXPECT_TRUE(window.model.rides().isEmpty());
}

TEST(ContentView, TheOpenProjectsOwnUnchangedFileIsNotReadAgain) {
    QTemporaryDir folder;
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    // Saving makes the project unedited and gives it a file, the two things that let a request for
    // that same file be ignored.
    ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(window.model), folder.filePath("Trip.json")));
    const QString saved = *window.model.projectURL();
    window.model.setMode(WorkspaceMode::compare);
    // Made after the save, so it counts only changes of the rides caused by the request below.
    QSignalSpy rides(&window.model, &AppModel::ridesChanged);
    // Spells the same file by a detour: for a project in /a/Trip this asks for
    // /a/Trip/../Trip/Trip.json. Comparing the paths as plain text would take it for another
    // project.
    window.view.requestOpen(QFileInfo(saved).absolutePath() + "/../" + QFileInfo(saved).dir().dirName() +
                            "/Trip.json");
    vexa::app::test::drainTasks();
    // A fresh read would have rebuilt the rides and sent this signal; the mode, too, stays as it
    // was.
    EXPECT_EQ(rides.count(), 0);
    EXPECT_EQ(window.model.mode(), WorkspaceMode::compare);
    EXPECT_EQ(window.view.openPrompt(), nullptr);
    EXPECT_EQ(window.model.rides().size(), 1);
}

TEST(ContentView, TheSelectedRidesWorkspaceWaitsWhileAPhotoOrAnotherModeShows) {
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 2, 1);
    const auto rides = window.model.rides();
    window.model.setListSelection(rides[0]->id());
    QPointer<EditorView> editor(qobject_cast<EditorView*>(window.view.currentWorkspace()));
    ASSERT_TRUE(editor);
    // Cropping and the zoomed span are state of the editor widget, so they show later whether the
    // same editor came back with its state intact.
    editor->setCropping(true);
    editor->viewport().setSpan(1.0, 0, 20);
    const auto zoomed = editor->viewport().span();
    ASSERT_TRUE(zoomed);

    // Selects a photo, then passes through another mode: two separate ways of taking the editor
    // off screen, and it has to survive both.
    window.model.setListSelection(window.model.photos().front()->id());
    EXPECT_NE(qobject_cast<PhotoEditorView*>(window.view.currentWorkspace()), nullptr);
    window.model.setMode(WorkspaceMode::timeline);
    window.model.setMode(WorkspaceMode::edit);
    window.model.setListSelection(rides[0]->id());
    // An editor already marked for deletion would still look alive here; running the deletions now
    // brings that out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(editor);
    EXPECT_EQ(window.view.currentWorkspace(), editor.data());
    EXPECT_TRUE(editor->isCropping());
    EXPECT_EQ(editor->viewport().span(), zoomed);

    // Another ride gets a workspace of its own, and the first one goes.
    window.model.setListSelection(rides[1]->id());
    // The window keeps one ride's editor waiting, not one for every ride, so choosing the second
    // ride lets the first editor go.
    EXPECT_NE(window.view.currentWorkspace(), editor.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
}

// A waiting editor let go while another mode shows is never shown again, even
// when its ride comes back before its deferred deletion has run.
TEST(ContentView, ARetiredRideWorkspaceIsNeverShownAgain) {
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 2, 0);
    const auto rides = window.model.rides();
    window.model.setListSelection(rides[0]->id());
    // From here the editor of the first ride waits out of sight. Selecting the second ride retires
    // it, and selecting the first again comes before its queued deletion has run.
    window.model.setMode(WorkspaceMode::timeline);
    window.model.setListSelection(rides[1]->id());
    window.model.setListSelection(rides[0]->id());
    window.model.setMode(WorkspaceMode::edit);
    const QPointer<QWidget> shown = window.view.currentWorkspace();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Had the window picked up the retired editor again, this flush would have deleted the
    // workspace on screen. It survives only because a new editor was made.
    EXPECT_TRUE(shown);
    EXPECT_NE(qobject_cast<EditorView*>(window.view.currentWorkspace()), nullptr);
}

// The export is started from a sheet inside the ride's editor but has to outlive both, as the job
// is kept in the model's list.
TEST(ContentView, AnExportGoesOnWhenABackgroundImportSelectsAnotherRide) {
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    window.model.setListSelection(window.model.rides().front()->id());
    QPointer<EditorView> editor(qobject_cast<EditorView*>(window.view.currentWorkspace()));
    ASSERT_TRUE(editor);
    editor->showExport();
    auto* sheet = editor->findChild<ExportSheet*>();
    ASSERT_NE(sheet, nullptr);
    // Shared and atomic because the test sets it while the writer polls it from the export's own
    // thread; the shared pointer keeps it alive for as long as either needs it.
    auto go = std::make_shared<std::atomic<bool>>(false);
    // Replaces the real encoding with a writer that makes its file, reports half of the work and
    // then holds until the test lets it go. This keeps the export running through the whole import
    // without any timing luck.
    sheet->setWriter([go](const vexa::BuiltComposition&, const vexa::ExportPreset&,
                          const std::filesystem::path& file, std::stop_token stop,
                          const vexa::Progress& progress) {
        std::ofstream(file) << "movie";
        progress(0.5);
        // Also ends when a stop is asked for, so a cancelled export can't hang the test.
        while (!go->load() && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Ends the writer with an exception if it was stopped, so a job cancelled along with its
        // editor wouldn't pass as succeeded.
        vexa::throwIfStopped(stop);
    });
    sheet->start();
    ASSERT_TRUE(window.model.jobs().isBusy());

    // The import reads a new ride and selects it; the workspace of the first one goes.
    vexa::test::TemporaryFolder card;
    vexa::test::CameraClipOptions clip;
    clip.duration = 1;
    const auto file = vexa::test::writeCameraClip(card.path(), clip);
    bool imported = false;
    window.model.importURLs({QString::fromStdString(file.front().string())}, false, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 20000));
    ASSERT_EQ(window.model.rides().size(), 2);
    // Deletes the first ride's editor for good, and the export sheet inside it, before the job is
    // looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);

    // Taken from the model's list, as the sheet that started the export no longer exists.
    Job* job = window.model.jobs().jobs().front();
    EXPECT_TRUE(job->isRunning());
    go->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !job->isRunning(); }, 10000));
    EXPECT_EQ(job->state(), Job::State::succeeded);
    EXPECT_TRUE(QFileInfo::exists(job->result())) << job->result().toStdString();
    EXPECT_EQ(window.model.exportsRevision(), 1);
    // Removed by hand: the export was given no temporary folder that would take the file away with
    // it.
    QFile::remove(job->result());
}

TEST(ContentView, SaveAndOpenOfALooseFileNeverWritesOverAnotherProject) {
    QTemporaryDir folder;
    const QString other = writeProject(folder, "Other.json");
    // The loose Trip.json lies beside a folder Trip that holds a project of its own. Moving the
    // loose project into a folder named after it would land on that neighbour's file.
    QDir().mkpath(folder.filePath("Trip"));
    const QString neighbour = writeProject(folder, "Trip/Trip.json");
    const QString loose = writeProject(folder, "Trip.json");
    QFile file(neighbour);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    Window window;
    window.view.show();
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    // Gives the edited project a file without opening it, so the question offers to save first,
    // which it doesn't for an untitled project.
    window.model.setProjectURL(loose);
    window.view.requestOpen(other);
    QMessageBox* prompt = window.view.openPrompt();
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(prompt->findChild<QPushButton*>("saveAndOpen"), Qt::LeftButton);
    // Instead of writing, the window asks where to save. The open waits for that answer, so the
    // project URL and the ride below are still the old ones.
    EXPECT_EQ(window.model.saveSheet(), SaveSheetRequest{SaveSheetRequest::Reason::save});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(window.model.projectURL(), loose);
    EXPECT_EQ(window.model.rides().size(), 1);
}

// Goes through both ways out of the question: the first close is cancelled, the second discards
// the changes.
TEST(ContentView, ClosingWithUnsavedChangesAsksAndCancelKeepsTheWindow) {
    Window window;
    window.view.show();
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    // close() returns false because the window refuses the close event and asks instead; the
    // question doesn't block, so the test goes on at once.
    EXPECT_FALSE(window.view.close());
    QMessageBox* question = window.view.quitQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), "“Untitled Project” has changes that aren't saved.");
    QStringList buttons;
    for (QAbstractButton* button : question->buttons())
        buttons << button->text();
    // Sorted because the order of dialog buttons differs between platforms and styles.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Discard Changes", "Save"}));
    // The default button is the harmless one: pressing Return in haste keeps the window and the
    // changes.
    QTest::mouseClick(question->defaultButton(), Qt::LeftButton);
    EXPECT_TRUE(window.view.isVisible());

    // The cancelled question must not count as an answer; closing again asks anew.
    EXPECT_FALSE(window.view.close());
    QTest::mouseClick(window.view.quitQuestion()->findChild<QPushButton*>("discardChanges"), Qt::LeftButton);
    EXPECT_FALSE(window.view.isVisible());
}

TEST(ContentView, ARunningCopyIsNamedAndStoppedByQuitting) {
    Window window;
    window.view.show();
    // The project itself has no edits, so the running copy is the only reason for the question.
    Job* copy = vexa::app::test::startHeldCopy(window.model.jobs(), {QStringLiteral("a.mp4"), 1, 1}, 0.5);
    EXPECT_FALSE(window.view.close());
    QMessageBox* question = window.view.quitQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), "A media copy is running. Quitting stops it.");
    QTest::mouseClick(question->findChild<QPushButton*>("stopAndQuit"), Qt::LeftButton);
    EXPECT_FALSE(window.view.isVisible());
    // Quitting asks the copy to stop; whether it has already ended isn't checked here.
    EXPECT_TRUE(copy->cancelRequested());
}

TEST(ContentView, QuittingDuringAHalfHourSongLoadStopsIt) {
    QTemporaryDir folder;
    const QString song = folder.filePath("long.wav");
    vexa::test::ClickTrack track;
    // 30 × 60 is 1800 seconds, which at 8000 samples a second makes 14,400,000 samples to read:
    // long enough for the load to be still running when the window closes.
    track.seconds = 30 * 60;
    track.sampleRate = 8000;
    vexa::test::writeSound(song.toStdString(), vexa::test::clickTrack(track));

    Window window;
    window.view.show();
    window.model.setMusic(song, false);
    ASSERT_TRUE(window.model.musicLoading());
    // Closes without a question, unlike the running copy above: a song that is still loading is
    // simply given up.
    EXPECT_TRUE(window.view.close());
    // Reading the whole song takes many seconds; stopped, its task ends at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return pendingTasks() == 0; }, 2000));
    // A stopped load must not hand over a half-read song.
    EXPECT_FALSE(window.model.music());
}

TEST(ContentView, AToastCoversNoControl) {
    for (const QSize size : {QSize(1280, 760), QSize(1920, 1080)}) {
        Window window;
        window.view.resize(size);
        window.view.show();
        // A ride and a photo fill the sidebar and the workspace with controls; an empty window
        // would leave little for the toast to cover.
        vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 1);
        window.model.showToast(
            QStringLiteral("Music: A song with a very long name that goes on and on and on and "
                           "on and on and on · 128 BPM"));
        auto* toast = window.view.findChild<QLabel*>(QStringLiteral("toast"));
        ASSERT_NE(toast, nullptr);
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(toast->graphicsEffect());
        // Full opacity means the toast has finished fading in, so its place and size are measured
        // as the rider sees them.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fade->opacity() == 1.0; }, 5000));
        // The toast and the controls have different parents, so all of them are mapped into the
        // view's coordinates before they are compared.
        const QRect covered(toast->mapTo(&window.view, QPoint()), toast->size());
        EXPECT_TRUE(window.view.rect().contains(covered));
        for (QWidget* widget : window.view.findChildren<QWidget*>()) {
            // Buttons and sliders count even when they take no focus; anything else counts if it
            // can be focused, which brings in lists and text fields.
            const bool control = qobject_cast<QAbstractButton*>(widget) ||
                                 qobject_cast<QAbstractSlider*>(widget) ||
                                 widget->focusPolicy() != Qt::NoFocus;
            if (!control || !widget->isVisible() || widget == toast) continue;
            const QRect area(widget->mapTo(&window.view, QPoint()), widget->size());
            EXPECT_FALSE(area.intersects(covered))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString() << " at "
                << size.width();
        }
    }
}

TEST(ContentView, TheSidebarHeaderShowsTheProjectsNameWholeOrShortenedAtItsEnd) {
    QTemporaryDir dir;
    for (const QString& name :
         {QStringLiteral("Alps"), QStringLiteral("Evening loops over the Albis pass and down to Zurich")})
        for (const QSize size : {ContentView::minimumWindowSize, QSize(1920, 1080)}) {
            // A new window for each of the four pairs of name and size, so no layout carries over
            // from the one before.
            Window window;
            QDir().mkpath(dir.filePath(name));
            window.model.setProjectURL(
                dir.filePath(name + QLatin1Char('/') + name + QStringLiteral(".json")));
            window.view.resize(size);
            window.view.show();
            auto* label = window.view.findChild<QLabel*>(QStringLiteral("projectName"));
            ASSERT_NE(label, nullptr);
            // The label keeps the unshortened name in this property, so the wait ends when the
            // name has arrived even if the text shown is cut.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return label->property("fullText").toString() == name; }, 5000));
            QCoreApplication::processEvents();
            const std::string where = name.toStdString() + " at " + std::to_string(size.width());
            EXPECT_TRUE(label->isVisible()) << where;
            // Either outcome is allowed, as fonts differ between machines, but each has its own
            // rule: a whole name must really fit its label, and a shortened one must have used the
            // room there is.
            if (label->text() == name) {
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(name)) << where;
            } else {
                // Shortened only where the column has no more room, at its end, whole in the tooltip.
                const auto* status = window.view.findChild<QLabel*>(QStringLiteral("projectStatus"));
                ASSERT_NE(status, nullptr);
                // The status line shows how wide the column is; the name may be at most 12 px
                // narrower before cutting it counts as too early.
                EXPECT_GE(label->width(), status->width() - 12) << where;
                EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << where;
                // The eight characters include the ellipsis, so at least seven of the name stay
                // readable.
                EXPECT_GE(label->text().size(), 8) << where;
                EXPECT_EQ(label->toolTip(), name) << where;
            }
        }
}

TEST(ContentView, TheSidebarKeepsItsWidthWhenTheProjectIsEdited) {
    QTemporaryDir dir;
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    ASSERT_TRUE(vexa::app::test::saveAndWait(ProjectFiles::of(window.model),
                                             dir.filePath(QStringLiteral("Trip/Trip.json"))));
    window.view.resize(ContentView::minimumWindowSize);
    window.view.show();
    auto* header = window.view.findChild<ProjectHeader*>();
    ASSERT_NE(header, nullptr);
    // The width is taken only once the saved status is shown, so it is the width before the edit
    // and not that of a header still being filled.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return header->statusText().startsWith(QStringLiteral("Saved")); }, 5000));
    QCoreApplication::processEvents();
    const int width = window.view.sidebar().width();
    RideItem* ride = window.model.rides().front();
    // Halving the clip's end is an edit that changes the status text but adds nothing to the
    // sidebar's list.
    ride->setClipEnd(ride->clipEnd() / 2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return header->statusText() == QStringLiteral("Edited · not saved"); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.view.sidebar().width(), width);
    // The window must not have grown either, which could otherwise make room for a wider status.
    EXPECT_EQ(window.view.size(), ContentView::minimumWindowSize);
}

// The Save button of an untitled project is as wide as its word, not the style's
// 80 px, so the default name beside it reads whole at the smallest window.
TEST(ContentView, AnUntitledProjectsNameReadsWholeBesideItsSaveButton) {
    // Declared before the window, so the look is in force when the widgets are made and is given
    // up only after they are gone.
    const vexa::app::test::DarkLook look;
    Window window;
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    window.view.resize(ContentView::minimumWindowSize);
    window.view.show();
    auto* header = window.view.findChild<ProjectHeader*>();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->saveButton()->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    const auto* name = window.view.findChild<QLabel*>(QStringLiteral("projectName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Untitled Project"));
    const QPushButton* save = header->saveButton();
    EXPECT_LT(save->width(), 60);
    // The lower bound keeps the button from being squeezed: its word plus 12 px must fit, while
    // the check above keeps it well under the style's 80.
    EXPECT_GE(save->width(), save->fontMetrics().horizontalAdvance(save->text()) + 12);
}

TEST(ContentView, EditsInThePostEditorReachItsFileAlsoWhenQuittingAtOnce) {
    QTemporaryDir folder;
    Window window;
    const PublishView* publish = vexa::app::test::showTimelinePost(window.view, window.model, folder);
    ASSERT_NE(publish, nullptr);
    PostsModel& posts = window.model.posts();
    ASSERT_NE(publish->editor(), nullptr);
    const QString json = posts.folder(posts.list().front()) + QStringLiteral("/post.json");
    // Gives empty bytes when the file can't be opened, so the wait below simply tries again.
    auto written = [&] {
        QFile file(json);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    QLineEdit* name = publish->editor()->section<PostHeader>()->nameField();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral(" day 1"));
    // The first edit is left alone and must reach the file by itself while the window stays open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return written().contains("Trip day 1"); }, 5000));

    QTest::keyClicks(name, QStringLiteral(" and 2"));
    // Closes straight after the typing with no wait in between, so closing itself has to write out
    // what is still pending.
    window.view.closeWithoutAsking();
    // Read without waiting: the edit must be on disk by the time closeWithoutAsking() returns.
    EXPECT_TRUE(written().contains("Trip day 1 and 2"));
}

TEST(ContentView, OpeningWhilePublishShowsARenderedPostKeepsTheWindow) {
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath("Trip"));
    Window window;
    window.view.resize(1280, 760);
    window.view.show();
    vexa::test::addSampleItems(window.model, vexa::test::sampleMedia(), 1, 0);
    window.model.setProjectURL(folder.filePath("Trip/Trip.json"));
    vexa::app::test::drainTasks();
    PostsModel& posts = window.model.posts();
    // Turns off the lookup of place names, so making the post depends on nothing outside the test.
    posts.setPlaceLookup(nullptr);
    bool made = false;
    posts.createPosts({vexa::PublishPlatform::youtube}, vexa::PublishPost::Source::timeline(),
                      QStringLiteral("Trip"), [&] { made = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return made; }, 10000));
    const vexa::UUID id = posts.list().front().id;
    QFile video(posts.folder(posts.list().front()) + QStringLiteral("/video.mp4"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    video.write("movie");
    video.close();
    // Links the post to that file and marks it as rendered from another state, so Publish shows a
    // post that has a video.
    posts.change(id, [](vexa::PublishPost& post) {
        post.videoFile = "video.mp4";
        post.renderedFrom = "older";
    });
    // The test never sets the mode: making the posts is what brought Publish up.
    ASSERT_NE(qobject_cast<PublishView*>(window.view.currentWorkspace()), nullptr);

    bool opened = false;
    // Opens the model's own document again under the same file, so the posts on screen belong to
    // the project being replaced while their editor is still shown.
    window.model.open(window.model.makeDocument(true), window.model.projectURL(), [&] { opened = true; });
    EXPECT_TRUE(window.model.isOpening());
    QCoreApplication::processEvents(); // the editor redraws while the project opens
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));
    EXPECT_TRUE(window.view.isVisible());
    // Ends the remaining tasks while the window and the folder still exist, as both are destroyed
    // right after this.
    vexa::app::test::drainTasks();
}
