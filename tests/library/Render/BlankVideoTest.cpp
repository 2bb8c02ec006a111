/*
 * Checks the blank filler clip: how it is written to a folder and loaded, what happens when the
 * file or folder is bad, and how it is laid end to end on a track. Each test works in its own
 * temporary folder, so a filler found there comes from that test alone. source makes the file when
 * needed and returns the loaded clip, while insert places pieces of it.
 */
#include "Render/BlankVideo.h"

#include "Core/VexaError.h"
#include "support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using media::MediaTime;

TEST(BlankVideo, WritesTheFillerOnceAndSharesItsLoad) {
    test::TemporaryFolder folder;
    BlankVideo blank(folder.path());
    // Sized before the threads start, because each thread writes through a reference to its own
    // element and growing the vector would break those references.
    std::vector<BlankVideo::Source> loaded(4);
    std::vector<std::thread> callers;
    for (auto& source : loaded)
        callers.emplace_back([&blank, &source] { source = blank.source(); });
    for (auto& caller : callers)
        caller.join();
    for (const auto& source : loaded)
        EXPECT_EQ(source.asset, loaded.front().asset); // one load, shared
    EXPECT_NEAR(loaded.front().duration, 2, 1e-9);
    EXPECT_EQ(loaded.front().track.naturalWidth, 160);
    EXPECT_EQ(loaded.front().track.naturalHeight, 90);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}),
              1); // no temporaries left

    // Another process finds the file and does not write it again.
    const auto written = std::filesystem::last_write_time(blank.path());
    BlankVideo later(folder.path());
    EXPECT_NEAR(later.source().duration, 2, 1e-9);
    EXPECT_EQ(std::filesystem::last_write_time(blank.path()), written);
}

TEST(BlankVideo, ADamagedFillerIsReplaced) {
    test::TemporaryFolder folder;
    // The unnamed stream closes at the end of this statement, so the empty file is in place before
    // the filler is asked for.
    std::ofstream(folder.path() / BlankVideo::fileName).flush(); // zero bytes
    BlankVideo blank(folder.path());
    EXPECT_NEAR(blank.source().duration, 2, 1e-9);
}

TEST(BlankVideo, AFailedLoadIsForgottenAndTriedAgain) {
    test::TemporaryFolder folder;
    const auto place = folder.path() / "cache" / "vexa-editor";
    std::filesystem::create_directory(folder.path() / "cache");
    // A plain file sits where the folder should be, so the folder cannot be made until it is
    // removed.
    std::ofstream(place) << "a file where the folder goes";
    BlankVideo blank(place);
    EXPECT_THROW(blank.source(), VexaError);
    std::filesystem::remove(place);
    // The same object is asked again, so the earlier failure must not have been kept as its
    // result.
    EXPECT_NEAR(blank.source().duration, 2, 1e-9) << "the missing folder is made";
    // The mask drops special mode bits; what is left must be access for the owner and nobody else.
    EXPECT_EQ(std::filesystem::status(place).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(BlankVideo, CoversASpanInPiecesOfAtMostTheFillerLength) {
    test::TemporaryFolder folder;
    BlankVideo blank(folder.path());
    media::Composition composition;
    media::CompositionTrack& track = composition.addTrack(media::MediaType::video);
    blank.insert(5, track, 0);
    // A span this short adds no piece, so the count below stays at three.
    blank.insert(1e-7, track, 5);
    const auto& segments = track.segments();
    ASSERT_EQ(segments.size(), 3u);
    // Rows hold start and duration: 5 s becomes 2 + 2 + 1.
    const MediaTime expected[][2] = {{{0, 1}, {2, 1}}, {{2, 1}, {2, 1}}, {{4, 1}, {1, 1}}};
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_EQ(segments[i].target.start, expected[i][0]);
        EXPECT_EQ(segments[i].target.duration, expected[i][1]);
        ASSERT_TRUE(segments[i].source);
        EXPECT_EQ(segments[i].source->file, blank.path());
        // Pieces restart at the beginning of the filler, since it has no more than 2 s to give.
        EXPECT_EQ(segments[i].source->range.start, MediaTime::zero());
    }
}

} // namespace
} // namespace vexa
