// A post or a publishing library as large as its reader takes is written and
// read back whole; one past it is never written, and the rider is given words
// to act on.
#include "Core/JSONCoding.h"
#include "Core/TextCap.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"
#include "support/WidestValues.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vexa;

namespace {

// A line as long as its field takes, of four-byte characters.
std::string longestEmojiLine() {
    std::string line;
    for (std::size_t i = 0; i < longestLine; ++i)
        line += "\U0001F3CD";
    return line;
}

// `count` links whose label and address are each a longest line: 80 kB a link.
std::vector<PublishLink> longLinks(std::size_t count) {
    return std::vector<PublishLink>(count, PublishLink(longestEmojiLine(), longestEmojiLine()));
}

// Links below the 16 MB a file takes, and as many as a list takes.
constexpr std::size_t linksThatFit = 200;
constexpr std::size_t linksPastTheBytes = 1'000;

TEST(StoredBytes, APostAsLargeAsItsReaderTakesReadsBackAndALargerOneIsNotSaved) {
    PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    post.links = longLinks(linksThatFit);
    post.notes = std::string(longestText, 'x');
    const std::string bytes = storedPostBytes(post);
    EXPECT_GT(bytes.size(), maxStoredPostBytes * 9 / 10);
    bool cut = false;
    // Links are told apart by an id of the session, not stored: compared as written.
    EXPECT_TRUE(readStoredPost(bytes, &cut).encoded() == bytes) << "read back whole";
    EXPECT_FALSE(cut);

    post.links = longLinks(linksPastTheBytes);
    try {
        storedPostBytes(post);
        ADD_FAILURE() << "a post its reader refuses was written";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(
            error.what(),
            "it would be larger than the 16 MB a post holds; shorten its links, chapter titles or notes");
    }
}

TEST(StoredBytes, ALibraryAsLargeAsItsReaderTakesReadsBackAndALargerOneIsNotSaved) {
    vexa::test::TemporaryFolder folder;
    PublishLibraryFile file(folder / std::string(PublishLibraryFile::fileName));
    PublishLibrary library;
    library.links = longLinks(linksThatFit);
    file.save(library);
    EXPECT_TRUE(file.load().encoded() == library.encoded()) << "read back whole";
    EXPECT_FALSE(file.readError());

    PublishLibrary larger = library;
    larger.links = longLinks(linksPastTheBytes);
    EXPECT_THROW(file.save(larger), std::length_error);
    EXPECT_TRUE(file.load().encoded() == library.encoded()) << "the file is left as it was";
}

TEST(StoredBytes, CountedBytesAreTheWrittenOnes) {
    const JSON values[] = {
        JSON::object(),
        JSON::array(),
        JSON{{"text", "quote \" slash \\ tab \t bell \x07 line\n"}, {"emoji", "\U0001F3CD"}},
        JSON{{"list", {1, -2.5, true, nullptr, JSON::object(), JSON::array()}},
             {"nested", {{"a", {{"b", "c"}}}}}},
    };
    for (const JSON& value : values)
        EXPECT_EQ(encodedPrettySize(value), encodePretty(value).size()) << value.dump();
}

// A post of each shape, its notes grown until its file is `bytes` long.
PublishPost postOfBytes(PublishPost post, std::size_t bytes) {
    post.notes.clear();
    post.notes.resize(bytes - storedPostSize(post), 'x');
    return post;
}

TEST(StoredBytes, APostFitsExactlyUpToTheBytesItsReaderTakes) {
    PublishPost links("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
    links.links = longLinks(linksThatFit);
    PublishPost entries = links;
    entries.links.assign(1'000, PublishLink("", ""));
    entries.hashtags.assign(1'000, "#a");
    for (int i = 1; i <= 2'000; ++i)
        entries.chapterTitles[std::to_string(i)] = "\x01";
    PublishPost escapes = links;
    escapes.links.clear();
    escapes.textTemplate = std::string(longestText, '\x01');
    escapes.titleTemplate = std::string(longestLine, '"');
    for (const PublishPost& shape : {links, entries, escapes}) {
        const PublishPost atMost = postOfBytes(shape, maxStoredPostBytes);
        EXPECT_EQ(storedPostBytes(atMost).size(), maxStoredPostBytes);
        EXPECT_TRUE(storedPostFits(atMost, 0));
        const PublishPost past = postOfBytes(shape, maxStoredPostBytes + 1);
        EXPECT_EQ(past.encoded().size(), maxStoredPostBytes + 1);
        EXPECT_FALSE(storedPostFits(past, 0));
    }
}

// A library of each shape, its last link's label grown until its file is `bytes` long.
PublishLibrary libraryOfBytes(PublishLibrary library, std::size_t bytes) {
    library.links.back().label.clear();
    library.links.back().label.resize(bytes - library.encodedSize(), 'x');
    return library;
}

// Every field present and each text a longest line of six-byte escapes: a
// field the bound left out would take more than all its room put together.
TEST(StoredBytes, TheBoundOfAPostCountsEveryFieldItWrites) {
    const std::string line = vexa::test::widestText(longestLine);
    PublishPost post("Ride", PublishPlatform::youtube,
                     PublishPost::Source::clip(line, vexa::test::widestNumber, vexa::test::widestNumber));
    post.name = post.sport = post.titleTemplate = post.textTemplate = post.notes = line;
    post.presetID = post.timeZone = post.text = post.videoFile = post.renderedFrom = post.postURL = line;
    post.startPlace = post.endPlace = PlaceName{line, line, line, line};
    post.hashtags = post.tags = {line};
    post.links = {PublishLink(line, line)};
    post.chapterTitles = post.settings = {{line, line}};
    post.renderedAt = post.postedAt = post.created;
    EXPECT_GE(storedPostBound(post), storedPostSize(post));
}

TEST(StoredBytes, ALibraryFitsExactlyUpToTheBytesItsReaderTakes) {
    PublishLibrary links;
    links.links = longLinks(linksThatFit);
    PublishLibrary entries;
    entries.hashtagSets.assign(1'000, PublishLibrary::HashtagSet{"", {}});
    entries.links.assign(1'000, PublishLink("", ""));
    PublishLibrary escapes;
    escapes.hashtagSets.assign(1'000,
                               PublishLibrary::HashtagSet{"\x01", std::vector<std::string>(100, "\"")});
    escapes.links.assign(1, PublishLink("", std::string(longestLine, '\x01')));
    for (const PublishLibrary& shape : {links, entries, escapes}) {
        const PublishLibrary atMost = libraryOfBytes(shape, PublishLibraryFile::maxBytes);
        EXPECT_EQ(atMost.encoded().size(), PublishLibraryFile::maxBytes);
        EXPECT_TRUE(atMost.fits(PublishLibraryFile::maxBytes));
        const PublishLibrary past = libraryOfBytes(shape, PublishLibraryFile::maxBytes + 1);
        EXPECT_EQ(past.encoded().size(), PublishLibraryFile::maxBytes + 1);
        EXPECT_FALSE(past.fits(PublishLibraryFile::maxBytes));
    }
}

} // namespace
