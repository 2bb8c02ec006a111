// Engine readings asked for through the launch options, in-process and through the binary.
#include "EditorProcess.h"
#include "QtPrinting.h"
#include "SampleMedia.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Window/ContentView.h"
#include "app/Window/LaunchTask.h"
#include "support/EngineSound.h"
#include "support/TestMedia.h"

#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Runs the launch task over the sample rides with a saved bike.
struct LaunchedWithBike {
    // Adds the program name in front because the list stands in for a whole command line. The
    // rides, the selection and the stored bikes are all set before start(), so the task finds them
    // in place when it runs.
    explicit LaunchedWithBike(QStringList arguments, bool withBike = true) {
        arguments.prepend(QStringLiteral("vexa-editor"));
        view = std::make_unique<ContentView>(model, LaunchOptions(arguments));
        vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 2, 0);
        model.setListSelection(model.rides().back()->id());
        saved.name = "Saved";
        saved.idleRPM = 1500;
        saved.maxRPM = 9000;
        // With withBike false the stored list is emptied, so no saved bike is left to fall back
        // on.
        model.settings().setBikes(withBike ? std::vector{saved} : std::vector<EngineProfile>{});
        QSignalSpy finished(&view->launchTask(), &LaunchTask::finished);
        view->launchTask().start();
        // The spy exists before start(), so a finish emitted inside that call is already counted.
        // Waiting alone would then sit out its ten seconds and fail, which is why the count is
        // looked at first.
        EXPECT_TRUE(finished.count() == 1 || finished.wait(10000));
    }
    ~LaunchedWithBike() {
        model.stopEngine();
        // The constructor wrote to the model's settings, so the list is emptied again for whatever
        // reads them next.
        model.settings().setBikes({});
    }
    // Declared ahead of view, so it is destroyed after it; the view is built on this model.
    AppModel model;
    std::unique_ptr<ContentView> view;
    EngineProfile saved;
};

// A usable bike file wins over the saved bike and also becomes the project's bike. Without one the
// first saved bike is used, and with neither nothing is queued.
TEST(EngineLaunch, AnalyzeEngineQueuesTheSelectedRideWithTheFileOrFirstBike) {
    QTemporaryDir dir;
    EngineProfile fileBike = EngineProfile::twoStrokeSingle();
    fileBike.name = "From file";
    fileBike.idleRPM = 1600;
    fileBike.maxRPM = 11000;
    const QString good = dir.filePath(QStringLiteral("bike.json"));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::WriteOnly));
    goodFile.write(QByteArray::fromStdString(fileBike.toJSON().dump()));
    // Closing flushes the text to disk before the launch opens the same path.
    goodFile.close();
    JSON broken = fileBike.toJSON();
    // Idle at 20000 lies above the maximum of 11000, so the file is still well-formed JSON but
    // describes an impossible bike.
    broken["idleRPM"] = 20000;
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write(QByteArray::fromStdString(broken.dump()));
    badFile.close();

    {
        // This case passes the path after an equals sign; the loop below passes it as a separate
        // argument.
        const LaunchedWithBike launched({QStringLiteral("--analyze-engine=") + good});
        ASSERT_EQ(launched.model.engineJobs().size(), 1u);
        EXPECT_EQ(launched.model.engineJobs().front().id, launched.model.rides().back()->id());
        EXPECT_EQ(launched.model.engineJobs().front().bike, fileBike);
        EXPECT_EQ(launched.model.projectBike(), fileBike);
    }
    // An impossible bike, a longer word that merely starts with the option's name, and a path with
    // no file: each still queues one job, with the saved bike.
    for (const QStringList& arguments :
         {QStringList{"--analyze-engine", bad}, QStringList{"--analyze-engineering"},
          QStringList{"--analyze-engine", dir.filePath("missing.json")}}) {
        const LaunchedWithBike launched(arguments);
        ASSERT_EQ(launched.model.engineJobs().size(), 1u) << arguments.join(' ').toStdString();
        EXPECT_EQ(launched.model.engineJobs().front().bike, launched.saved);
    }
    const LaunchedWithBike without({"--analyze-engine"}, false);
    EXPECT_TRUE(without.model.engineJobs().empty());
    EXPECT_FALSE(without.model.projectBike());
}

