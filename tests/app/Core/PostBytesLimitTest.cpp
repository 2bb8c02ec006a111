// Where the rider adds to a post or the publishing library, the editor stops
// at what its reader takes and says so: the change that would pass it is not
// made, so nothing shown is left unsaved.
#include "Core/CountCap.h"
#include "Core/JSONCoding.h"
#include "Core/TextCap.h"
#include "Publish/StoredPost.h"
#include "app/Core/AppSettings.h"
#include "app/support/PostProject.h"
#include "app/support/TaskDrain.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// A link whose label and address are each a longest line of four-byte characters: 80 kB.
PublishLink longestLink() {
    // Label and address are the same line: 10,000 characters of 4 bytes make 40 kB, and the two
    // together 80 kB. Counting characters and not bytes lets a handful of links reach the byte
    // limit while each line is still one a post may hold.
    std::string line;
    for (std::size_t i = 0; i < longestLine; ++i)
        line += "\U0001F3CD";
    return PublishLink(line, line);
}

TEST(PostBytesLimit, AnEditThatWouldPassWhatAPostHoldsIsNotMadeAndTheRiderIsTold) {
    PostProject project;
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    // 200 links of 80 kB are 16.0 MB of text, just within the limit. The list is set directly and
    // not through change(), so the post starts out nearly full with nothing waiting to be saved.
    post.links.assign(200, longestLink());
    project.model.posts().setList({post});
    PostsModel& posts = project.model.posts();

    // Ten more links make 210 × 80 kB = 16.8 MB, past the limit. The edit is refused as a whole:
    // the post keeps its 200 links and not as many of the ten as would still fit.
    posts.change(post.id, [](PublishPost& p) { p.links.resize(210, longestLink()); });
    EXPECT_EQ(project.post(post.id).links.size(), 200u) << "the post stays as its file can hold it";
    // A refused edit must not queue a save either, or the unchanged post would be written for
    // nothing.
    EXPECT_TRUE(posts.pendingSaves().empty());
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_EQ(*project.model.errorMessage(),
              QStringLiteral("That change to the post wasn't made: it would be larger than the 16 MB a post "
                             "holds; shorten its links, chapter titles or notes."));
    EXPECT_TRUE(storedPostFits(*posts.shared(post.id), 0));

    // What stays within it is taken, also a change that shortens the post.
    posts.change(post.id, [](PublishPost& p) { p.notes = "last stop"; });
    // This goes from 200 links to 199. A post close to its limit has to accept edits that shrink
    // it, or the rider could not make room.
    posts.change(post.id, [](PublishPost& p) { p.links.pop_back(); });
    EXPECT_EQ(project.post(post.id).notes, "last stop");
    EXPECT_EQ(project.post(post.id).links.size(), 199u);
    // Two accepted edits of one post leave its id here once, so they share one save.
    EXPECT_EQ(posts.pendingSaves(), std::vector{post.id});
}

TEST(PostBytesLimit, AChangePastAListsMostKeepsItsFirstEntriesAndSaysWhatItLeftOut) {
    PostProject project;
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    project.model.posts().setList({post});
    PostsModel& posts = project.model.posts();
    // Builds prefix0, prefix1 and so on. The numbers show which entries were kept and in what
    // order, which equal entries could not.
    const auto numbered = [](std::size_t count, const std::string& prefix) {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < count; ++i)
            all.push_back(prefix + std::to_string(i));
        return all;
    };
    // One link more than a post takes: with a most of 1,000 the addresses end in 0 to 1000, and
    // the one ending in 1000 has to go.
    std::vector<PublishLink> links;
    for (const std::string& url : numbered(mostPostEntries + 1, "https://example.com/"))
        links.emplace_back("Strava", url);

    const PostEntriesLeftOut left = posts.change(post.id, [&](PublishPost& p) {
        // The three lists go over by 1, 2 and 3, so a count reported for the wrong list would
        // show.
        p.links = links;
        p.hashtags = numbered(mostPostEntries + 2, "#h");
        p.tags = numbered(mostPostEntries + 3, "t");
    });
    // The counts stand in the order hashtags, tags, links, which is also the order of the
    // sentences in the text below.
    EXPECT_EQ(left, (PostEntriesLeftOut{2, 3, 1}));
    const PublishPost& kept = project.post(post.id);
    ASSERT_EQ(kept.links.size(), mostPostEntries);
    EXPECT_EQ(kept.links.back().url, links[mostPostEntries - 1].url) << "the first ones are kept";
    EXPECT_EQ(kept.hashtags, numbered(mostPostEntries, "#h"));
    EXPECT_EQ(kept.tags, numbered(mostPostEntries, "t"));
    EXPECT_EQ(leftOutText(left),
              QStringLiteral("A post holds at most 1,000 hashtags; 2 weren't added. A post "
                             "holds at most 1,000 tags; 3 weren't added. A post holds at "
                             "most 1,000 links; 1 wasn't added."));

    // A full list takes no more, and the change says so; others still go through.
    const PostEntriesLeftOut more = posts.change(post.id, [](PublishPost& p) {
        // Makes 1,001 links, of which the new one is dropped. The note set in the same change is
        // kept: too many entries cut a list short, while too many bytes refuse the whole change.
        p.links.emplace_back("One more", "https://example.com/more");
        p.notes = "full";
    });
    EXPECT_EQ(more, (PostEntriesLeftOut{0, 0, 1}));
    EXPECT_EQ(project.post(post.id).links.size(), mostPostEntries);
    EXPECT_EQ(project.post(post.id).notes, "full");
    // Going from 1,000 links to 999 leaves nothing out, so any() is false.
    EXPECT_FALSE(posts.change(post.id, [](PublishPost& p) { p.links.pop_back(); }).any());
    EXPECT_EQ(project.post(post.id).links.size(), mostPostEntries - 1);
    drainTasks();
}

