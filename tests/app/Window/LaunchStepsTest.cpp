// The launch steps run in-process on a window, for what they leave in the model.
#include "BlockedPhotosFolder.h"
#include "Core/CountCap.h"
#include "ModelSeed.h"
#include "PostProject.h"
#include "QtPrinting.h"
#include "Render/ImageLook.h"
#include "SampleMedia.h"
#include "Widgets/WidgetKind.h"
#include "app/Core/AppModel.h"
#include "app/Files/PhotosCopies.h"
#include "app/Window/ContentView.h"
#include "app/Window/LaunchTask.h"
#include "support/CameraClip.h"

#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace vexa::app;

namespace {

// Runs the launch task of a window made with `arguments` over `prepare`d media.
struct Launched {
    // The order matters: the window is built first, `prepare` then fills the model so the launch
    // steps find its media, and the spy is connected before the start. A task that finishes inside
    // start() is already counted by then, and wait() would only see a later signal, hence the
    // check of the count first. Once the constructor returns, the model can be read for what the
    // steps left.
    explicit Launched(QStringList arguments, const std::function<void(AppModel&)>& prepare = {}) {
        arguments.prepend(QStringLiteral("vexa-editor"));
        view = std::make_unique<ContentView>(model, LaunchOptions(arguments));
        if (prepare) prepare(model);
        QSignalSpy finished(&view->launchTask(), &LaunchTask::finished);
        view->launchTask().start();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(10000));
    }
    // Declared before the view, so it is built first and destroyed last; the view is constructed
    // on a reference to it.
    AppModel model;
    std::unique_ptr<ContentView> view;
};

} // namespace

TEST(LaunchSteps, OverlayOptionsChangeOnlyWhatReads) {
    // The heart rate is passed with an equals sign because a separate "-3" would not be taken as a
    // value. It is kept as given, negative and all.
    const Launched launched({"--sport", "motorcycling", "--ftp", "250", "--max-hr=-3", "--logo", "logo.png"});
    const vexa::OverlayConfig& overlay = launched.model.overlay();
    EXPECT_EQ(overlay.widgets, vexa::presetWidgets(vexa::WidgetPreset::motorcycling));
    EXPECT_EQ(overlay.ftp, 250.0);
    EXPECT_EQ(overlay.maxHeartRate, -3.0);
    ASSERT_TRUE(overlay.logo.has_value());
    EXPECT_EQ(overlay.logo->path, "logo.png");
    EXPECT_EQ(overlay.logo->position, vexa::LogoOverlay::Position::topLeft);
    EXPECT_EQ(overlay.logo->size, 0.18);
    EXPECT_FALSE(overlay.logo->bookmark.has_value());

    // "Cycling" fails on its capital letter, "nan" is not finite and " 180" has a leading space.
    // The whole overlay must equal that of a fresh model, so a partly applied option would show
    // too.
    const Launched ignored({"--sport", "Cycling", "--ftp", "nan", "--max-hr", " 180"});
    EXPECT_EQ(ignored.model.overlay(), AppModel().overlay());
}