// The sheet opens for the selected ride, the last one in the list, and no job starts by itself.
TEST(EngineLaunch, EngineSheetAsksForTheSelectedRide) {
    const LaunchedWithBike launched({"--engine-sheet"});
    ASSERT_TRUE(launched.model.engineSheet());
    EXPECT_EQ(launched.model.engineSheet()->rides, std::vector<UUID>{launched.model.rides().back()->id()});
    EXPECT_TRUE(launched.model.engineJobs().empty());
}

// Returns the first match in the whole tree, in no promised order, so the name looked for should
// be unique there. A folder that doesn't exist yet gives nullopt.
std::optional<QString> findFile(const QString& folder, const QString& name) {
    QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
    if (files.hasNext()) return files.next();
    return std::nullopt;
}

// Runs the real editor on a generated clip with a known engine speed, polls the disk until the
// results appear, then compares the stored reading with that speed.
TEST(EngineLaunch, TheBinaryReadsASynthesisedEngineAndSavesTheReadingWithItsLanes) {
    QTemporaryDir home;
    const std::filesystem::path clip = home.filePath("media/RIDE0001.MP4").toStdString();
    std::filesystem::create_directories(clip.parent_path());
    vexa::test::TestMovie movie;
    movie.width = movie.height = 64;
    movie.frameDuration = {1, 5};
    movie.frameCount = 40; // 8 s
    movie.audio = true;
    // The speed climbs from 4000 at the start to 6000 at 8 s, inside the bike's range of 1500 to
    // 9000.
    movie.sound = vexa::test::engineSound([](double t) { return 4000 + 250 * t; }, 0.5, 8, 48000);
    vexa::test::writeTestMovie(clip, movie);
    EngineProfile bike = EngineProfile::fourStrokeSingle();
    bike.name = "Four single";
    bike.idleRPM = 1500;
    bike.maxRPM = 9000;
    QFile bikeFile(home.filePath("bike.json"));
    ASSERT_TRUE(bikeFile.open(QIODevice::WriteOnly));
    bikeFile.write(QByteArray::fromStdString(bike.toJSON().dump()));
    bikeFile.close();

    const auto editor = vexa::test::startEditor(home, {"--new-project", "Engine", "--import",
                                                       QString::fromStdString(clip.string()), "--select-ride",
                                                       "RIDE0001", "--analyze-engine", bikeFile.fileName()});
    // The reading file and the lanes in the user's settings are written one after the other.
    const auto lanes = [&] {
        const auto settings = findFile(home.filePath("config"), QStringLiteral("settings.json"));
        QFile stored(settings.value_or(QString()));
        if (!stored.open(QIODevice::ReadOnly)) return JSON::array();
        // A poll can catch the file missing or half written. Parsing without exceptions gives a
        // value that is no object, which counts as no lanes yet, and the next poll tries again.
        const JSON json = JSON::parse(stored.readAll().toStdString(), nullptr, false);
        return json.is_object() ? json.value("visibleLanes", JSON::array()) : JSON::array();
    };
    const auto shows = [&](const char* lane) {
        // Each lanes() call reads the file anew, so one copy is kept for begin and end to belong
        // to the same array.
        const JSON shown = lanes();
        return std::find(shown.begin(), shown.end(), lane) != shown.end();
    };
    std::optional<QString> reading;
    const bool written = QTest::qWaitFor(
        [&] {
            reading = findFile(home.path(), QStringLiteral("RIDE0001.engine.json"));
            // An editor that has exited also ends the wait, so a crash shows at once instead of
            // after two minutes. The wait can therefore succeed without a reading, and the
            // assertion below checks both.
            return (reading && shows("rpm")) || !editor->isRunning();
        },
        120000);
    editor->kill();
    ASSERT_TRUE(written && reading) << editor->errors().toStdString();
    EXPECT_TRUE(reading->endsWith(QStringLiteral("/analysis/RIDE0001.engine.json")));
    const EngineAnalysis analysis = EngineAnalysis::read(reading->toStdString());
    EXPECT_EQ(analysis.profile, bike);
    ASSERT_TRUE(analysis.rpmAt(4));
    // At 4 s the speed is 4000 + 250 * 4 = 5000. The tolerance equals one second of climb, so 4750
    // to 5250 passes.
    EXPECT_NEAR(*analysis.rpmAt(4), 5000, 250);
    EXPECT_TRUE(shows("rpm") && shows("gear")) << lanes().dump();
}

} // namespace
