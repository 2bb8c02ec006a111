/*
 * Checks how posts and the library of hashtags and links travel between the model and their JSON
 * files. Posts are written by queued tasks into one folder each, and the tests drain those tasks
 * before they look at the disk; edits wait in a list of pending saves until a timer, a flush or
 * the end of the project writes them. Many tests put files on disk directly, as another run would
 * have left them, then load and compare the list, the error message and the files. Throughout, a
 * file that is unreadable, too long or partly unknown to the editor must not lose what it held.
 */
#include "Core/CountCap.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "app/Core/AppSettings.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"
#include "support/DiskLimit.h"
#include "support/OtherLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Uses a timeline source because that needs no ride in the project. Each call makes a separate
// post, so two posts of one name still count as different.
PublishPost makePost(const std::string& name, PublishPlatform platform = PublishPlatform::youtube) {
    return PublishPost(name, platform, PublishPost::Source::timeline());
}

// Writes a post as another run of the editor left it.
void store(const QString& folder, const PublishPost& post) {
    writeAll(folder + QStringLiteral("/post.json"), QByteArray::fromStdString(post.encoded()));
}

QStringList names(const std::vector<PublishPost>& posts) {
    QStringList result;
    for (const PublishPost& post : posts)
        result << QString::fromStdString(post.name);
    return result;
}

// The files' identity on the disk: an atomic write makes new ones.
std::pair<ino_t, ino_t> fileNodes(const QString& folder) {
    struct stat json {
    }, text{};
    ::stat((folder + QStringLiteral("/post.json")).toLocal8Bit().constData(), &json);
    ::stat((folder + QStringLiteral("/post.txt")).toLocal8Bit().constData(), &text);
    return {json.st_ino, text.st_ino};
}

TEST(PostStore, WritingAPostAsItWasWrittenLeavesItsFilesAlone) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.posts().setList({post});
    project.model.posts().writePost(post);
    drainTasks();
    const QString folder = project.model.posts().folder(post);
    const auto written = fileNodes(folder);
    // Same content as on disk: the inodes must stay, which shows that nothing was written, not
    // merely that the text came out equal.
    project.model.posts().writePost(post);
    drainTasks();
    EXPECT_EQ(fileNodes(folder), written);

    post.notes = "Changed";
    project.model.posts().writePost(post);
    drainTasks();
    const auto changed = fileNodes(folder);
    EXPECT_NE(changed.first, written.first);
    EXPECT_TRUE(readAll(folder + QStringLiteral("/post.json")).contains("Changed"));

    // Gone from the disk: written again, as it is.
    QDir(folder).removeRecursively();
    project.model.posts().writePost(post);
    drainTasks();
    EXPECT_TRUE(readAll(folder + QStringLiteral("/post.json")).contains("Changed"));
}

TEST(PostStore, PostsOfOneNameGetNumberedFoldersThatKeepTheirNames) {
    PostProject project;
    std::vector<PublishPost> posts;
    for (int i = 0; i < 3; ++i) {
        // The three posts share name, platform and date, and so the folder name they would like.
        // The colon and slash cannot stand in it and become dashes: "Col: du/Lac" ends as "Col-
        // du-Lac".
        PublishPost post = makePost("Col: du/Lac");
        post.created = Date(std::chrono::duration<double>(1772366400)); // 2026-03-01 12:00 UTC
        posts.push_back(post);
    }
    project.model.posts().setList(posts);
    for (const PublishPost& post : posts)
        project.model.posts().writePost(post);
    drainTasks();
    const QString base = project.publishFolder() + '/' + QString::fromStdString(posts[0].folderName());
    EXPECT_TRUE(base.endsWith(QStringLiteral("Col- du-Lac")));
    EXPECT_EQ(project.model.posts().folder(posts[0]), base);
    EXPECT_EQ(project.model.posts().folder(posts[1]), base + QStringLiteral(" 2"));
    EXPECT_EQ(project.model.posts().folder(posts[2]), base + QStringLiteral(" 3"));
    for (const QString& folder : {base, base + QStringLiteral(" 2"), base + QStringLiteral(" 3")}) {
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/post.json")));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/post.txt")));
    }

    // A renamed post keeps writing where it was first written, also after a reload.
    PublishPost renamed = posts[1];
    renamed.name = "Somewhere else";
    project.model.posts().writePost(renamed);
    drainTasks();
    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 3u);
    const auto found = std::find_if(project.model.posts().list().begin(), project.model.posts().list().end(),
                                    [&](const PublishPost& p) { return p.id == renamed.id; });
    ASSERT_NE(found, project.model.posts().list().end());
    EXPECT_EQ(found->name, "Somewhere else");
    EXPECT_EQ(project.model.posts().folder(*found), base + QStringLiteral(" 2"));
    EXPECT_EQ(QDir(project.publishFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

// A name of 300 letters is longer than the 255 bytes a folder name may have. It has to be cut far
// enough to leave room for the " 2" as well, not just to the limit.
TEST(PostStore, ANumberedFolderOfALongNameStillFits) {
    PostProject project;
    PublishPost first = makePost(std::string(300, 'x'));
    PublishPost second = first;
    // Without an id of its own the second would be the same post and would be given the first
    // one's folder.
    second.id = UUID::random();
    project.model.posts().writePost(first);
    project.model.posts().writePost(second);
    drainTasks();
    const QString folder = QFileInfo(project.model.posts().folder(second)).fileName();
    EXPECT_LE(folder.toUtf8().size(), 255);
    EXPECT_TRUE(folder.endsWith(QStringLiteral("x 2")));
    EXPECT_TRUE(QFileInfo::exists(project.model.posts().folder(second) + QStringLiteral("/post.json")));
}

// A post file that holds nothing shows no post, yet its folder counts as taken. Otherwise a new
// post of that name would write over a file the rider may still want.
TEST(PostStore, AnEmptyPostFileStillTakesItsFolderName) {
    PostProject project;
    const PublishPost post = makePost("Ride");
    const QString taken = project.publishFolder() + '/' + QString::fromStdString(post.folderName());
    writeAll(taken + QStringLiteral("/post.json"), {});
    project.load();
    EXPECT_TRUE(project.model.posts().list().empty());
    EXPECT_EQ(project.model.posts().folder(post), taken + QStringLiteral(" 2"));
}

TEST(PostStore, UnreadablePostFilesAreSaidOnceByNameAndLeftAsTheyAre) {
    PostProject project;
    const QString publish = project.publishFolder();
    const PublishPost post = makePost("Ride");
    const QString broken = publish + '/' + QString::fromStdString(post.folderName());
    writeAll(broken + QStringLiteral("/post.json"), "{\"platform\": ");
    // A folder without a post.json is simply no post and goes unmentioned, unlike the broken file
    // beside it.
    QDir().mkpath(publish + QStringLiteral("/no post here"));
    store(publish + QStringLiteral("/a"), makePost("Fine"));
    // Cleared so that the message checked afterwards can come only from this load.
    project.model.setErrorMessage(std::nullopt);
    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("“%1/post.json” couldn't be read; that post isn't shown and its file was left as "
                       "it is.")
            .arg(QString::fromStdString(post.folderName())));
    // A new post of that name gets a folder of its own; the file stays as it was.
    EXPECT_EQ(project.model.posts().folder(post), broken + QStringLiteral(" 2"));
    EXPECT_EQ(readAll(broken + QStringLiteral("/post.json")), "{\"platform\": ");

    // Loaded again: not said again; a second unreadable file is, with the count.
    project.model.setErrorMessage(std::nullopt);
    project.load();
    EXPECT_EQ(project.model.errorMessage(), std::nullopt);
    // Three files are unreadable by now, but the first was told before, so the message names b and
    // counts one other. Empty text counts as unreadable, and so does valid JSON that is not an
    // object.
    writeAll(publish + QStringLiteral("/b/post.json"), "");
    writeAll(publish + QStringLiteral("/c/post.json"), "[]");
    project.load();
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("“b/post.json” and 1 other post's file couldn't be read; those posts aren't shown "
                       "and their files were left as they are."));
}

