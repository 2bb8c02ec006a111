#include "Publish/StoredPost.h"
#include "app/Core/AppSettings.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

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
    project.model.setPosts({post});
    project.model.writePost(post);
    const QString folder = project.model.folder(post);
    const auto written = fileNodes(folder);
    project.model.writePost(post);
    EXPECT_EQ(fileNodes(folder), written);

    post.notes = "Changed";
    project.model.writePost(post);
    const auto changed = fileNodes(folder);
    EXPECT_NE(changed.first, written.first);
    EXPECT_TRUE(readAll(folder + QStringLiteral("/post.json")).contains("Changed"));

    // Gone from the disk: written again, as it is.
    QDir(folder).removeRecursively();
    project.model.writePost(post);
    EXPECT_TRUE(readAll(folder + QStringLiteral("/post.json")).contains("Changed"));
}

TEST(PostStore, PostsOfOneNameGetNumberedFoldersThatKeepTheirNames) {
    PostProject project;
    std::vector<PublishPost> posts;
    for (int i = 0; i < 3; ++i) {
        PublishPost post = makePost("Col: du/Lac");
        post.created = Date(std::chrono::duration<double>(1772366400)); // 2026-03-01 12:00 UTC
        posts.push_back(post);
    }
    project.model.setPosts(posts);
    for (const PublishPost& post : posts)
        project.model.writePost(post);
    const QString base = project.publishFolder() + '/' + QString::fromStdString(posts[0].folderName());
    EXPECT_TRUE(base.endsWith(QStringLiteral("Col- du-Lac")));
    EXPECT_EQ(project.model.folder(posts[0]), base);
    EXPECT_EQ(project.model.folder(posts[1]), base + QStringLiteral(" 2"));
    EXPECT_EQ(project.model.folder(posts[2]), base + QStringLiteral(" 3"));
    for (const QString& folder : {base, base + QStringLiteral(" 2"), base + QStringLiteral(" 3")}) {
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/post.json")));
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/post.txt")));
    }

    // A renamed post keeps writing where it was first written, also after a reload.
    PublishPost renamed = posts[1];
    renamed.name = "Somewhere else";
    project.model.writePost(renamed);
    project.model.loadPosts();
    ASSERT_EQ(project.model.posts().size(), 3u);
    const auto found = std::find_if(project.model.posts().begin(), project.model.posts().end(),
                                    [&](const PublishPost& p) { return p.id == renamed.id; });
    ASSERT_NE(found, project.model.posts().end());
    EXPECT_EQ(found->name, "Somewhere else");
    EXPECT_EQ(project.model.folder(*found), base + QStringLiteral(" 2"));
    EXPECT_EQ(QDir(project.publishFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 3);
}

TEST(PostStore, ANumberedFolderOfALongNameStillFits) {
    PostProject project;
    PublishPost first = makePost(std::string(300, 'x'));
    PublishPost second = first;
    second.id = UUID::random();
    project.model.writePost(first);
    project.model.writePost(second);
    const QString folder = QFileInfo(project.model.folder(second)).fileName();
    EXPECT_LE(folder.toUtf8().size(), 255);
    EXPECT_TRUE(folder.endsWith(QStringLiteral("x 2")));
    EXPECT_TRUE(QFileInfo::exists(project.model.folder(second) + QStringLiteral("/post.json")));
}

TEST(PostStore, AnEmptyPostFileStillTakesItsFolderName) {
    PostProject project;
    const PublishPost post = makePost("Ride");
    const QString taken = project.publishFolder() + '/' + QString::fromStdString(post.folderName());
    writeAll(taken + QStringLiteral("/post.json"), {});
    project.model.loadPosts();
    EXPECT_TRUE(project.model.posts().empty());
    EXPECT_EQ(project.model.folder(post), taken + QStringLiteral(" 2"));
}

TEST(PostStore, TwoEditsInQuickSuccessionAreWrittenOnceWithBoth) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.setPosts({post});
    project.model.writePost(post);
    const QString json = project.model.folder(post) + QStringLiteral("/post.json");

    project.edit(post.id, [](PublishPost& p) { p.notes = "first"; });
    project.model.scheduleSave(post.id);
    project.edit(post.id, [](PublishPost& p) { p.name = "Second"; });
    project.model.scheduleSave(post.id);
    EXPECT_EQ(project.model.publishing().pendingSaves(), std::vector{post.id});
    EXPECT_FALSE(readAll(json).contains("first")); // nothing yet: the save waits

    ASSERT_TRUE(QTest::qWaitFor([&] { return project.model.publishing().pendingSaves().empty(); }, 5000));
    const PublishPost written = readStoredPost(readAll(json).toStdString());
    EXPECT_EQ(written.notes, "first");
    EXPECT_EQ(written.name, "Second");
}

