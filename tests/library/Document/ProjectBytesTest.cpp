// A project file is read up to its largest size on saving as on opening, and
// one past it is never written.
#include "Document/ProjectDocument.h"
#include "platform/format/AtomicFile.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace vexa {
namespace {

// Rides of the most chapters, each a path as long as Linux takes of
// characters written as two bytes ("\\"): some 8.2 MB of a project's file a
// ride, quicker to write than the widest characters.
ProjectDocument ridesOfLongestPaths(std::size_t rides) {
    ProjectDocument document;
    ProjectDocument::RideEntry ride;
    ride.paths.assign(mostChapters, "/" + std::string(4095, '\\'));
    document.rides.assign(rides, ride);
    return document;
}

TEST(ProjectBytes, ALargeProjectSavedAgainKeepsWhatItsFileHoldsThatTheEditorDoesNotKnow) {
    test::TemporaryFolder folder;
    const auto file = folder / "Trip.json";
    ProjectDocument document = ridesOfLongestPaths(9);
    JSON stored = document.toJSON();
    stored["riderNote"] = "kept";
    const std::string bytes = encodePretty(stored);
    ASSERT_GT(bytes.size(), 64u << 20);
    test::writeFile(file, bytes);

    document.crossfade = 1;
    document.write(file);
    const std::string saved = format::readWholeFile(file, ProjectDocument::maxBytes);
    EXPECT_NE(saved.find("\"riderNote\": \"kept\""), std::string::npos);
    EXPECT_NE(saved.find("\"crossfade\": 1.0"), std::string::npos);
}

TEST(ProjectBytes, AProjectWhoseIndentingWouldPassWhatItsReaderTakesIsSavedWithout) {
    // A few MB of the rider's list, so deep in the overlay that each entry
    // would be indented by over a hundred spaces: 300 MB pretty-printed.
    JSON deep = JSON::array();
    for (int i = 0; i < 2'400'000; ++i)
        deep.push_back(i % 10);
    for (int depth = 0; depth < 58; ++depth)
        deep = JSON::array({std::move(deep)});
    JSON stored = ProjectDocument().toJSON();
    stored["overlay"]["riderLayers"] = deep;
    ASSERT_GT(encodedPrettySize(stored), ProjectDocument::maxBytes);
    test::TemporaryFolder folder;
    const auto file = folder / "Trip.json";
    test::writeFile(file, encodeCompact(stored));

    ProjectDocument document = ProjectDocument::read(file);
    document.crossfade = 1;
    document.write(file);
    const JSON saved = parseJSON(format::readWholeFile(file, ProjectDocument::maxBytes));
    EXPECT_EQ(saved["crossfade"], 1.0);
    EXPECT_TRUE(saved["overlay"]["riderLayers"] == deep);
}

TEST(ProjectBytes, AProjectLargerThanItsReaderTakesIsNotSavedAndTheFileIsLeft) {
    test::TemporaryFolder folder;
    const auto file = folder / "Trip.json";
    ProjectDocument small;
    small.crossfade = 1;
    small.write(file);
    // The lists at their most take gigabytes; 33 such rides pass it.
    try {
        ridesOfLongestPaths(33).write(file);
        ADD_FAILURE() << "a project its reader refuses was written";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "it would be larger than the 256 MB a project holds; remove some of its "
                                   "rides, photos or activities");
    }
    EXPECT_TRUE(ProjectDocument::read(file) == small) << "the file is left as it was";
}

} // namespace
} // namespace vexa