TEST(LaunchSteps, LanesInspectorLookAndCutSnapping) {
    struct Case {
        QStringList arguments;
        std::set<vexa::DataLaneKind> lanes;
    };
    // Pieces are matched exactly: the empty one between two commas and the unknown "wind" are
    // skipped, and " rpm" fails on its space, while the good ones still count. With nothing known
    // in the list, no lane is visible.
    const std::vector<Case> cases = {
        {{"--lanes", "lean,,rpm"}, {vexa::DataLaneKind::lean, vexa::DataLaneKind::rpm}},
        {{"--lanes", "lean,wind"}, {vexa::DataLaneKind::lean}},
        {{"--lanes", "lean, rpm"}, {vexa::DataLaneKind::lean}},
        {{"--lanes", "wind"}, {}},
        {{"--lanes", "all"}, {vexa::allDataLaneKinds.begin(), vexa::allDataLaneKinds.end()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launched(c.arguments).model.visibleLanes(), c.lanes) << c.arguments.join(' ').toStdString();

    // The option names the look "Dust cut", while the lookup here goes by "dust-cut"; both must
    // lead to the same adjustments.
    const Launched set({"--inspector", "data", "--look", "Dust cut", "--cut-on", "bar", "--before-after"});
    EXPECT_EQ(set.model.editorInspectorTab(), EditorInspectorTab::data);
    EXPECT_EQ(set.model.look(), vexa::ImageLook::named("dust-cut")->adjustments);
    EXPECT_EQ(set.model.musicSettings().snap, vexa::BeatSnap::bar);
    EXPECT_TRUE(set.model.beforeAfter());

    // "Bar" differs from "bar" by its capital, and "--before-after=yes" is not equal to the flag's
    // name, so neither has an effect. The expected values come from a fresh model where a default
    // is not spelled out.
    const Launched unchanged(
        {"--inspector", "widgets", "--look", "Mine", "--cut-on", "Bar", "--before-after=yes"});
    EXPECT_EQ(unchanged.model.editorInspectorTab(), AppModel().editorInspectorTab());
    EXPECT_EQ(unchanged.model.look(), vexa::ImageAdjustments());
    EXPECT_EQ(unchanged.model.musicSettings().snap, AppModel().musicSettings().snap);
    EXPECT_FALSE(unchanged.model.beforeAfter());
}

TEST(LaunchSteps, SelectRideTakesTheFirstOfThatNameAndClearsThePhoto) {
    const Launched launched({"--select-ride", QString::fromStdString(vexa::test::sampleMedia().ride->name())},
                            [](AppModel& model) {
                                vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 2, 1);
                                // Selects a photo before the launch, so that finding none selected
                                // afterwards means the step cleared it.
                                model.setListSelection(model.photos().front()->id());
                            });
    EXPECT_EQ(launched.model.selectedRideID(), launched.model.rides().front()->id());
    EXPECT_FALSE(launched.model.selectedPhotoID().has_value());
}

TEST(LaunchSteps, WorkspaceFlagsEndInTheLastOfTheirOrderWhateverTheCommandLine) {
    struct Case {
        QStringList arguments;
        WorkspaceMode mode;
    };
    // The flags apply in a fixed order and the last one applied stays. Compare comes before edit
    // and timeline, and edit before publish, so "--publish --edit" ends in publish although edit
    // is typed last.
    const std::vector<Case> cases = {
        {{"--edit", "--compare"}, WorkspaceMode::edit},
        {{"--timeline", "--compare"}, WorkspaceMode::timeline},
        {{"--publish", "--edit"}, WorkspaceMode::publish},
        {{"--compare"}, WorkspaceMode::compare},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launched(c.arguments).model.mode(), c.mode) << c.arguments.join(' ').toStdString();
}

TEST(LaunchSteps, TheTaskRunsOncePerWindowHoweverOftenItIsShown) {
    AppModel model;
    ContentView view(model, LaunchOptions({"vexa-editor", "--timeline"}));
    QSignalSpy finished(&view.launchTask(), &LaunchTask::finished);
    view.show();
    ASSERT_TRUE(finished.wait(5000));
    // Moves away from the mode that --timeline set, so a second run of the steps would be seen by
    // its switching back.
    model.setMode(WorkspaceMode::edit);
    view.hide();
    view.show();
    // A launch the show asked for starts on a later turn of the loop, before this one.
    bool turned = false;
    // Waiting for this timer gives a launch asked for by the second show its chance to start. The
    // next wait lets such a launch end before the count is read; without the two, the check could
    // pass too early.
    QTimer::singleShot(0, &view, [&] { turned = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.launchTask().isRunning(); }, 5000));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
}

