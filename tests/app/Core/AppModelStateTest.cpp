/*
 * Checks the state the app model holds itself: its starting values, which writes are announced,
 * what is remembered between starts, what is kept for each pair of compared rides, and what a new
 * project resets. The fixture's tests share one resource, the user's defaults file, which is
 * removed before and after each of them. A model reads that file while it is constructed, so
 * stored values have to be written first, and a second model in the same test stands for the next
 * start of the app. Reading the file back goes through storedDefaults, which flushes the settings
 * beforehand. The tests at the end check plain values and need no model.
 */
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/support/ModelSeed.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace vexa;
using namespace vexa::app;

namespace {

// The model reads its two remembered values from the user's defaults file.
void writeDefaults(const JSON& values) {
    const QString file = UserDefaults::standardFile();
    // Opening a QFile does not create missing folders, so the folder is made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile output(file);
    // A failed ASSERT leaves this helper and marks the test as failed, but the calling test
    // carries on.
    ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
    output.write(QByteArray::fromStdString(values.dump()));
}

// The defaults file once the model's settings have written it.
JSON storedDefaults(AppModel& model) {
    // Settings may still be waiting to be written, so they are flushed first; otherwise the old
    // contents could be read.
    EXPECT_TRUE(model.settings().flush());
    QFile input(UserDefaults::standardFile());
    // A missing file reads as an empty object, so callers can ask for a key without handling that
    // case.
    if (!input.open(QIODevice::ReadOnly)) return JSON::object();
    return JSON::parse(input.readAll().toStdString());
}

struct ModelFixture : testing::Test {
    void SetUp() override { QFile::remove(UserDefaults::standardFile()); }
    void TearDown() override { QFile::remove(UserDefaults::standardFile()); }
};

TEST_F(ModelFixture, ASettingsFileThatCannotBeReadIsSaidOnceNamingTheKeptCopy) {
    const QString file = UserDefaults::standardFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // The inner block closes the file, so its bytes are on disk before the model reads it.
        QFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The JSON stops right after an opening bracket, so it cannot be parsed.
        output.write("{\"bikes\": [");
    }
    const QString kept = file + QStringLiteral(".unreadable");
    {
        AppModel model;
        ASSERT_TRUE(model.errorMessage());
        EXPECT_TRUE(
            model.errorMessage()->contains(QStringLiteral("Bikes, saved looks and folders are back")));
        EXPECT_TRUE(model.errorMessage()->contains(kept)) << model.errorMessage()->toStdString();
        EXPECT_EQ(model.errorHeading(), ErrorHeading::read);
        // Has the first model's settings on disk before the second model starts, which then has to
        // find a file it can read.
        EXPECT_TRUE(model.settings().flush());
    }
    AppModel again;
    EXPECT_FALSE(again.errorMessage()) << "said once";
    QFile input(kept);
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    // The kept copy must hold the broken text byte for byte, so nothing the user had is lost.
    EXPECT_EQ(input.readAll(), QByteArray("{\"bikes\": ["));
    // The fixture removes the defaults file but not this copy beside it, so the test clears it
    // away itself.
    input.remove();
}

TEST_F(ModelFixture, ASettingsFileShownShortenedIsHeadedSo) {
    EngineProfile named;
    named.id = UUID::random();
    // One character over the limit, the shortest name that has to be shortened.
    named.name = std::string(size_t(AppSettings::longestName) + 1, 'x');
    writeDefaults({{"bikes", JSON::array({named.toJSON()})}});
    AppModel model;
    ASSERT_TRUE(model.errorMessage());
    EXPECT_TRUE(model.errorMessage()->contains(QStringLiteral("show shortened")))
        << model.errorMessage()->toStdString();
    EXPECT_EQ(model.errorHeading(), ErrorHeading::shortened);
    // The copy beside the defaults file is outside what the fixture's TearDown removes.
    QFile::remove(UserDefaults::standardFile() + QStringLiteral(".whole"));
}