TEST(PostStore, APostWhoseTextIsCutOnReadingIsKeptWholeBesideItAndSaidOnce) {
    PostProject project;
    const QString folder = project.publishFolder() + QStringLiteral("/Long");
    std::string notes; // one character more than the field takes, beyond the basic plane
    // Runs one step past the limit, giving longestText + 1 characters of four bytes each. The
    // limit counts characters, not bytes, so the cut below takes off exactly one character: the
    // last 4 bytes.
    for (std::size_t i = 0; i <= longestText; ++i)
        notes += "\xF0\x9D\x90\x80";
    PublishPost post = makePost("Long");
    post.notes = notes;
    store(folder, post);
    // The bytes as they lie on disk, for comparing with the copy: the copy must match the file,
    // not a new encoding of the post.
    const QByteArray theirs = readAll(folder + QStringLiteral("/post.json"));
    project.model.setErrorMessage(std::nullopt);
    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_EQ(project.model.posts().list()[0].notes, notes.substr(0, notes.size() - 4));
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("A post held text longer than its field takes; it shows shortened, and its whole "
                       "file was kept as “Long/post.json.whole”."));
    EXPECT_EQ(readAll(folder + QStringLiteral("/post.json.whole")), theirs);

    // Read again before it is saved: the same copy, not said again.
    project.model.setErrorMessage(std::nullopt);
    project.load();
    EXPECT_EQ(project.model.errorMessage(), std::nullopt);
    // The second load finds a copy with the same bytes and uses it again; a numbered one here
    // would mean that each reading adds another.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/post.json.whole2")));
}

TEST(PostStore, APostWithAListPastItsMostShowsItsFirstKeptWholeAndSaidOnce) {
    PostProject project;
    drainTasks(); // the project's first reading of its posts, before there is one
    const QString folder = project.publishFolder() + QStringLiteral("/Tagged");
    PublishPost post = makePost("Tagged");
    // Fills the list to exactly its limit. The one entry too many is added in the JSON below,
    // which leaves post.hashtags as the list that should be shown.
    for (std::size_t i = 0; i < mostPostEntries; ++i)
        post.hashtags.push_back("#ride" + std::to_string(i));
    JSON stored = parseJSON(post.encoded());
    stored["hashtags"].push_back("#onemore");
    writeAll(folder + QStringLiteral("/post.json"), QByteArray::fromStdString(stored.dump()));
    const QByteArray theirs = readAll(folder + QStringLiteral("/post.json"));
    project.model.setErrorMessage(std::nullopt);
    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_EQ(project.model.posts().list()[0].hashtags, post.hashtags);
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("A post held more than 1,000 entries in “hashtags”; the first 1,000 are shown, and "
                       "its whole file was kept as “Tagged/post.json.whole”."));
    EXPECT_EQ(readAll(folder + QStringLiteral("/post.json.whole")), theirs);

    project.model.setErrorMessage(std::nullopt);
    project.load();
    EXPECT_EQ(project.model.errorMessage(), std::nullopt);
}

// Stores a post whose notes are one character longer than the field takes, once
// the read the project's opening began is over; its bytes.
QByteArray storeCutPost(const QString& folder) {
    drainTasks();
    PublishPost post = makePost("Long");
    post.notes = std::string(longestText + 1, 'n');
    store(folder, post);
    return readAll(folder + QStringLiteral("/post.json"));
}

