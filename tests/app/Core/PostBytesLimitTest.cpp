// Where the rider adds to a post or the publishing library, the editor stops
// at what its reader takes and says so: the change that would pass it is not
// made, so nothing shown is left unsaved.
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
    std::string line;
    for (std::size_t i = 0; i < longestLine; ++i)
        line += "\U0001F3CD";
    return PublishLink(line, line);
}

TEST(PostBytesLimit, AnEditThatWouldPassWhatAPostHoldsIsNotMadeAndTheRiderIsTold) {
    PostProject project;
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.links.assign(200, longestLink());
    project.model.posts().setList({post});
    PostsModel& posts = project.model.posts();

    posts.change(post.id, [](PublishPost& p) { p.links.resize(210, longestLink()); });
    EXPECT_EQ(project.post(post.id).links.size(), 200u) << "the post stays as its file can hold it";
    EXPECT_TRUE(posts.pendingSaves().empty());
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_EQ(*project.model.errorMessage(),
              QStringLiteral("That change to the post wasn't made: it would be larger than the 16 MB a post "
                             "holds; shorten its links, chapter titles or notes."));
    EXPECT_TRUE(storedPostFits(*posts.shared(post.id)));

    // What stays within it is taken, also a change that shortens the post.
    posts.change(post.id, [](PublishPost& p) { p.notes = "last stop"; });
    posts.change(post.id, [](PublishPost& p) { p.links.pop_back(); });
    EXPECT_EQ(project.post(post.id).notes, "last stop");
    EXPECT_EQ(project.post(post.id).links.size(), 199u);
    EXPECT_EQ(posts.pendingSaves(), std::vector{post.id});
}

TEST(PostBytesLimit, SavingLinksThatWouldPassWhatTheLibraryHoldsIsRefusedAndSaid) {
    PostProject project;
    project.model.settings().setProjectsFolder(project.root.path() + QStringLiteral("/Projects"));
    PostsModel& posts = project.model.posts();
    PublishLibrary library;
    library.links.assign(150, longestLink());
    ASSERT_TRUE(posts.changePublishLibrary(library));

    PublishLibrary larger = library;
    larger.links.resize(250, longestLink());
    EXPECT_FALSE(posts.changePublishLibrary(larger));
    EXPECT_TRUE(posts.publishLibrary() == library);
    ASSERT_TRUE(project.model.errorMessage());
    EXPECT_EQ(
        *project.model.errorMessage(),
        QStringLiteral("Couldn't save the hashtag sets and links: they would be larger than the 16 MB the "
                       "library holds; remove or shorten some of them."));
    drainTasks();
}

} // namespace
