// Every list of the project document stops at the most its reader takes, at
// the place the rider adds to it: a project one short of the most (rides put
// in as an import leaves them, the other lists opened from a document of
// missing files) takes one more through the editor's own command, refuses
// the next with the words, and saves what its reader opens.
#include "Core/CountCap.h"
#include "CoreTestMedia.h"
#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/support/ModelSeed.h"
#include "app/support/QtPrinting.h"
#include "support/Fixtures.h"

#include <QLocale>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::openToEnd;
using vexa::app::test::ProjectMedia;
using vexa::app::test::runToEnd;

namespace {

// The order of the members matters. The media is made inside the folder, so the folder comes
// first, and members are destroyed in reverse, so the model is gone before the folder with its
// files is.
struct Project {
    vexa::test::TemporaryFolder folder;
    ProjectMedia media{folder.path()};
    AppModel model;

    // True means that the import ran to its end, not that each file was taken. A file refused for
    // lack of room still gives true, and is told through the error message.
    bool import(const QStringList& files, bool copy = false) {
        return runToEnd([&](AppModel::Done done) { model.importURLs(files, copy, std::move(done)); });
    }
    // Gives a row one more file with the same contents under another path. copy_file throws when
    // the target exists, so a name can be used once per project.
    QString copyOf(const QString& file, const char* name) {
        const auto copy = folder / name;
        std::filesystem::copy_file(file.toStdString(), copy);
        return QString::fromStdString(copy.string());
    }
};

// The path has no extension; callers add the one of their kind. For example, kind photo and 3 give
// /missing/photo3, and .jpg is put behind it.
std::string missing(const char* kind, size_t i) {
    return "/missing/" + std::string(kind) + std::to_string(i);
}

// Rides whose files are never read, as an import leaves them.
void paperRides(AppModel& model, size_t count) {
    QList<RideItem*> rides;
    for (size_t i = 0; i < count; ++i)
        rides << new RideItem(vexa::app::test::paperRide("Paper " + std::to_string(i), 10), &model);
    vexa::app::test::ModelSeed::setRides(model, rides);
}

// A document of `rides` rides whose files are missing.
ProjectDocument missingRides(size_t rides) {
    ProjectDocument document;
    document.rides.resize(rides);
    for (size_t i = 0; i < rides; ++i)
        document.rides[i].paths = {missing("GX01", i) + ".MP4"};
    return document;
}

// All the clips refer to ride 0. Clips of a missing ride stay on the timeline when a project is
// opened, so one entry without a file is enough to fill it.
ProjectDocument clipsOfAMissingRide(size_t clips) {
    ProjectDocument document = missingRides(1);
    document.timeline.assign(clips, ProjectDocument::ClipEntry::rideClip(0, 0, 1));
    return document;
}

// One row of the table: a list, its most and the steps to reach and pass it. The test runs
// oneShort, addOne and addMore in this order on one project, so each may rely on what the step
// before left behind.
struct ListCase {
    const char* list;
    size_t most;
    // Fills the list to one entry short of its most.
    std::function<void(Project&)> oneShort;
    // The rider's command that adds one entry, and the one that adds more.
    std::function<void(Project&)> addOne;
    std::function<void(Project&)> addMore;
    // What the rider is told, where they acted.
    QString words;
    // Imports speak through the error message, while clips and marks use a toast, so each row
    // names the place to look.
    std::function<std::optional<QString>(const AppModel&)> toldAt;
    // Counts in the document and not in the model's lists, because entries of missing files are
    // only in the former and take up room too.
    std::function<size_t(const ProjectDocument&)> count;
};

// GoogleTest finds this overload by the parameter's type and prints the list's name with it; a
// struct it can't print would show up as raw bytes.
void PrintTo(const ListCase& row, std::ostream* out) {
    *out << row.list;
}

// Opens a saved project made by `document`; entries whose files are missing count as any.
std::function<void(Project&)> opening(std::function<ProjectDocument()> document) {
    // The function is captured by value, since the parameter is gone when the row runs. The
    // document is made only then, so filling the table builds no large lists.
    return [document](Project& p) { ASSERT_TRUE(openToEnd(p.model, document())); };
}

const auto importMessage = [](const AppModel& model) { return model.errorMessage(); };
const auto toast = [](const AppModel& model) { return model.toast(); };
const auto timelineCount = [](const ProjectDocument& document) { return document.timeline.size(); };

// A row's oneShort leaves most - 1 entries, for example 199 rides, addOne brings the list to
// exactly the most, and whatever addMore offers has to be refused.
const ListCase cases[] = {
    {"rides", mostRides, [](Project& p) { paperRides(p.model, mostRides - 1); },
     [](Project& p) { ASSERT_TRUE(p.import(p.media.firstRide)); },
     [](Project& p) { ASSERT_TRUE(p.import(p.media.secondRide)); },
     "A project holds at most 200 rides; 1 file wasn't imported.", importMessage,
     [](const ProjectDocument& document) { return document.rides.size(); }},
    {"photos", mostPhotos, opening([] {
         ProjectDocument document;
         document.photos.resize(mostPhotos - 1);
         for (size_t i = 0; i < document.photos.size(); ++i)
             document.photos[i].path = missing("photo", i) + ".jpg";
         return document;
     }),
     [](Project& p) { ASSERT_TRUE(p.import({p.media.photoA})); },
     [](Project& p) {
         // Two files are offered to a full list so that the words have to use the plural, "2 files
         // weren't imported".
         ASSERT_TRUE(p.import({p.media.photoB, p.copyOf(p.media.photoA, "c.jpg")}));
     },
     "A project holds at most 10,000 photos; 2 files weren't imported.", importMessage,
     [](const ProjectDocument& document) { return document.photos.size(); }},
    {"activities", mostActivities, opening([] {
         ProjectDocument document;
         document.activities.resize(mostActivities - 1);
         for (size_t i = 0; i < document.activities.size(); ++i)
             document.activities[i].path = missing("activity", i) + ".fit";
         return document;
     }),
     [](Project& p) { ASSERT_TRUE(p.import({p.media.activity})); },
     [](Project& p) { ASSERT_TRUE(p.import({p.copyOf(p.media.activity, "Another.fit")})); },
     "A project holds at most 1,000 activity files; 1 file wasn't imported.", importMessage,
     [](const ProjectDocument& document) { return document.activities.size(); }},
    {"clips added", mostClips, opening([] { return clipsOfAMissingRide(mostClips - 1); }),
     [](Project& p) {
         // The project has only a missing ride so far, so a photo is imported to have something to
         // add. It stays in the model, and addMore uses it again.
         ASSERT_TRUE(p.import({p.media.photoA}));
         p.model.addToTimeline(*p.model.photos().front());
     },
     [](Project& p) { p.model.addToTimeline(*p.model.photos().front()); },
     "A project holds at most 2,000 clips; 1 clip wasn't added.", toast, timelineCount},
    {"clips duplicated", mostClips, opening([] { return clipsOfAMissingRide(mostClips - 1); }),
     [](Project& p) { p.model.duplicateClip(p.model.timeline().front().id); },
     [](Project& p) { p.model.duplicateClip(p.model.timeline().back().id); },
     "A project holds at most 2,000 clips; 1 clip wasn't added.", toast, timelineCount},
    {"sync marks", mostMarks, opening([] {
         // The comparison's sides are rides 0 and 1, and an index without an entry is dropped by
         // the open, so two rides are needed even though neither has a file.
         ProjectDocument document = missingRides(2);
         ProjectDocument::CompareEntry& compare = document.compare.emplace();
         compare.a = 0;
         compare.b = 1;
         compare.marks.emplace();
         // The marks stand at 0, 1, 2 and so on. Those added later are at -1 and -2, so neither
         // falls on a mark that is there already.
         for (size_t i = 0; i < mostMarks - 1; ++i)
             compare.marks->emplace_back(double(i), double(i));
         return document;
     }),
     [](Project& p) { EXPECT_TRUE(p.model.addCompareMark(SyncMark(-1, 0))); },
     [](Project& p) { EXPECT_FALSE(p.model.addCompareMark(SyncMark(-2, 0))); },
     "A comparison holds at most 10,000 sync marks; 1 mark wasn't added.", toast,
     [](const ProjectDocument& document) { return document.compare->marks->size(); }},
};

class ProjectListLimitTest : public testing::TestWithParam<ListCase> {
  protected:
    // The expected words write 10,000 with a comma, which comes from the locale. It is fixed here
    // so that the machine's own settings don't matter, and put back to the C locale afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(ProjectListLimitTest, AListStopsAtTheMostItsReaderTakesAndSaysSo) {
    const ListCase& row = GetParam();
    Project project;
    AppModel& model = project.model;
    model.setToastClock([](int, std::function<void()>) {}); // toasts stay for the test to read
    row.oneShort(project);
    model.setErrorMessage(std::nullopt); // the missing files'