TEST(PostBytesLimit, SavingLinksThatWouldPassWhatTheLibraryHoldsIsRefusedAndSaid) {
    PostProject project;
    // The library is stored in the projects folder, so that has to be set before the library is
    // changed.
    project.model.settings().setProjectsFolder(project.root.path() + QStringLiteral("/Projects"));
    PostsModel& posts = project.model.posts();
    PublishLibrary library;
    // 150 × 80 kB is 12 MB and is accepted; the 250 links tried next are 20 MB.
    library.links.assign(150, longestLink());
    ASSERT_TRUE(posts.changePublishLibrary(library));

    PublishLibrary larger = library;
    larger.links.resize(250, longestLink());
    EXPECT_FALSE(posts.changePublishLibrary(larger));
    // After the refusal the model still holds the library last accepted, in step with what can be
    // saved.
    EXPECT_TRUE(posts.publishLibrary() == library);
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_EQ(
        *project.model.errorMessage(),
        QStringLiteral("Couldn't save the hashtag sets and links: they would be larger than the 16 MB the "
                       "library holds; remove or shorten some of them."));
    drainTasks();
}

// What the editor does not know in a file is written back with every edit,
// so the checks count it: 15 MB of it and 2.4 MB of links pass the 16 MB a
// post or the library holds.
TEST(PostBytesLimit, TheChecksCountWhatTheFileHoldsThatTheEditorDoesNotKnow) {
    PostProject project;
    const QString projects = project.root.path() + QStringLiteral("/Projects");
    project.model.settings().setProjectsFolder(projects);
    // 15 MB in strings no longer than a stored string may be.
    const JSON unknown(std::vector<std::string>(15, std::string(1'000'000, 'x')));
    const PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    // The extra key goes into the JSON and not into the post object, which has no field for it.
    // That is how it comes to be something the editor does not know.
    JSON stored = post.toJSON();
    stored["riderNote"] = unknown;
    writeAll(project.publishFolder() + QStringLiteral("/2026-03-01 YouTube – Ride/post.json"),
             QByteArray::fromStdString(stored.dump()));
    JSON library = PublishLibrary().toJSON();
    library["riderNote"] = unknown;
    writeAll(projects + QStringLiteral("/Publish Library.json"), QByteArray::fromStdString(library.dump()));
    project.load();
    PostsModel& posts = project.model.posts();
    // The library is read by a call of its own, after the project. Draining the tasks before the
    // first edit keeps unfinished work from mixing with the checks.
    posts.loadPublishLibrary();
    drainTasks();
    const std::vector<PublishLink> links(30, longestLink());

    posts.change(post.id, [&](PublishPost& p) { p.links = links; });
    EXPECT_TRUE(project.post(post.id).links.empty());
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_TRUE(
        project.model.errorMessage()->startsWith(QStringLiteral("That change to the post wasn't made")));
    // A few bytes on top of 15 MB still fit, so the unknown content alone does not lock the post.
    posts.change(post.id, [](PublishPost& p) { p.notes = "last stop"; });
    EXPECT_EQ(project.post(post.id).notes, "last stop") << "what stays within it is taken";

    // Built fresh, without the unknown key. Its refusal shows that the model adds what it read
    // from the library file to the size of the library it is handed.
    PublishLibrary larger;
    larger.links = links;
    EXPECT_FALSE(posts.changePublishLibrary(larger));
    EXPECT_TRUE(posts.publishLibrary().links.empty());
    EXPECT_TRUE(
        project.model.errorMessage()->startsWith(QStringLiteral("Couldn't save the hashtag sets and links")));
    // Leaves the first link alone: 15 MB and 80 kB together stay under 16 MB, so the same library
    // is now accepted.
    larger.links.erase(larger.links.begin() + 1, larger.links.end());
    EXPECT_TRUE(posts.changePublishLibrary(larger));
    posts.flush();
    drainTasks();
}

} // namespace