// --render-post renders what the window's Render Video does: the ride with
// its camera's lean and G-force, whether or not its facts were still to be
// worked out when the launch came to it.
TEST(LaunchSteps, RenderPostWaitsForTheRidesSensorLanes) {
    QTemporaryDir media;
    vexa::test::CameraClipOptions clip;
    clip.duration = 2;
    clip.width = 64;
    clip.height = 48;
    // A steady lean of 30 degrees gives the clip motion data from which the lanes can be worked
    // out.
    clip.leanDegrees = [](double) { return 30.0; };
    const auto files = vexa::test::writeCameraClip(media.path().toStdString(), clip);
    for (const bool factsKnown : {true, false}) {
        SCOPED_TRACE(factsKnown ? "facts known" : "facts to work out");
        struct Seen {
            std::optional<bool> lean, gForce;
        };
        // Shared, because the slot connected below goes on using it after the prepare callback has
        // returned.
        auto seen = std::make_shared<Seen>();
        Launched launched({"--render-post"}, [&](AppModel& model) {
            // The model is the ride's parent, so it deletes the ride when it goes.
            auto* ride = new RideItem(vexa::Ride::load(files), &model);
            vexa::app::test::ModelSeed::setRides(model, {ride});
            const vexa::PublishPost post("Lean", vexa::PublishPlatform::youtube,
                                         vexa::PublishPost::Source::clip(files.front().string(), 0, 2));
            PostsModel& posts = model.posts();
            posts.setPlaceLookup(nullptr);
            posts.setList({post});
            // With the post's facts already in place the launch has no need to work them out,
            // which is the way on which the sensor lanes could be left unread.
            if (factsKnown) posts.setPostFacts({{post.id, vexa::RideFacts()}});
            // Stands in for the writer and encodes nothing: the test looks at what goes into the
            // render, not at a movie.
            posts.setMovieWriter([](const vexa::BuiltComposition&, const vexa::ExportPreset&,
                                    const std::filesystem::path&, std::stop_token, const vexa::Progress&) {});
            // The render is made of the ride as it is when the render starts.
            QObject::connect(&posts, &PostsModel::renderProgressChanged, &model, [seen, ride] {
                // Keeps only the first progress signal. Lanes that arrive while the render is
                // under way must not count as having been there at its start.
                if (seen->lean) return;
                const vexa::RideExtras& extras = ride->ride()->extras();
                seen->lean = extras.motionValue(vexa::DataLaneKind::lean, 1).has_value();
                seen->gForce = extras.motionValue(vexa::DataLaneKind::gForce, 1).has_value();
            });
        });
        PostsModel& posts = launched.model.posts();
        // The launch task's end does not have to be the render's, so this waits for a first
        // progress signal and for the list of render tasks to be empty. Both values are set in one
        // call of the slot, so once lean is there, G-force is too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen->lean && posts.renderTasks().empty(); }, 30000));
        EXPECT_TRUE(*seen->lean);
        EXPECT_TRUE(*seen->gForce);
    }
}

// A file the copies folder cannot take is said as the Photos picker says it,
// and the launch goes on without importing anything.
TEST(LaunchSteps, ImportAsPhotosIntoAFolderThatTakesNothingSaysSo) {
    QTemporaryDir elsewhere;
    const QString photo = elsewhere.filePath(QStringLiteral("launched.png"));
    vexa::app::test::writeAll(photo, "png bytes");
    // Must come before the launch and needs a name: an unnamed temporary would be destroyed at the
    // end of its own line, and the folder would no longer be blocked.
    const vexa::app::test::BlockedPhotosFolder blocked;
    const Launched launched({"--import-as-photos", photo});
    const QString error = launched.model.errorMessage().value_or(QString());
    // Only the start and the end are compared, as the text between them is left open. "Not a
    // directory" is the system's wording for a path that runs through something other than a
    // folder.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Couldn't get that from Photos: ")) &&
                error.endsWith(QStringLiteral(": Not a directory")))
        << error.toStdString();
    EXPECT_EQ(launched.model.errorHeading(), ErrorHeading::import);
    EXPECT_TRUE(launched.model.rides().empty());
}

// A project at its most takes no more photos: the file is not kept among the copies either.
TEST(LaunchSteps, ImportAsPhotosIntoAFullProjectKeepsNoCopy) {
    // The expected message writes 10,000 with a comma. Qt's C locale leaves out group separators,
    // so US English is set before the launch makes the text.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir elsewhere;
    const QString photo = elsewhere.filePath(QStringLiteral("no-room-launched.png"));
    vexa::app::test::writeAll(photo, "png bytes");
    const Launched launched({"--import-as-photos", photo}, [](AppModel& model) {
        // A failed ASSERT returns from this lambda only: the launch would still run, on a project
        // that is not full, with the test marked as failed.
        ASSERT_TRUE(vexa::test::openMissingPhotos(model, vexa::mostPhotos));
    });
    // The copy would carry the name of the photo, which is why this test uses a name of its own.
    EXPECT_FALSE(QFileInfo::exists(PhotosCopies::folder() + QStringLiteral("/no-room-launched.png")));
    EXPECT_EQ(launched.model.errorMessage(),
              QStringLiteral("A project holds at most 10,000 photos; 1 file wasn't imported."));
    // The default locale belongs to the whole process, so the C locale is set again for the tests
    // that run after this one.
    QLocale::setDefault(QLocale::c());
}