    row.addOne(project);
    EXPECT_EQ(row.count(model.makeDocument(false)), row.most);
    // Filling the last place is no refusal, so the words must not be there yet. This also makes
    // sure that the next check sees what addMore brought about.
    EXPECT_NE(row.toldAt(model), row.words);
    row.addMore(project);
    EXPECT_EQ(row.toldAt(model), row.words);

    // The full list has to pass the reader as well: a most that the editor allows but the reader
    // refuses would leave a saved project that can't be opened.
    const std::string saved = model.makeDocument(false).encoded();
    EXPECT_EQ(row.count(ProjectDocument::decode(saved)), row.most);
}

// Test names may hold only letters, digits and underscores, so "clips added" becomes clips_added.
INSTANTIATE_TEST_SUITE_P(EveryList, ProjectListLimitTest, testing::ValuesIn(cases), [](const auto& info) {
    std::string name = info.param.list;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// Starts each test with 199 rides and one free place. The reference is declared after the project
// because it is bound to a member of it.
struct RidesOneShort : testing::Test {
    Project project;
    AppModel& model = project.model;
    void SetUp() override { paperRides(model, mostRides - 1); }
};

TEST_F(RidesOneShort, FilesNoListHasRoomForAreNotCopied) {
    model.settings().setImportCopy(ImportCopy::always);
    model.setProjectURL(QString::fromStdString((project.folder / "Trip.json").string()));
    QStringList copied;
    // The third hook notes which files it was asked to copy and hands the same paths back, so the
    // import goes on with the originals and nothing is written.
    model.setCopyHooks({[](const QString&) { return true; },
                        [](const QStringList& files) { return files; },
                        [&copied](QStringList files, std::function<void(std::optional<PathList>)> done) {
                            copied = files;
                            done(files);
                        },
                        {}});
    // In file-name order GX010001 takes the last place.
    ASSERT_TRUE(project.import(project.media.secondRide + project.media.firstRide, true));
    EXPECT_EQ(copied, project.media.firstRide);
    EXPECT_EQ(model.makeDocument(false).rides.size(), mostRides);
    EXPECT_EQ(model.errorMessage(), "A project holds at most 200 rides; 1 file wasn't imported.");
    model.settings().setImportCopy(ImportCopy::never);
}

TEST_F(RidesOneShort, ImportsRunningTogetherStopAtTheMostToo) {
    bool first = false, second = false;
    // Both imports are started while there is still one free place. If room were checked only at
    // the start, each would find it and the project would end up with 201 rides.
    model.importURLs({project.media.firstRide[0]}, false, [&first] { first = true; });
    model.importURLs(project.media.secondRide, false, [&second] { second = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first && second; }, 60000));
    EXPECT_EQ(model.makeDocument(false).rides.size(), mostRides);
    // Each import brings a single file, so the words are the same whichever of the two comes too
    // late.
    EXPECT_EQ(model.errorMessage(), "A project holds at most 200 rides; 1 file wasn't imported.");
    EXPECT_EQ(model.errorHeading(), ErrorHeading::importedInPart);
}

} // namespace