// Hidden and system files are included, so a partial copy under a temporary name would show up
// too. Sorted by name, which lets tests compare the whole list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(PostStore, AWholeCopyThatCannotBeWrittenLeavesThePostInPlaceUntilThereIsRoom) {
    PostProject project;
    const QString folder = project.publishFolder() + QStringLiteral("/Long");
    const QByteArray theirs = storeCutPost(folder);
    project.model.setErrorMessage(std::nullopt);
    {
        // Half the size of the file is too little for the copy. The limit ends with this block, so
        // the load after it has room again.
        const vexa::test::DiskLimit full(uint64_t(theirs.size() / 2));
        project.load();
    }
    // With no copy the post is held back. Shown shortened, it could be saved and so lose the rest
    // of its text for good.
    EXPECT_TRUE(project.model.posts().list().empty());
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("“Long/post.json” held text longer than its field takes, and there was no room "
                             "to keep a copy; that post isn't shown and its file was left as it is."));
    EXPECT_EQ(readAll(folder + QStringLiteral("/post.json")), theirs);
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("post.json")}) << "nothing partial";

    // Nothing was changed on disk in between: the post left out before is tried again at each load
    // and now shows, with its copy beside it.
    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("A post held text longer than its field takes; it shows shortened, and its whole "
                       "file was kept as “Long/post.json.whole”."));
    EXPECT_EQ(readAll(folder + QStringLiteral("/post.json.whole")), theirs);
}

// When several posts are affected, one message has to carry them all, each with its file and its
// own reason. The first load has no room for either copy, the second has room for both.
TEST(PostStore, TwoCutPostsAreEachNamedWithWhatTheyHeld) {
    PostProject project;
    const QString publish = project.publishFolder();
    const QByteArray longText = storeCutPost(publish + QStringLiteral("/Long"));
    PublishPost tagged = makePost("Tagged");
    tagged.hashtags.assign(mostPostEntries, "#ride");
    JSON stored = parseJSON(tagged.encoded());
    stored["hashtags"].push_back("#onemore");
    const QByteArray hashtags = QByteArray::fromStdString(stored.dump());
    writeAll(publish + QStringLiteral("/Tagged/post.json"), hashtags);
    project.model.setErrorMessage(std::nullopt);
    {
        // Half of the smaller file, so that neither of the two copies fits.
        const vexa::test::DiskLimit full(uint64_t(std::min(longText.size(), hashtags.size()) / 2));
        project.load();
    }
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("“Long/post.json” held text longer than its field takes, and there was no room "
                             "to keep a copy; “Tagged/post.json” held more than 1,000 entries in “hashtags”, "
                             "and there was no room to keep a copy; those posts aren't shown and their files "
                             "were left as they are."));
    project.load();
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("Some posts show shortened, and their whole files were kept: “Long/post.json” "
                             "held text longer than its field takes (kept as “Long/post.json.whole”); "
                             "“Tagged/post.json” held more than 1,000 entries in “hashtags” (kept as "
                             "“Tagged/post.json.whole”)."));
    // The heading goes with the kind of message: the posts are shown, only shortened, so it is not
    // that of an unreadable file.
    EXPECT_EQ(project.model.errorHeading(), ErrorHeading::shortened);
}

TEST(PostStore, ACutPostBesideAnOlderDifferentCopyIsKeptOnceAndSaidOnce) {
    PostProject project;
    const QString folder = project.publishFolder() + QStringLiteral("/Long");
    const QByteArray theirs = storeCutPost(folder);
    // A copy with other bytes already has the plain name. It may be the last trace of an earlier
    // text, so it is not replaced; the new copy takes the next name, "post.json.whole2".
    writeAll(folder + QStringLiteral("/post.json.whole"), "an older copy");
    project.model.setErrorMessage(std::nullopt);
    project.load();
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("A post held text longer than its field takes; it shows shortened, and its whole "
                       "file was kept as “Long/post.json.whole2”."));
    project.model.setErrorMessage(std::nullopt);
    project.load();
    EXPECT_EQ(project.model.errorMessage(), std::nullopt) << "said once";
    // After two loads there are still just three files: the second load compared the post with the
    // numbered copy too and found it equal.
    EXPECT_EQ(filesIn(folder), (QStringList{QStringLiteral("post.json"), QStringLiteral("post.json.whole"),
                                            QStringLiteral("post.json.whole2")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("/post.json.whole2")), theirs);
}

// Both edits change the post in the list and ask for a save. The second request joins the first,
// so one id is pending and one write carries both changes.
TEST(PostStore, TwoEditsInQuickSuccessionAreWrittenOnceWithBoth) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.posts().setList({post});
    project.model.posts().writePost(post);
    drainTasks();
    const QString json = project.model.posts().folder(post) + QStringLiteral("/post.json");

    project.edit(post.id, [](PublishPost& p) { p.notes = "first"; });
    project.model.posts().scheduleSave(post.id);
    project.edit(post.id, [](PublishPost& p) { p.name = "Second"; });
    project.model.posts().scheduleSave(post.id);
    EXPECT_EQ(project.model.posts().pendingSaves(), std::vector{post.id});
    EXPECT_FALSE(readAll(json).contains("first")); // nothing yet: the save waits

    // The pending list empties when the save is handed on, while the file itself is written by a
    // task. Hence the drain before reading it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return project.model.posts().pendingSaves().empty(); }, 5000));
    drainTasks(); // the write behind
    const PublishPost written = readStoredPost(readAll(json).toStdString());
    EXPECT_EQ(written.notes, "first");
    EXPECT_EQ(written.name, "Second");
}

