/*
 * Checks that a missing fixture or an unreadable file raises an error naming the path, by
 * comparing the text of the exception.
 */
#include "support/Fixtures.h"

#include "support/FileBytes.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vexa::test {
namespace {

using testing::HasSubstr;

// Only runtime_error is caught; another exception type escapes and fails the test. "no error"
// makes a missing throw show up in the comparison.
std::string errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(Fixtures, AMissingFixtureFailsNamingTheFile) {
    EXPECT_THAT(errorOf([] { fixture("camera/absent.mp4"); }),
                HasSubstr("missing fixture camera/absent.mp4 (looked for "));
    // The folder ahead of tests/data depends on the checkout, so the message is matched in two
    // parts around it.
    EXPECT_THAT(errorOf([] { fixture("camera/absent.mp4"); }), HasSubstr("tests/data/camera/absent.mp4)"));
    EXPECT_EQ(readFile(fixture("fit/Activity.fit")).size(), 771u);
}

TEST(Fixtures, AnUnreadableFileFailsNamingIt) {
    TemporaryFolder folder;
    EXPECT_EQ(errorOf([&] { readFile(folder / "absent.bin"); }),
              "cannot read " + (folder / "absent.bin").string());
    EXPECT_EQ(errorOf([&] { readFile<std::string>(folder / "absent.txt"); }),
              "cannot read " + (folder / "absent.txt").string());
}

} // namespace
} // namespace vexa::test