TEST_F(ModelFixture, NewModelStartsWithTheDocumentedValues) {
    AppModel model;
    EXPECT_TRUE(model.rides().isEmpty());
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(model.editorInspectorTab(), EditorInspectorTab::widgets);
    EXPECT_EQ(model.adjustScope(), AdjustScope::clip);
    EXPECT_EQ(model.compareLayout(), LayoutChoice::automatic);
    EXPECT_EQ(model.compareAudio(), CompareAudio::a);
    EXPECT_EQ(model.compareSync(), RideAlignment::Method::gps);
    EXPECT_TRUE(model.compareMarking());
    EXPECT_EQ(model.nameA(), QStringLiteral("A"));
    EXPECT_EQ(model.nameB(), QStringLiteral("B"));
    EXPECT_EQ(model.presetID(), "youtube-1080p");
    EXPECT_EQ(model.defaultTransition(), ClipTransition::cut);
    EXPECT_EQ(model.musicSettings().volume, 0.9);
    EXPECT_EQ(model.musicSettings().fadeOut, 2.0);
    // The lanes come from the defaults file. SetUp has removed it, so this is the set used when
    // nothing is stored.
    EXPECT_EQ(model.visibleLanes(), (std::set{DataLaneKind::lean, DataLaneKind::audio}));
    EXPECT_TRUE(model.compareMarks().empty());
    // Two framings, one for each side, are returned even though no pair has been chosen.
    EXPECT_EQ(model.compareFramings(), std::vector<FramingSet>(2));
    EXPECT_FALSE(model.projectURL());
}

TEST_F(ModelFixture, EqualWritesOfComparedFieldsAreSilentAndListsAlwaysAnnounce) {
    AppModel model;
    QSignalSpy mode(&model, &AppModel::modeChanged);
    QSignalSpy rides(&model, &AppModel::ridesChanged);
    QSignalSpy music(&model, &AppModel::musicChanged);
    // This write and the two after it repeat what the new model already holds. The mode is
    // compared and stays silent, while the rides and the music are announced once each.
    model.setMode(WorkspaceMode::edit);
    vexa::app::test::ModelSeed::setRides(model, model.rides());
    model.setMusic(std::optional<MusicBed>());
    EXPECT_EQ(mode.count(), 0);
    EXPECT_EQ(rides.count(), 1);
    EXPECT_EQ(music.count(), 1);
    model.setMode(WorkspaceMode::timeline);
    EXPECT_EQ(mode.count(), 1);
}

TEST_F(ModelFixture, StoredLanesAreReadByName) {
    struct Case {
        std::optional<JSON> stored;
        std::set<DataLaneKind> expected;
    };
    // Unknown names are dropped one by one: "lean", "bogus", "gear" leaves lean and gear. An empty
    // array is a choice of no lanes and is kept as such, whereas an absent value or one that is
    // not an array falls back to lean and audio.
    const std::vector<Case> cases = {
        {JSON{"lean", "bogus", "gear"}, {DataLaneKind::lean, DataLaneKind::gear}},
        {JSON::array(), {}},
        {std::nullopt, {DataLaneKind::lean, DataLaneKind::audio}},
        {JSON("lean"), {DataLaneKind::lean, DataLaneKind::audio}},
        {JSON{"speed", "rpm"}, {DataLaneKind::rpm}},
    };
    for (const Case& c : cases) {
        writeDefaults(c.stored ? JSON{{"visibleLanes", *c.stored}} : JSON::object());
        AppModel model;
        EXPECT_EQ(model.visibleLanes(), c.expected) << (c.stored ? c.stored->dump() : "absent");
    }
}

TEST_F(ModelFixture, LanesAreStoredSortedOnEveryWrite) {
    AppModel model;
    QSignalSpy lanes(&model, &AppModel::visibleLanesChanged);
    // The names are stored in alphabetical order whatever order they are given in: rpm, gear, lean
    // becomes gear, lean, rpm.
    model.setVisibleLanes({DataLaneKind::rpm, DataLaneKind::gear, DataLaneKind::lean});
    EXPECT_EQ(storedDefaults(model)["visibleLanes"], (JSON{"gear", "lean", "rpm"}));
    // Empties the file without the model's knowledge. The lanes can then be found in it again only
    // if the equal write below is stored too.
    writeDefaults(JSON::object());
    model.setVisibleLanes(model.visibleLanes());
    // The one signal comes from the first write; the equal write is stored without being
    // announced.
    EXPECT_EQ(lanes.count(), 1);
    EXPECT_EQ(storedDefaults(model)["visibleLanes"], (JSON{"gear", "lean", "rpm"}));
}

TEST_F(ModelFixture, LogoIsRememberedForTheNextStart) {
    LogoOverlay logo;
    logo.path = "/pictures/logo.png";
    logo.size = 0.3;
    {
        AppModel model;
        model.setLogo(logo);
        EXPECT_EQ(model.overlay().logo, logo);
    }
    // The first model was not flushed by hand, so the logo must have reached the file by the time
    // that model was destroyed.
    AppModel next;
    EXPECT_EQ(next.overlay().logo, logo);
    next.setLogo(std::nullopt);
    // Clearing the logo takes its key out of the file instead of storing an empty value.
    EXPECT_FALSE(storedDefaults(next).contains("logo"));
    // Text where a logo's fields belong has to read as no logo and must not stop the model from
    // starting.
    writeDefaults(JSON{{"logo", "not a logo"}});
    AppModel broken;
    EXPECT_FALSE(broken.overlay().logo);
}