// A pending edit exists only in memory. Loading replaces the list with what the disk holds, so the
// edit would be lost unless it is written first.
TEST(PostStore, AReloadWritesAPendingEditFirst) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.posts().setList({post});
    project.model.posts().writePost(post);
    drainTasks();
    project.edit(post.id, [](PublishPost& p) { p.notes = "typed just now"; });
    project.model.posts().scheduleSave(post.id);
    project.load();
    EXPECT_TRUE(project.model.posts().pendingSaves().empty());
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_EQ(project.model.posts().list()[0].notes, "typed just now");

    // A new project writes it too, before it forgets the posts.
    project.edit(post.id, [](PublishPost& p) { p.notes = "and this"; });
    project.model.posts().scheduleSave(post.id);
    // The path is asked for beforehand, since the model forgets its posts and their folders with
    // the new project. The file is then read without a drain: the write must be finished when
    // newProject() returns.
    const QString json = project.model.posts().folder(post) + QStringLiteral("/post.json");
    project.model.newProject();
    EXPECT_TRUE(project.model.posts().list().empty());
    EXPECT_EQ(readStoredPost(readAll(json).toStdString()).notes, "and this");
}

TEST(PostStore, LoadingSkipsWhatIsNoPostAndMendsWhatItCan) {
    PostProject project;
    const QString publish = project.publishFolder();
    writeAll(publish + QStringLiteral("/loose.txt"), "not a post");
    QDir().mkpath(publish + QStringLiteral("/no post here"));
    writeAll(publish + QStringLiteral("/broken/post.json"), "{\"platform\": ");
    store(publish + QStringLiteral("/.hidden"), makePost("Hidden"));
    writeAll(publish + QStringLiteral("/huge/post.json"), "{}");
    // Stretched to one byte over the most a post file may hold, so its size alone is enough for it
    // to be passed over.
    std::filesystem::resize_file((publish + QStringLiteral("/huge/post.json")).toStdString(),
                                 maxStoredPostBytes + 1);

    PublishPost escaping = makePost("Escaping");
    // The file named here does exist, one level up. The name is dropped because it leads out of
    // the post's folder, not because the video is missing.
    escaping.videoFile = "../elsewhere.mp4";
    store(publish + QStringLiteral("/a"), escaping);
    writeAll(publish + QStringLiteral("/elsewhere.mp4"), "movie");
    PublishPost gone = makePost("Gone video");
    gone.videoFile = "video.mp4";
    // The missing video is taken off the post, but the fingerprint of its last render stays as it
    // was read.
    gone.renderedFrom = "abc";
    store(publish + QStringLiteral("/b"), gone);
    PublishPost rendered = makePost("Rendered");
    rendered.videoFile = "video.mp4";
    store(publish + QStringLiteral("/c"), rendered);
    writeAll(publish + QStringLiteral("/c/video.mp4"), "movie");
    // Copied whole, id included, as happens when a rider duplicates a folder. Two posts under one
    // id would share a folder entry and a selection, so one of them has to get a new id.
    PublishPost copy = rendered;
    copy.name = "Copied folder";
    store(publish + QStringLiteral("/d"), copy);

    project.load();
    const auto& posts = project.model.posts().list();
    // Only a, b, c and d count. The loose file, the folder without a post, the broken and
    // oversized files and the hidden folder are left out.
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(names(posts).size(), 4);
    for (const PublishPost& post : posts) {
        if (post.name == "Escaping") {
            EXPECT_FALSE(post.videoFile);
        }
        if (post.name == "Gone video") {
            EXPECT_FALSE(post.videoFile);
            EXPECT_EQ(post.renderedFrom, "abc");
        }
        if (post.name == "Rendered") {
            EXPECT_EQ(post.videoFile, "video.mp4");
        }
    }
    std::set<UUID> ids;
    for (const PublishPost& post : posts)
        ids.insert(post.id);
    EXPECT_EQ(ids.size(), 4u); // the copied folder's post got an id of its own
    EXPECT_EQ(project.model.posts().postFolders().size(), 4u);
}

TEST(PostStore, PostsSortByCreationThenPlatformAndTheSelectionFollowsTheRule) {
    PostProject project;
    const Date second = Date(std::chrono::duration<double>(1772366400));
    PublishPost instagram = makePost("I", PublishPlatform::instagram);
    PublishPost youtube = makePost("Y", PublishPlatform::youtube);
    PublishPost older = makePost("Older", PublishPlatform::strava);
    // The same moment for both, so the platform decides between them: YouTube comes before
    // Instagram, although the folder names suggest the reverse.
    instagram.created = youtube.created = second;
    older.created = Date(std::chrono::duration<double>(1772366400 - 60));
    store(project.publishFolder() + QStringLiteral("/1 instagram"), instagram);
    store(project.publishFolder() + QStringLiteral("/2 youtube"), youtube);
    store(project.publishFolder() + QStringLiteral("/3 older"), older);

    project.load();
    EXPECT_EQ(names(project.model.posts().list()), (QStringList{"Older", "Y", "I"}));
    // With nothing selected before, the first post of the sorted list is taken. A selection made
    // by the rider survives the next load as long as its post is still there.
    EXPECT_EQ(project.model.posts().selectedPostID(), older.id);
    project.model.posts().setSelectedPostID(instagram.id);
    project.load();
    EXPECT_EQ(project.model.posts().selectedPostID(), instagram.id);

    // A project with no posts leaves nothing to select, and so does having no project file at all,
    // even if an id was set just before loading.
    project.model.setProjectURL(project.root.path() + QStringLiteral("/Other/Other.json"));
    project.load();
    EXPECT_TRUE(project.model.posts().list().empty());
    EXPECT_FALSE(project.model.posts().selectedPostID());
    project.model.setProjectURL(std::nullopt);
    project.model.posts().setSelectedPostID(older.id);
    project.load();
    EXPECT_FALSE(project.model.posts().selectedPostID());
}

