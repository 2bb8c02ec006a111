// Edits made while the editor is busy with the project (opening it, reading
// its engine readings, saving it, copying its media in and reopening it on the
// copies) are never lost: they read as edited, a quit waits or asks about
// them, and they reach the file.
#include "RideData/RideEngine.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/StoredReadings.h"
#include "app/Files/ProjectFiles.h"
#include "app/Window/ContentView.h"
#include "app/support/SaveAndWait.h"
#include "support/CameraClip.h"
#include "support/TestSongs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace vexa;
using namespace vexa::app;

namespace {

// A window on a saved project "Trip" of a ride, a photo and a five-minute
// song, all on a card outside the project's folder, with the ride's engine
// reading saved beside the project: the song takes the open a while.
struct BusyProject {
    QTemporaryDir dir;
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
    ProjectFiles& files = ProjectFiles::of(model);
    QString file;

    BusyProject() {
        model.settings().resetLocations();
        model.settings().setProjectsFolder(dir.filePath(QStringLiteral("Projects")));
        model.settings().setImportCopy(ImportCopy::never);
        QDir().mkpath(dir.filePath(QStringLiteral("card")));
        const QString photo = dir.filePath(QStringLiteral("card/view.jpg"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(photo, "JPG");
        const QString song = dir.filePath(QStringLiteral("card/song.wav"));
        vexa::test::ClickTrack track;
        track.seconds = 5 * 60;
        track.sampleRate = 8000;
        vexa::test::writeSound(song.toStdString(), vexa::test::clickTrack(track));
        vexa::test::CameraClipOptions clip;
        clip.duration = 1;
        const auto video =
            vexa::test::writeCameraClip(dir.filePath(QStringLiteral("card")).toStdString(), clip);
        bool imported = false;
        model.importURLs({photo, song, QString::fromStdString(video.front().string())}, false,
                         [&] { imported = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return imported && !model.musicLoading(); }, 20000));
        EXPECT_EQ(model.rides().size(), 1);
        RideItem& ride = *model.rides().front();
        EngineAnalysis reading;
        reading.clip = RideEngine::clip(*ride.cameraRide());
        reading.duration = ride.cameraRide()->duration();
        reading.rate = 10;
        ride.setEngine(std::make_shared<const EngineAnalysis>(reading));
        file = dir.filePath(QStringLiteral("Projects/Trip/Trip.json"));
        EXPECT_TRUE(vexa::app::test::saveAndWait(files, file));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(*model.engineFile(ride)); }, 20000));
        vexa::app::test::drainTasks();
        view.show();
    }
    ProjectDocument onDisk() const { return ProjectDocument::read(file.toStdString()); }

    // Opens the file again, noting whether the project reads as edited once open.
    std::optional<bool> editedOnceOpen;
    void open() {
        model.open(onDisk(), file, [this] { editedOnceOpen = model.isEdited(); });
    }
};

struct BusyState {
    const char* name;
    // Starts the work; the project is busy once `busy` holds, and `release`
    // lets the work go on to its end.
    std::function<void(BusyProject&)> start;
    std::function<bool(const BusyProject&)> busy;
    std::function<void()> release;
    // The file lacks what the project shows while it is busy, before any edit.
    bool fileLacksWhatIsShown;
    // When quitting asks about the edit: at once, once the work ended (it
    // waits for it), or never, as the work itself saves the edit.
    enum class Asks { atOnce, onceEnded, never } asks;
};

// An open's read of the engine readings that waits, once started, until let go.
struct HeldReadings {
    QSemaphore started;
    QSemaphore held;

    static AppModel::ReadingsReader reader(std::shared_ptr<HeldReadings> readings) {
        return [readings](const std::vector<StoredReadings::Files>& rides) {
            readings->started.release();
            readings->held.acquire();
            return StoredReadings::read(rides);
        };
    }
};

} // namespace

