// Posts are found by id through an index beside their list: replacing a list
// of thousands of posts looks at each post once, not the whole list per post.
#include "app/Core/PostIndex.h"

#include "app/Core/PostsModel.h"
#include "app/support/PostProject.h"

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

std::vector<PublishPost> manyPosts(size_t count) {
    std::vector<PublishPost> posts;
    for (size_t i = 0; i < count; ++i)
        posts.emplace_back("Post " + std::to_string(i), PublishPlatform::instagram,
                           PublishPost::Source::timeline());
    return posts;
}

} // namespace

TEST(PostIndex, ReplacingAndFindingPostsLooksAtEachOnce) {
    PostProject project;
    PostsModel& posts = project.model.posts();
    constexpr size_t count = 2000;
    std::vector<PublishPost> list = manyPosts(count);
    posts.setList(list);
    // Edits the test's own copies. The ids stay the same, so the second setList replaces posts
    // already in the index, and finding "edited" shows that the new ones are returned.
    for (PublishPost& post : list)
        post.notes = "edited";
    // Taken after the first fill, so only the replacing and the finding are counted.
    const uint64_t before = posts.postIndex().visits();
    posts.setList(list);
    for (const PublishPost& post : list)
        ASSERT_EQ(posts.find(post.id)->notes, "edited");
    const uint64_t visits = posts.postIndex().visits() - before;
    // For 2,000 posts the visits must lie between 4,000 and 8,000. Searching the whole list for
    // each post would take around two million.
    EXPECT_GE(visits, 2 * count) << "each post is found through the index";
    EXPECT_LE(visits, 4 * count) << "a post's lookup looks at that post alone";
}

TEST(PostIndex, FindsThePostsOfTheListAsItIsNow) {
    PostProject project;
    PostsModel& posts = project.model.posts();
    std::vector<PublishPost> list = manyPosts(4);
    posts.setList(list);
    const UUID gone = list[1].id;
    // Turns the order 0, 1, 2, 3 into 3, 2, 0: each post that stays has a new position, so an
    // index that kept old positions would return the wrong post.
    std::swap(list[0], list[3]);
    list.erase(list.begin() + 1);
    posts.setList(list);
    for (const PublishPost& post : list)
        EXPECT_EQ(posts.find(post.id)->name, post.name);
    EXPECT_EQ(posts.find(gone), nullptr);
    EXPECT_EQ(posts.find(UUID::random()), nullptr);

    posts.deletePost(list[0].id);
    EXPECT_EQ(posts.find(list[0].id), nullptr);
    // Deleting the first post moves the others down by one, and the last must still be found.
    EXPECT_EQ(posts.find(list[2].id)->name, list[2].name);

    posts.newProject();
    EXPECT_EQ(posts.find(list[2].id), nullptr);
}