TEST(PostStore, DeletingMovesTheFolderToTheTrashAndMovesTheSelection) {
    struct Case {
        int count;
        int selected;
        int deleted;
        std::optional<int> expected; // index in the original list
    };
    // The selection moves only if the selected post is the one deleted: to the post that takes its
    // place, or to the new last one. Deleting index 1 of three selects the old index 2; deleting
    // index 2 selects index 1; deleting the only post selects nothing.
    const std::vector<Case> cases = {
        {3, 1, 1, 2}, // the middle one: the next
        {3, 2, 2, 1}, // the last one: the new last
        {1, 0, 0, std::nullopt},
        {3, 0, 2, 0}, // not the selected one: the selection stays
    };
    for (const Case& c : cases) {
        PostProject project;
        std::vector<PublishPost> posts;
        for (int i = 0; i < c.count; ++i)
            posts.push_back(makePost("Post " + std::to_string(i)));
        project.model.posts().setList(posts);
        for (const PublishPost& post : posts)
            project.model.posts().writePost(post);
        drainTasks();
        project.model.posts().setSelectedPostID(posts[static_cast<size_t>(c.selected)].id);
        const PublishPost& doomed = posts[static_cast<size_t>(c.deleted)];
        // Taken before the deletion, because the model drops the post's folder along with the
        // post.
        const QString folder = project.model.posts().folder(doomed);
        project.model.posts().deletePost(doomed.id);
        EXPECT_EQ(project.trash->moved, QStringList{folder});
        EXPECT_EQ(project.model.posts().list().size(), static_cast<size_t>(c.count - 1));
        EXPECT_FALSE(project.model.posts().postFolders().contains(doomed.id));
        EXPECT_EQ(project.model.posts().selectedPostID(),
                  c.expected ? std::optional(posts[static_cast<size_t>(*c.expected)].id) : std::nullopt);
    }
}

TEST(PostStore, APostTheTrashRefusesStaysListed) {
    PostProject project;
    const PublishPost post = makePost("Kept");
    project.model.posts().setList({post});
    project.model.posts().writePost(post);
    drainTasks();
    // The post may leave the list only after its folder has really moved. Had it gone first, a
    // refusal would leave a folder on disk that the editor no longer shows.
    project.trash->fail = true;
    project.model.posts().deletePost(post.id);
    ASSERT_EQ(project.model.posts().list().size(), 1u);
    EXPECT_TRUE(project.model.posts().postFolders().contains(post.id));
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("Couldn't move the post to the Trash: Permission denied"));
}

TEST(PostStore, AFailedWriteSaysWhy) {
    PostProject project;
    // A plain file stands at the path of the publish folder, so no folder can be made inside it.
    // The check looks at the opening words only, as the rest is the system's own reason.
    writeAll(project.publishFolder(), "a file where the folder should be");
    project.model.posts().writePost(makePost("Ride"));
    drainTasks();
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_TRUE(project.model.errorMessage()->startsWith(QStringLiteral("Couldn't save the post: ")));
}

TEST(PostStore, TheLibraryFileOfAnotherRunIsKeptBeforeTheFirstSave) {
    PostProject project;
    const QString folder = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(folder);
    writeAll(folder + QStringLiteral("/Publish Library.json"), R"({"hashtagSets":[],"links":[]})");
    PublishLibrary library;
    library.hashtagSets = {{"Moto", {"#moto"}}};
    // The library is set and saved without having been loaded. The file already there is thus
    // unknown to this model, and it has to be put aside before the new one takes its name.
    project.model.posts().setPublishLibrary(library);
    project.model.posts().savePublishLibrary();
    drainTasks();
    EXPECT_FALSE(project.model.errorMessage());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Publish Library.json.earlier")));

    // A second model stands in for the next run: it shares nothing with the first but the folder,
    // so what it reads came from the file.
    AppModel other;
    other.settings().setProjectsFolder(folder);
    other.posts().loadPublishLibrary();
    drainTasks();
    EXPECT_EQ(other.posts().publishLibrary(), library);
    EXPECT_TRUE(other.posts().publishLibraryLoaded());
}

} // namespace

namespace {

TEST(PostStore, AnEditIsOnDiskAtOnceWhateverEndsTheProject) {
    using End = std::function<void(std::unique_ptr<AppModel>&)>;
    // Each ending takes the owning pointer by reference, so that one of them can destroy the model
    // itself.
    const std::vector<std::pair<std::string, End>> ends = {
        {"quit", [](std::unique_ptr<AppModel>& model) { model->shutdown(); }},
        {"new project", [](std::unique_ptr<AppModel>& model) { model->newProject(); }},
        {"open", [](std::unique_ptr<AppModel>& model) { model->open(ProjectDocument{}, std::nullopt); }},
        {"the model goes", [](std::unique_ptr<AppModel>& model) { model.reset(); }},
    };
    for (const auto& [name, end] : ends) {
        // Declared before the model and so destroyed after it: the folder is still there when the
        // model writes its last edit on the way out.
        QTemporaryDir root;
        auto model = std::make_unique<AppModel>();
        model->setProjectURL(root.path() + QStringLiteral("/Trip/Trip.json"));
        drainTasks();
        PublishPost post = makePost("Ride");
        model->posts().setList({post});
        model->posts().writePost(post);
        // Worked out while the model still exists, as the last ending leaves none to ask.
        const QString json = model->posts().folder(post) + QStringLiteral("/post.json");
        post.notes = "the last word";
        model->posts().setList({post}); // saved half a second later
        ASSERT_EQ(model->posts().pendingSaves(), std::vector{post.id}) << name;
        end(model);
        // Read before any drain: the edit must already be on disk when the ending returns. The
        // drain afterwards just lets remaining tasks finish while the folder exists.
        EXPECT_TRUE(readAll(json).contains("the last word")) << name;
        drainTasks();
    }
}

TEST(PostStore, WritesCompareWithTheDiskAndLandInOrder) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.posts().setList({post});
    // Twenty writes of the same post are queued without waiting in between. If they overtook one
    // another, an older note could land last; the file has to hold "note 19".
    for (int i = 0; i < 20; ++i) {
        post.notes = "note " + std::to_string(i);
        project.model.posts().writePost(post);
    }
    drainTasks();
    const QString folder = project.model.posts().folder(post);
    EXPECT_EQ(readStoredPost(readAll(folder + QStringLiteral("/post.json")).toStdString()).notes, "note 19");