TEST(PostStore, AReloadWritesAPendingEditFirst) {
    PostProject project;
    PublishPost post = makePost("Ride");
    project.model.setPosts({post});
    project.model.writePost(post);
    project.edit(post.id, [](PublishPost& p) { p.notes = "typed just now"; });
    project.model.scheduleSave(post.id);
    project.model.loadPosts();
    EXPECT_TRUE(project.model.publishing().pendingSaves().empty());
    ASSERT_EQ(project.model.posts().size(), 1u);
    EXPECT_EQ(project.model.posts()[0].notes, "typed just now");

    // A new project writes it too, before it forgets the posts.
    project.edit(post.id, [](PublishPost& p) { p.notes = "and this"; });
    project.model.scheduleSave(post.id);
    const QString json = project.model.folder(post) + QStringLiteral("/post.json");
    project.model.newProject();
    EXPECT_TRUE(project.model.posts().empty());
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
    std::filesystem::resize_file((publish + QStringLiteral("/huge/post.json")).toStdString(),
                                 maxStoredPostBytes + 1);

    PublishPost escaping = makePost("Escaping");
    escaping.videoFile = "../elsewhere.mp4";
    store(publish + QStringLiteral("/a"), escaping);
    writeAll(publish + QStringLiteral("/elsewhere.mp4"), "movie");
    PublishPost gone = makePost("Gone video");
    gone.videoFile = "video.mp4";
    gone.renderedFrom = "abc";
    store(publish + QStringLiteral("/b"), gone);
    PublishPost rendered = makePost("Rendered");
    rendered.videoFile = "video.mp4";
    store(publish + QStringLiteral("/c"), rendered);
    writeAll(publish + QStringLiteral("/c/video.mp4"), "movie");
    PublishPost copy = rendered;
    copy.name = "Copied folder";
    store(publish + QStringLiteral("/d"), copy);

    project.model.loadPosts();
    const auto& posts = project.model.posts();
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
    EXPECT_EQ(project.model.postFolders().size(), 4u);
}

TEST(PostStore, PostsSortByCreationThenPlatformAndTheSelectionFollowsTheRule) {
    PostProject project;
    const Date second = Date(std::chrono::duration<double>(1772366400));
    PublishPost instagram = makePost("I", PublishPlatform::instagram);
    PublishPost youtube = makePost("Y", PublishPlatform::youtube);
    PublishPost older = makePost("Older", PublishPlatform::strava);
    instagram.created = youtube.created = second;
    older.created = Date(std::chrono::duration<double>(1772366400 - 60));
    store(project.publishFolder() + QStringLiteral("/1 instagram"), instagram);
    store(project.publishFolder() + QStringLiteral("/2 youtube"), youtube);
    store(project.publishFolder() + QStringLiteral("/3 older"), older);

    project.model.loadPosts();
    EXPECT_EQ(names(project.model.posts()), (QStringList{"Older", "Y", "I"}));
    EXPECT_EQ(project.model.selectedPostID(), older.id);
    project.model.setSelectedPostID(instagram.id);
    project.model.loadPosts();
    EXPECT_EQ(project.model.selectedPostID(), instagram.id);

    project.model.setProjectURL(project.root.path() + QStringLiteral("/Other/Other.json"));
    project.model.loadPosts();
    EXPECT_TRUE(project.model.posts().empty());
    EXPECT_FALSE(project.model.selectedPostID());
    project.model.setProjectURL(std::nullopt);
    project.model.setSelectedPostID(older.id);
    project.model.loadPosts();
    EXPECT_FALSE(project.model.selectedPostID());
}

TEST(PostStore, DeletingMovesTheFolderToTheTrashAndMovesTheSelection) {
    struct Case {
        int count;
        int selected;
        int deleted;
        std::optional<int> expected; // index in the original list
    };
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
        project.model.setPosts(posts);
        for (const PublishPost& post : posts)
            project.model.writePost(post);
        project.model.setSelectedPostID(posts[static_cast<size_t>(c.selected)].id);
        const PublishPost& doomed = posts[static_cast<size_t>(c.deleted)];
        const QString folder = project.model.folder(doomed);
        project.model.deletePost(doomed.id);
        EXPECT_EQ(project.trash->moved, QStringList{folder});
        EXPECT_EQ(project.model.posts().size(), static_cast<size_t>(c.count - 1));
        EXPECT_FALSE(project.model.postFolders().contains(doomed.id));
        EXPECT_EQ(project.model.selectedPostID(),
                  c.expected ? std::optional(posts[static_cast<size_t>(*c.expected)].id) : std::nullopt);
    }
}

TEST(PostStore, APostTheTrashRefusesStaysListed) {
    PostProject project;
    const PublishPost post = makePost("Kept");
    project.model.setPosts({post});
    project.model.writePost(post);
    project.trash->fail = true;
    project.model.deletePost(post.id);
    ASSERT_EQ(project.model.posts().size(), 1u);
    EXPECT_TRUE(project.model.postFolders().contains(post.id));
    EXPECT_EQ(project.model.errorMessage(),
              QStringLiteral("Couldn't move the post to the Trash: Permission denied"));
}

TEST(PostStore, AFailedWriteSaysWhy) {
    PostProject project;
    writeAll(project.publishFolder(), "a file where the folder should be");
    project.model.writePost(makePost("Ride"));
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
    project.model.setPublishLibrary(library);
    project.model.savePublishLibrary();
    EXPECT_FALSE(project.model.errorMessage());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Publish Library (earlier).json")));

    AppModel other;
    other.settings().setProjectsFolder(folder);
    other.loadPublishLibrary();
    EXPECT_EQ(other.publishLibrary(), library);
    EXPECT_TRUE(other.publishLibraryLoaded());
}

} // namespace
