// A post or a publishing library as large as its reader takes is written and
// read back whole; one past it is never written, and the rider is given words
// to act on.
#include "Core/TextCap.h"
#include "Publish/PublishLibrary.h"
#include "Publish/StoredPost.h"
#include "platform/format/AtomicFile.h"
#include "support/Fixtures.h"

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

} // namespace