    // Deleted or changed outside the editor: the same post is written again.
    QFile::remove(folder + QStringLiteral("/post.txt"));
    writeAll(folder + QStringLiteral("/post.json"), R"({"platform":"youtube","name":"Edited elsewhere"})");
    const auto before = fileNodes(folder);
    project.model.posts().writePost(post);
    drainTasks();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/post.txt")));
    EXPECT_EQ(readStoredPost(readAll(folder + QStringLiteral("/post.json")).toStdString()).notes, "note 19");
    const auto after = fileNodes(folder);
    EXPECT_NE(after.first, before.first);
    // Now the disk agrees with the post again, so this write must leave both inodes as they are.
    project.model.posts().writePost(post);
    drainTasks();
    EXPECT_EQ(fileNodes(folder), after);
}

TEST(PostStore, ALibraryWithListsPastTheirMostShowsTheirFirstAndIsKeptWhole) {
    const struct {
        std::size_t setsCut;
        QString lists;
    } cases[] = {
        {1, QStringLiteral("“hashtagSets[0].hashtags”; the first 100 are shown")},
        {2,
         QStringLiteral("“hashtagSets[0].hashtags” and more than 100 entries in “hashtagSets[1].hashtags”; "
                        "the first 100 of each are shown")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setsCut);
        PostProject project;
        const QString folder = project.root.path() + QStringLiteral("/Projects");
        project.model.settings().setProjectsFolder(folder);
        PublishLibrary library;
        // Makes one or two sets, each filled to exactly its limit of 100. The entry too many is
        // added in the JSON afterwards, so this library is also what the model should show.
        library.hashtagSets.assign(c.setsCut, {"Trail", {}});
        for (PublishLibrary::HashtagSet& set : library.hashtagSets)
            for (std::size_t i = 0; i < mostFew; ++i)
                set.hashtags.push_back("#trail" + std::to_string(i));
        JSON stored = parseJSON(library.encoded());
        for (JSON& set : stored["hashtagSets"])
            set["hashtags"].push_back("#onemore");
        const QByteArray theirs = QByteArray::fromStdString(stored.dump());
        writeAll(folder + QStringLiteral("/Publish Library.json"), theirs);
        project.model.posts().loadPublishLibrary();
        drainTasks();
        EXPECT_EQ(project.model.posts().publishLibrary(), library);
        EXPECT_EQ(project.model.errorMessage(),
                  QStringLiteral("Publish Library.json held more than 100 entries in ") + c.lists +
                      QStringLiteral(", and the whole file was kept as Publish Library.json.whole."));
        EXPECT_EQ(project.model.errorHeading(), ErrorHeading::shortened);
        EXPECT_EQ(readAll(folder + QStringLiteral("/Publish Library.json.whole")), theirs);
    }
}