TEST_F(ModelFixture, MarksAreSortedAndKeptPerPair) {
    AppModel model;
    const UUID a = UUID::random();
    const UUID b = UUID::random();
    // Marks are kept under the pair of ids, so both rides are set before any marks are written.
    model.setCompareAID(a);
    model.setCompareBID(b);
    // Two marks share the time 1 in ride A. Written as 5, 1, 3, 1 they come back as 1, 1, 3, 5,
    // with the one at 10 in ride B still ahead of the one at 11.
    const SyncMark five(5, 50), one(1, 10), three(3, 30), alsoOne(1, 11);
    model.setCompareMarks({five, one, three, alsoOne});
    EXPECT_EQ(model.compareMarks(), (std::vector<SyncMark>{one, alsoOne, three, five}));
    model.setCompareFramings({FramingSet{{{"16x9", Framing{0.1, 0, 2}}}}, FramingSet{}});
    model.swapCompareRides();
    EXPECT_EQ(model.compareAID(), b);
    EXPECT_EQ(model.compareBID(), a);
    EXPECT_EQ(model.nameA(), QStringLiteral("B"));
    const std::vector<SyncMark> swapped = model.compareMarks();
    ASSERT_EQ(swapped.size(), 4u);
    // The swap mirrors each mark: the first was 1 in A and 10 in B, and is now 10 in A and 1 in B.
    EXPECT_EQ(swapped.front().a, 10);
    EXPECT_EQ(swapped.front().b, 1);
    // A mirrored mark has an id of its own, so an id taken before the swap does not find it
    // afterwards.
    EXPECT_NE(swapped.front().id, one.id);
    // The crop was on the first side and has moved with its ride to the second, which leaves the
    // first without framings.
    EXPECT_TRUE(model.compareFramings()[0].empty());
    // Swapping back restores the first pair's order, with the mark at 5 last again and the crop on
    // the first side.
    model.swapCompareRides();
    EXPECT_EQ(model.compareAID(), a);
    EXPECT_EQ(model.compareMarks().back().a, 5);
    EXPECT_EQ(model.compareFramings()[0].byShape().size(), 1u);
}

TEST_F(ModelFixture, ComparisonFramingsOfAnyStoredLengthReadAsTwo) {
    AppModel model;
    const FramingSet crop{{{"16x9", Framing{0.2, 0.1, 1.5}}}};
    // A shorter list is filled up with empty framings and a longer one is cut: 0, 1 and 3 stored
    // entries all read as two.
    for (size_t count : {0u, 1u, 3u}) {
        model.setCompareFramings(std::vector<FramingSet>(count, crop));
        const std::vector<FramingSet> read = model.compareFramings();
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0], count > 0 ? crop : FramingSet{});
    }
    const auto before = model.framingsByPair();
    // A fresh id makes a pair nothing has been stored for. Reading its framings must not add an
    // entry, or merely looking at a pair would change the stored map.
    model.setCompareAID(UUID::random());
    (void)model.compareFramings();
    EXPECT_EQ(model.framingsByPair(), before);
}

TEST_F(ModelFixture, ProjectLocationIsNotedAmongRecentsEvenWhenEqual) {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("One.json"));
    const QString second = dir.filePath(QStringLiteral("Two.json"));
    for (const QString& file : {first, second}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    AppModel model;
    model.setProjectURL(first);
    model.setProjectURL(second);
    // The spy starts after the first two writes, with Two as the current project. Going back to
    // One is the single change it sees, and the repeat of One is silent.
    QSignalSpy url(&model, &AppModel::projectURLChanged);
    model.setProjectURL(first);
    model.setProjectURL(first);
    EXPECT_EQ(url.count(), 1);
    EXPECT_EQ(model.settings().recentProjects().front(), first);
    EXPECT_EQ(model.projectName(), QStringLiteral("One"));
}