TEST(BusyEdits, AnEditWhileTheProjectIsBusyIsEditedAskedAboutAtQuitAndSavedWhole) {
    auto writing = std::make_shared<QSemaphore>();
    auto readings = std::make_shared<HeldReadings>();
    const auto opening = [](const BusyProject& project) {
        return project.model.isOpening() && project.model.musicLoading();
    };
    const std::vector<BusyState> states = {
        {"an open with a slow song", [](BusyProject& project) { project.open(); }, opening, [] {}, false,
         BusyState::Asks::atOnce},
        {"an open whose engine readings load",
         [readings](BusyProject& project) {
             project.model.setReadingsReader(HeldReadings::reader(readings));
             project.open();
         },
         [readings](const BusyProject& project) {
             return project.model.isOpening() && readings->started.available() > 0;
         },
         [readings] { readings->held.release(); }, false, BusyState::Asks::atOnce},
        {"a media copy and its reopen", [](BusyProject& project) { project.files.copyMediaIntoProject(); },
         opening, [] {}, true, BusyState::Asks::never},
        {"a save",
         [writing](BusyProject& project) {
             project.files.setWriter(
                 [writing](const ProjectDocument& document, const std::filesystem::path& to) {
                     writing->acquire();
                     document.write(to);
                 });
             project.files.saveProject(project.file);
         },
         [](const BusyProject& project) { return project.files.isSaving(); },
         [writing] { writing->release(8); }, false, BusyState::Asks::onceEnded},
    };
    for (const BusyState& state : states) {
        SCOPED_TRACE(state.name);
        BusyProject project;
        AppModel& model = project.model;
        ASSERT_EQ(project.onDisk().photos.size(), 1u);
        state.start(project);
        ASSERT_TRUE(QTest::qWaitFor([&] { return state.busy(project); }, 20000));
        EXPECT_EQ(model.isEdited(), state.fileLacksWhatIsShown);

        model.setStartFade(1.5);
        EXPECT_TRUE(model.isEdited());
        EXPECT_EQ(project.files.projectStatus(), QStringLiteral("Edited · not saved"));
        // Quitting now either asks or waits for the work to end; Save,
        // asked while the project opens, saves once it is open.
        const auto answerSave = [&] {
            QMessageBox* question = project.view.quitQuestion();
            ASSERT_TRUE(question && question->isVisible());
            QTest::mouseClick(question->findChild<QPushButton*>("save"), Qt::LeftButton);
        };
        EXPECT_FALSE(project.view.close());
        if (state.asks == BusyState::Asks::atOnce)
            answerSave();
        else
            EXPECT_FALSE(project.view.quitQuestion());
        state.release();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model.isOpening() && !project.files.writesProject(); }, 60000));
        vexa::app::test::drainTasks();
        QCoreApplication::processEvents();
        // An open ended with the edit made meanwhile, which it did not take
        // as saved; the ride's reading came back with it.
        if (project.editedOnceOpen) {
            EXPECT_TRUE(*project.editedOnceOpen);
        }
        ASSERT_EQ(model.rides().size(), 1);
        EXPECT_TRUE(model.rides().front()->engine());
        if (state.asks == BusyState::Asks::onceEnded) {
            EXPECT_TRUE(model.isEdited());
            answerSave();
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !project.view.isVisible(); }, 20000));
        if (state.asks == BusyState::Asks::never) {
            EXPECT_TRUE(QString::fromStdString(project.onDisk().photos.front().path).contains("/media/"));
        }
        EXPECT_EQ(project.onDisk().startFade, 1.5);
        EXPECT_EQ(project.onDisk().photos.size(), 1u);
        EXPECT_EQ(project.onDisk().rides.size(), 1u);
        EXPECT_TRUE(project.onDisk().music);
    }
}

// Open and New asked for while a media copy reopens the project on its copies
// wait for its save, then go on without a question: the file holds it all.
TEST(BusyEdits, OpenAndNewWaitForTheCopyThatWritesTheProject) {
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "new");
        BusyProject project;
        AppModel& model = project.model;
        const QString other = project.dir.filePath(QStringLiteral("Other.json"));
        ProjectDocument().write(other.toStdString());
        project.files.copyMediaIntoProject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.isOpening() && model.musicLoading(); }, 20000));
        if (open)
            project.view.requestOpen(other);
        else
            project.view.startNewProject();
        QCoreApplication::processEvents();
        EXPECT_FALSE(project.view.openPrompt());
        EXPECT_FALSE(project.view.newProjectConfirmation());
        EXPECT_EQ(model.projectURL(), project.file);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !project.files.writesProject(); }, 60000));
        EXPECT_TRUE(QString::fromStdString(project.onDisk().photos.front().path).contains("/media/"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !model.isOpening() &&
                       model.projectURL() == (open ? std::optional(other) : std::nullopt);
            },
            20000));
        EXPECT_FALSE(project.view.openPrompt());
        EXPECT_FALSE(project.view.newProjectConfirmation());
    }
}

// What is said once the window has closed shows no alert of its own, which
// would keep the process running with no window.
TEST(BusyEdits, AMessageAfterTheWindowClosedLeavesNoWindow) {
    AppModel model;
    ContentView view{model, LaunchOptions({QStringLiteral("vexa-editor")})};
    view.show();
    ASSERT_TRUE(view.close());
    model.setErrorMessage(QStringLiteral("Couldn't save: the disk is full."), ErrorHeading::save);
    QCoreApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
}