// What this editor does not know is written back whole, however long; a
// record read past some members may have lost a known one: only that is told,
// and the file kept whole.
TEST(PostStore, ALibraryIsToldOnlyOfRecordsReadPast) {
    JSON members = JSON::object(), entries = JSON::array();
    for (std::size_t i = 0; i < 2 * mostLibraryEntries; ++i) {
        members["k" + std::to_string(i)] = i;
        entries.push_back(i);
    }
    // Its shorter keys leave the label past what the parser keeps.
    JSON link = members;
    link["label"] = "Route";
    link["url"] = "https://example.com";
    // As many members as the parser keeps: none read past.
    JSON fullLink = {{"label", "Route"}, {"url", "https://example.com"}};
    // Starts with two members and adds keys until the size is one more than mostLibraryEntries.
    // That is still a record with nothing read past, so the last case expects no message.
    for (std::size_t i = 0; fullLink.size() <= mostLibraryEntries; ++i)
        fullLink["k" + std::to_string(i)] = i;
    // What counts is whether a record the editor knows was read past. The same oversized object is
    // told as a link but not under the unknown key "theirs", and long unknown lists are not told
    // at all.
    const struct {
        const char* name;
        JSON stored;
        const char* said; // empty: nothing told, nothing kept beside
    } cases[] = {
        {"an unknown object", {{"links", JSON::array()}, {"theirs", members}}, ""},
        {"an unknown list", {{"links", JSON::array()}, {"theirs", entries}}, ""},
        {"a link's unknown list", {{"links", {{{"label", "Route"}, {"theirs", entries}}}}}, ""},
        {"a link read past", {{"links", {link}}}, "too many members of 1 object"},
        {"a link as full as kept, an unknown object read past",
         {{"links", {fullLink}}, {"theirs", members}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostProject project;
        const QString folder = project.root.path() + QStringLiteral("/Projects");
        project.model.settings().setProjectsFolder(folder);
        const QByteArray bytes = QByteArray::fromStdString(c.stored.dump());
        writeAll(folder + QStringLiteral("/Publish Library.json"), bytes);
        project.model.posts().loadPublishLibrary();
        drainTasks();
        const QString kept = folder + QStringLiteral("/Publish Library.json.whole");
        // Nothing was lost for the editor, so there must be no message and also no copy beside the
        // file.
        if (*c.said == '\0') {
            EXPECT_EQ(project.model.errorMessage(), std::nullopt);
            EXPECT_FALSE(QFileInfo::exists(kept));
            continue;
        }
        EXPECT_EQ(
            project.model.errorMessage(),
            QStringLiteral("Publish Library.json held %1; the first of each, as many as it may hold, are "
                           "shown, and the whole file was kept as Publish Library.json.whole.")
                .arg(QString::fromUtf8(c.said)));
        EXPECT_EQ(project.model.errorHeading(), ErrorHeading::shortened);
        EXPECT_EQ(readAll(kept), bytes);
    }
}

// Unlike a post without room for its copy, the library is still shown, shortened. To keep the file
// whole it is not saved until a copy can be made.
TEST(PostStore, ACutLibraryThatCannotBeKeptWholeSaysThereWasNoRoom) {
    PostProject project;
    const QString folder = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(folder);
    const QByteArray theirs =
        QByteArray::fromStdString(JSON{{"links", {{{"label", std::string(longestLine + 1, 'w')}}}}}.dump());
    writeAll(folder + QStringLiteral("/Publish Library.json"), theirs);
    {
        const vexa::test::DiskLimit full(uint64_t(theirs.size() / 2));
        project.model.posts().loadPublishLibrary();
        drainTasks();
    }
    EXPECT_EQ(
        project.model.errorMessage(),
        QStringLiteral("Publish Library.json held text longer than its fields take; it shows shortened, "
                       "but there was no room to keep a copy, so it isn't saved until one can be kept."));
    // Just the original is left, with no partial copy from the failed attempt.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("Publish Library.json")});
}

TEST(PostStore, ALibraryCutAndThenRefusedIsOnlySetAside) {
    PostProject project;
    const QString folder = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(folder);
    // Two troubles in one file: a set's name one character too long, which alone would only be
    // cut, and links that are not a list, which makes the whole file unreadable. The second wins,
    // so there is one message and no ".whole" copy.
    const QByteArray theirs = QByteArray::fromStdString(JSON{
        {"hashtagSets", {{{"name", std::string(longestLine + 1, 'w')}, {"hashtags", JSON::array()}}}},
        {"links", "not a list"}}.dump());
    writeAll(folder + QStringLiteral("/Publish Library.json"), theirs);
    project.model.posts().loadPublishLibrary();
    drainTasks();
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("Publish Library.json couldn't be read; it was kept "
                             "as Publish Library.json.unreadable."));
    // The original has moved to the new name, not been copied: it is the only file left.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("Publish Library.json.unreadable")});
    EXPECT_EQ(readAll(folder + QStringLiteral("/Publish Library.json.unreadable")), theirs);
}

TEST(PostStore, AnUnreadableLibraryIsSetAsideAndSaidSoOnce) {
    PostProject project;
    const QString folder = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(folder);
    writeAll(folder + QStringLiteral("/Publish Library.json"), "{ not a library");
    project.model.posts().loadPublishLibrary();
    drainTasks();
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("Publish Library.json couldn't be read; it was kept "
                             "as Publish Library.json.unreadable."));
    EXPECT_EQ(readAll(folder + QStringLiteral("/Publish Library.json.unreadable")), "{ not a library");
    // The model goes on with an empty library instead of half of a broken one.
    EXPECT_EQ(project.model.posts().publishLibrary(), PublishLibrary());

    // A later run finds no library file under the usual name, since it was set aside, and
    // therefore has nothing to report.
    AppModel next;
    next.settings().setProjectsFolder(folder);
    next.posts().loadPublishLibrary();
    drainTasks();
    EXPECT_FALSE(next.errorMessage());
}

} // namespace