TEST_F(ModelFixture, ToastClearsOnlyItsOwnText) {
    AppModel model;
    // A clock the test moves by hand: what is due runs in order.
    int now = 0;
    std::multimap<int, std::function<void()>> due;
    model.setToastClock([&](int milliseconds, std::function<void()> then) {
        // Stores the callback under the time it falls due instead of starting a timer, so the test
        // does not wait in real time.
        due.emplace(now + milliseconds, std::move(then));
    });
    const auto advance = [&](int milliseconds) {
        now += milliseconds;
        while (!due.empty() && due.begin()->first <= now) {
            // The callback is moved out and its entry erased before it runs. It may schedule
            // another one, and begin() could then be a different entry.
            auto then = std::move(due.begin()->second);
            due.erase(due.begin());
            then();
        }
    };
    // The steps fit a toast of 2000 ms. The first is shown at 0 and due at 2000, the second shown
    // at 1000 and due at 3000. At 2000 the first callback finds other text and leaves it; the
    // second toast is still there at 2999 and gone at 3000.
    model.showToast(QStringLiteral("first"));
    advance(1000);
    model.showToast(QStringLiteral("second"));
    advance(1000); // the first one's time is up
    EXPECT_EQ(model.toast(), QStringLiteral("second"));
    advance(999);
    EXPECT_EQ(model.toast(), QStringLiteral("second"));
    advance(1);
    EXPECT_FALSE(model.toast());
}

// Whether two models agree on one field, read through its getter.
template <class T> auto sameField(const T& (AppModel::*get)() const) {
    // Fits getters of AppModel that return a const reference; the rows that read through posts()
    // below bring their own comparison.
    return [get](const AppModel& a, const AppModel& b) { return (a.*get)() == (b.*get)(); };
}

TEST_F(ModelFixture, ANewProjectEmptiesTheProjectAndKeepsTheUsersChoices) {
    // Each row moves one field away from a new model's value; a new project
    // brings the project's fields back and keeps the user's choices.
    struct Field {
        const char* name;
        std::function<void(AppModel&)> change;
        std::function<bool(const AppModel&, const AppModel&)> same;
        // True where newProject() must leave the changed value alone, false where it must bring
        // back a new model's value.
        bool kept;
    };
    // One id shared by the rows for the selected post and the render errors. The errors are kept
    // and compared between two models, so both must be given the same id.
    const UUID post = UUID::random();
    const std::vector<Field> fields = {
        {"alignRideID", [](AppModel& m) { m.setAlignRideID(UUID::random()); },
         sameField(&AppModel::alignRideID), false},
        {"adjustTimeActivityID", [](AppModel& m) { m.setAdjustTimeActivityID(UUID::random()); },
         sameField(&AppModel::adjustTimeActivityID), false},
        {"selectedClipID", [](AppModel& m) { m.setSelectedClipID(UUID::random()); },
         sameField(&AppModel::selectedClipID), false},
        {"startFade", [](AppModel& m) { m.setStartFade(2); }, sameField(&AppModel::startFade), false},
        {"defaultTransition",
         [](AppModel& m) { m.setDefaultTransition(ClipTransition::make(TransitionKind::dissolve)); },
         sameField(&AppModel::defaultTransition), false},
        {"nameA", [](AppModel& m) { m.setNameA(QStringLiteral("Ann")); }, sameField(&AppModel::nameA), false},
        {"marks", [](AppModel& m) { m.setCompareMarks({SyncMark(1, 2)}); },
         sameField(&AppModel::syncMarksByPair), false},
        {"musicSettings",
         [](AppModel& m) {
             // Differs from the starting volume of 0.9, as a row has to change its field for the
             // reset to show.
             MusicSettings quieter;
             quieter.volume = 0.5;
             m.setMusicSettings(quieter);
         },
         sameField(&AppModel::musicSettings), false},
        {"look",
         [](AppModel& m) {
             m.setLook(ImageAdjustments({{ImageAdjustments::Key::exposure, 1}}));
         },
         sameField(&AppModel::look), false},
        {"adjustScope", [](AppModel& m) { m.setAdjustScope(AdjustScope::all); },
         sameField(&AppModel::adjustScope), false},
        {"selectedPostID", [post](AppModel& m) { m.posts().setSelectedPostID(post); },
         [](const AppModel& a, const AppModel& b) {
             return a.posts().selectedPostID() == b.posts().selectedPostID();
         },
         false},
        {"projectBike", [](AppModel& m) { m.setProjectBike(EngineProfile{}); },
         sameField(&AppModel::projectBike), false},
        {"savedSignature", [](AppModel& m) { m.setSavedSignature(DocumentSignature{}); },
         sameField(&AppModel::savedSignature), false},
        {"savedAt", [](AppModel& m) { m.setSavedAt(QDateTime::currentDateTimeUtc()); },
         sameField(&AppModel::savedAt), false},
        {"pendingImport",
         [](AppModel& m) { m.setPendingImport(PathList{QStringLiteral("/media/card/GX010001.MP4")}); },
         sameField(&AppModel::pendingImport), false},
        {"mode", [](AppModel& m) { m.setMode(WorkspaceMode::timeline); }, sameField(&AppModel::mode), false},
        {"compareMode", [](AppModel& m) { m.setCompareMode(CompareMode::positionLocked); },
         sameField(&AppModel::compareMode), true},
        {"compareLayout", [](AppModel& m) { m.setCompareLayout(LayoutChoice::stacked); },
         sameField(&AppModel::compareLayout), true},
        {"compareSync", [](AppModel& m) { m.setCompareSync(RideAlignment::Method::manual); },
         sameField(&AppModel::compareSync), true},
        {"compareMarking", [](AppModel& m) { m.setCompareMarking(false); },
         sameField(&AppModel::compareMarking), true},
        {"montageMetrics", [](AppModel& m) { m.setMontageMetrics(MontageMetrics::sinceRideStart); },
         sameField(&AppModel::montageMetrics), true},
        {"renderErrors",
         [post](AppModel& m) {
             m.posts().setRenderErrors({{post, QStringLiteral("Disk full")}});
         },
         [](const AppModel& a, const AppModel& b) {
             return a.posts().renderErrors() == b.posts().renderErrors();
         },
         true},
        {"beforeAfter", [](AppModel& m) { m.setBeforeAfter(true); }, sameField(&AppModel::beforeAfter), true},
        {"presetID", [](AppModel& m) { m.setPresetID("instagram-reel"); }, sameField(&AppModel::presetID),
         true},
        {"editorInspectorTab", [](AppModel& m) { m.setEditorInspectorTab(EditorInspectorTab::data); },
         sameField(&AppModel::editorInspectorTab), true},
        {"exportsRevision", [](AppModel& m) { m.setExportsRevision(3); },
         sameField(&AppModel::exportsRevision), true},
        {"saveSheet", [](AppModel& m) { m.setSaveSheet(SaveSheetRequest{}); },
         sameField(&AppModel::saveSheet), true},
    };
    // Three models take part: fresh is left untouched, busy gets every change and no reset, and
    // model gets every change and then the new project. A kept field has to match busy and the
    // others have to match fresh.
    const AppModel fresh;
    AppModel busy;
    AppModel model;
    for (const Field& field : fields) {
        // Each change runs twice, so rows with a random id or the current time give busy and model
        // different values. That does no harm in rows that are reset, which are compared with
        // fresh, but a kept row needs a change that gives the same value each time.
        field.change(busy);
        field.change(model);
    }

    model.newProject();
    for (const Field& field : fields)
        EXPECT_TRUE(field.same(model, field.kept ? busy : fresh)) << field.name;
    EXPECT_FALSE(model.engineEvidence());
}

