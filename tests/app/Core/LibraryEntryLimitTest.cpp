// The publishing library keeps its counts as it keeps its bytes: a change
// past a list's most keeps its first entries, and the model says what it left out.
#include "app/Core/LibraryEntryLimit.h"

#include "Core/CountCap.h"
#include "app/Core/AppSettings.h"
#include "app/support/PostProject.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vexa;
using namespace vexa::app;
using namespace vexa::app::test;

namespace {

// Entries of real length: addresses and hashtags of 200 characters.
std::string numbered(const std::string& prefix, std::size_t i) {
    const std::string number = std::to_string(i);
    return prefix + std::string(200 - prefix.size() - number.size(), '0') + number;
}

std::vector<PublishLink> links(std::size_t count) {
    std::vector<PublishLink> all;
    for (std::size_t i = 0; i < count; ++i)
        all.emplace_back("Trail " + std::to_string(i), numbered("https://ride.test/", i));
    return all;
}

PublishLibrary::HashtagSet hashtagSet(const std::string& name, std::size_t count) {
    PublishLibrary::HashtagSet set{name, {}};
    for (std::size_t i = 0; i < count; ++i)
        set.hashtags.push_back(numbered("#h", i));
    return set;
}

TEST(LibraryEntryLimit, AChangePastAListsMostKeepsItsFirstEntriesAndSaysWhatItLeftOut) {
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    PostProject project;
    project.model.settings().setProjectsFolder(project.root.path() + QStringLiteral("/Projects"));
    PostsModel& posts = project.model.posts();

    PublishLibrary library;
    library.links = links(mostPostEntries + 2);
    for (std::size_t i = 0; i <= mostPostEntries; ++i)
        library.hashtagSets.push_back(hashtagSet("Set " + std::to_string(i), 1));
    library.hashtagSets[5] = hashtagSet("Set 5", mostFew + 3);
    const auto left = posts.changePublishLibrary(library);
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, (LibraryEntriesLeftOut{1, 3, 2}));
    EXPECT_EQ(
        leftOutText(*left),
        QStringLiteral("The Publish Library holds at most 1,000 hashtag sets; 1 wasn't added. A hashtag "
                       "set holds at most 100 hashtags; 3 weren't added. The Publish Library holds at "
                       "most 1,000 links; 2 weren't added."));
    EXPECT_EQ(posts.publishLibrary().links.size(), mostPostEntries);
    EXPECT_EQ(posts.publishLibrary().links.back().url, library.links[mostPostEntries - 1].url);
    EXPECT_EQ(posts.publishLibrary().hashtagSets.size(), mostPostEntries);
    EXPECT_EQ(posts.publishLibrary().hashtagSets[5].hashtags.size(), mostFew);
    EXPECT_EQ(leftOutText(LibraryEntriesLeftOut{}), QString());
}

// A set read from a file holding more than a set the rider saves stays whole
// while other sets change; one the change makes keeps its first hashtags.
TEST(LibraryEntryLimit, ASetTheLibraryHeldStaysWhole) {
    PostProject project;
    project.model.settings().setProjectsFolder(project.root.path() + QStringLiteral("/Projects"));
    PostsModel& posts = project.model.posts();
    PublishLibrary read;
    read.hashtagSets = {hashtagSet("Read", mostFew * 2)};
    posts.setPublishLibrary(read);

    PublishLibrary changed = read;
    changed.hashtagSets.push_back(hashtagSet("New", mostFew + 1));
    const auto left = posts.changePublishLibrary(changed);
    ASSERT_TRUE(left);
    EXPECT_EQ(*left, (LibraryEntriesLeftOut{0, 1, 0}));
    EXPECT_EQ(posts.publishLibrary().hashtagSets[0].hashtags.size(), mostFew * 2);
    EXPECT_EQ(posts.publishLibrary().hashtagSets[1].hashtags.size(), mostFew);
}

} // namespace