namespace {

// A value under a key the editor does not know. It holds nested data, so keeping the key but
// flattening or dropping its content would be noticed.
const JSON riderNote = JSON{{"text", "Kept by the rider"}, {"count", 3}};

// What reading fills in for a post, or leaves out, is shown, not written: the
// file is written at the rider's first change.
TEST(PostStore, APostShownWithWhatItsFileLacksIsNotWrittenUntilChanged) {
    PostProject project;
    const struct {
        const char* folder;
        const char* lacking; // a key its file lacks
        const char* video;   // the video its file names, not there
    } cases[] = {
        {"No id", "id", nullptr}, {"No date", "created", nullptr}, {"Gone video", nullptr, "video.mp4"}};
    std::map<QString, std::string> texts;
    for (const auto& c : cases) {
        PublishPost post("Ride", PublishPlatform::youtube,
                         PublishPost::Source::clip("/rides/GX1.MP4", 0, 30));
        if (c.video) post.videoFile = c.video;
        JSON stored = post.toJSON();
        if (c.lacking) stored.erase(c.lacking);
        const QString json =
            project.publishFolder() + u'/' + QString::fromUtf8(c.folder) + QStringLiteral("/post.json");
        // Laid out differently from the editor's own output, so that even a rewrite with the same
        // meaning would change the bytes.
        texts[json] = vexa::test::otherLayout(stored);
        writeAll(json, QByteArray::fromStdString(texts[json]));
    }
    // Compares the files themselves besides their text, which also catches a rewrite that happens
    // to give the same bytes.
    const auto stamps = [&] {
        std::vector<vexa::test::FileStamp> each;
        for (const auto& [json, text] : texts)
            each.push_back(vexa::test::fileStamp(json.toStdString()));
        return each;
    };
    const auto before = stamps();

    project.load();
    ASSERT_EQ(project.model.posts().list().size(), 3u);
    // Goes through a copy of the list, because refreshing a post's facts may change the model's
    // own list during the loop.
    for (const PublishPost& post : std::vector(project.model.posts().list())) {
        bool refreshed = false;
        project.model.posts().refreshFacts(post.id, [&] { refreshed = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, 20000));
    }
    // Any save wrongly left pending by the load or the refresh would be written here, and the
    // checks below would see it.
    project.model.posts().flush();
    drainTasks();
    for (const auto& [json, text] : texts)
        EXPECT_EQ(readAll(json).toStdString(), text) << json.toStdString();
    EXPECT_TRUE(stamps() == before);

    const std::vector<PublishPost> shown = project.model.posts().list();
    for (const PublishPost& post : shown)
        project.model.posts().change(post.id, [](PublishPost& each) { each.notes = "Edited"; });
    project.model.posts().flush();
    drainTasks();
    for (const auto& [json, text] : texts) {
        const PublishPost saved = readStoredPost(readAll(json).toStdString());
        EXPECT_EQ(saved.notes, "Edited") << json.toStdString();
        // For the file without an id this shows that the one made up on reading is the one
        // written: file and model agree on the post from then on.
        EXPECT_TRUE(project.model.posts().find(saved.id)) << json.toStdString();
        // The post whose video was missing had its name dropped on reading, and the first save
        // makes that permanent.
        EXPECT_FALSE(saved.videoFile) << json.toStdString();
    }
}

TEST(PostStore, APostOrLibraryShownStaysByteForByteAndAnEditKeepsUnknownKeys) {
    PostProject project;
    const PublishPost post("Ride", PublishPlatform::youtube,
                           PublishPost::Source::clip("/rides/GX1.MP4", 0, 30));
    JSON stored = post.toJSON();
    stored["created"] = "2026-03-01T12:00:00+02:00"; // another writer's zone
    // Put both at the top level and deep inside the clip, since each level could lose its unknown
    // keys separately.
    stored["riderNote"] = stored["source"]["clip"]["riderNote"] = riderNote;
    const QString json = project.publishFolder() + QStringLiteral("/2026-03-01 YouTube – Ride/post.json");
    const std::string text = vexa::test::otherLayout(stored);
    writeAll(json, QByteArray::fromStdString(text));
    const QString projects = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(projects);
    const QString libraryFile = projects + QStringLiteral("/Publish Library.json");
    JSON library = JSON::parse(R"({"hashtagSets": [{"name": "Alps", "hashtags": ["#alps"]}], "links": []})");
    library["riderNote"] = library["hashtagSets"][0]["riderNote"] = riderNote;
    const std::string libraryText = vexa::test::otherLayout(library);
    writeAll(libraryFile, QByteArray::fromStdString(libraryText));
    // Covers both files in one value, so a single comparison tells whether the post or the library
    // was touched.
    const auto stamps = [&] {
        return std::pair(vexa::test::fileStamp(json.toStdString()),
                         vexa::test::fileStamp(libraryFile.toStdString()));
    };
    const auto before = stamps();

    // Shown: read, its facts worked out, its library read.
    project.load();
    project.model.posts().loadPublishLibrary();
    drainTasks();
    bool refreshed = false;
    project.model.posts().refreshFacts(post.id, [&] { refreshed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, 20000));
    drainTasks();
    EXPECT_EQ(readAll(json).toStdString(), text);
    EXPECT_EQ(readAll(libraryFile).toStdString(), libraryText);
    EXPECT_TRUE(stamps() == before);

    // Edited: written, the unknown keys kept where they were.
    project.model.posts().change(post.id, [](PublishPost& each) { each.notes = "Edited"; });
    PublishLibrary edited = project.model.posts().publishLibrary();
    edited.hashtagSets[0].hashtags.push_back("#pass");
    project.model.posts().setPublishLibrary(edited);
    project.model.posts().savePublishLibrary();
    // The flush is for the pending post; the library was handed over by its own save call just
    // before. The drain then waits for both writes.
    project.model.posts().flush();
    drainTasks();
    const JSON saved = JSON::parse(readAll(json).toStdString());
    // The edits have to be there as well as the unknown keys: keeping the old file untouched would
    // pass the other checks.
    EXPECT_EQ(saved["notes"], "Edited");
    EXPECT_EQ(saved["riderNote"], riderNote);
    EXPECT_EQ(saved["source"]["clip"]["riderNote"], riderNote);
    const JSON savedLibrary = JSON::parse(readAll(libraryFile).toStdString());
    EXPECT_EQ(savedLibrary["hashtagSets"][0]["hashtags"].size(), 2u);
    EXPECT_EQ(savedLibrary["riderNote"], riderNote);
    EXPECT_EQ(savedLibrary["hashtagSets"][0]["riderNote"], riderNote);
}

// A media copy that moves the project's files while its posts are still
// being read: the posts read follow their rides to the copies, and are
// written so.
TEST(PostStore, PostsReadWhileACopyMovesTheMediaFollowTheirRides) {
    PostProject project;
    PostsModel& posts = project.model.posts();
    PublishPost post = makePost("Ride");
    post.source = PublishPost::Source::clip("/card/DCIM/GX010001.MP4", 1, 5);
    store(project.publishFolder() + QStringLiteral("/Ride"), post);
    const std::string copy = (project.root.path() + QStringLiteral("/Trip/media/GX010001.MP4")).toStdString();
    // The two orders take different ways. After the read, the posts in the list are changed
    // directly; during it there is no list yet, so the move has to be remembered and applied to
    // the posts as they arrive.
    for (const bool readFirst : {true, false}) {
        SCOPED_TRACE(readFirst ? "copied after the read" : "copied while reading");
        posts.loadPosts();
        if (readFirst) drainTasks();
        // Moves the path only. The stamps are empty because this post has no rendered video whose
        // fingerprint would need renewing.
        posts.relocate(posts.relocation({{post.source.path, copy}}), {});
        drainTasks();
        ASSERT_EQ(posts.list().size(), 1u);
        EXPECT_EQ(posts.list().front().source.path, copy);
        // The flush writes the new path, and the load that follows reads it back, which proves
        // that the file was changed and not just the list.
        posts.flush();
        drainTasks();
        project.load();
        ASSERT_EQ(posts.list().size(), 1u);
        EXPECT_EQ(posts.list().front().source.path, copy);
        // Puts the post with its old path back on disk, so the next pass starts from the same
        // state.
        store(project.publishFolder() + QStringLiteral("/Ride"), post);
    }
}

} // namespace