// The lookup matches the whole title, capitals included, so "edit" and "side by side" find
// nothing. Rewording a title would also stop text stored under the old one from being recognised.
TEST(WorkspaceChoices, TitlesAreTheStoredForm) {
    EXPECT_EQ(workspaceMode(QStringLiteral("Edit")), WorkspaceMode::edit);
    EXPECT_EQ(workspaceMode(QStringLiteral("edit")), std::nullopt);
    EXPECT_EQ(layoutChoice(QStringLiteral("Side by side")), LayoutChoice::sideBySide);
    EXPECT_EQ(layoutChoice(QStringLiteral("side by side")), std::nullopt);
    EXPECT_EQ(editorInspectorTab(QStringLiteral("Data")), EditorInspectorTab::data);
    EXPECT_EQ(title(LayoutChoice::automatic), QStringLiteral("Auto"));
}

// No transition and an explicit cut are different values, so code that compares clips sees the
// step from one to the other as a change.
TEST(TimelineClipValue, AbsentTransitionDiffersFromACut) {
    TimelineClip clip{UUID::random(), UUID::random(), 1, 2, {}, true, std::nullopt};
    TimelineClip withCut = clip;
    withCut.transition = ClipTransition::cut;
    EXPECT_NE(clip, withCut);
    EXPECT_EQ(clip.range(), (ClosedRange{1, 2}));
    // An end of 1.2 would leave a range of 0.2. The start stays at 1 and the end is moved out to
    // 1.5, which keeps the range at least 0.5 long; the earlier range from 1 to 2 was returned as
    // it was.
    clip.end = 1.2;
    EXPECT_EQ(clip.range(), (ClosedRange{1, 1.5}));
}

} // namespace
