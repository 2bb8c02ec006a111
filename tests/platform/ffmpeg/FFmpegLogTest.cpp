/*
 * Checks that FFmpeg's log messages are collected instead of reaching stderr, and that errors
 * thrown on opening a file carry them. routeLog() comes first, then takeLoggedProblems() empties
 * the list, so messages from earlier tests cannot mix in. Messages arrive both through FFmpeg's
 * own av_log and through logLine, and a message counts as one entry once its newline has come.
 */
#include "platform/ffmpeg/FFmpegLog.h"

#include "platform/ffmpeg/Input.h"
#include "platform/ffmpeg/MediaError.h"
#include "support/Fixtures.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace vexa::ffmpeg {
namespace {

// What the process writes to stderr while `work` runs.
template <typename Work> std::string stderrOf(const std::filesystem::path& file, Work work) {
    // Text still buffered belongs to the real stderr, so it goes out before the descriptor is
    // swapped.
    std::fflush(stderr);
    // A second descriptor for the real stderr, the only way back to it once dup2 has replaced the
    // first.
    const int saved = dup(STDERR_FILENO);
    const int into = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, STDERR_FILENO);
    work();
    // Flushed before the descriptor is put back, or late output would miss the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(into);
    std::ifstream stream(file);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

TEST(FFmpegLog, KeepsWarningsAndErrorsPerThreadAndPrintsNothing) {
    routeLog();
    (void)takeLoggedProblems();
    test::TemporaryFolder folder;
    const std::string printed = stderrOf(folder / "stderr.txt", [] {
        av_log(nullptr, AV_LOG_INFO, "frame=  12 fps=30\n");
        // One line delivered in two calls, as FFmpeg does with partial lines; the pieces are
        // joined until the newline.
        av_log(nullptr, AV_LOG_WARNING, "first half ");
        av_log(nullptr, AV_LOG_WARNING, "and the rest\n");
        logLine(nullptr, AV_LOG_DEBUG, "ignored %d\n", 1);
        // With the joined warning this makes seven problems. Four are kept, so the warning, error
        // 0 and error 1 drop out.
        for (int i = 0; i < 6; ++i)
            logLine(nullptr, AV_LOG_ERROR, "error %d\n", i);
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(takeLoggedProblems(), (std::vector<std::string>{"error 2", "error 3", "error 4", "error 5"}))
        << "the last few, oldest first";
    // The same two halves again, now with nothing after them to push the joined line out.
    av_log(nullptr, AV_LOG_WARNING, "first half ");
    av_log(nullptr, AV_LOG_WARNING, "and the rest\n");
    EXPECT_EQ(takeLoggedProblems(), (std::vector<std::string>{"first half and the rest"}));
    EXPECT_TRUE(takeLoggedProblems().empty()) << "taken";
}

// Warnings expected around a call are dropped while errors are kept, also
// when quiet spans nest, and warnings are kept again once the spans end.
TEST(FFmpegLog, QuietWarningsKeepErrors) {
    routeLog();
    (void)takeLoggedProblems();
    {
        const QuietWarnings outer;
        {
            const QuietWarnings inner;
            logLine(nullptr, AV_LOG_WARNING, "inner warning\n");
        }
        // The inner span has ended but the outer one has not, so this must still be dropped. A
        // plain on/off flag cleared by the inner span would let it through.
        logLine(nullptr, AV_LOG_WARNING, "outer warning\n");
        logLine(nullptr, AV_LOG_ERROR, "error\n");
    }
    logLine(nullptr, AV_LOG_WARNING, "warning after\n");
    EXPECT_EQ(takeLoggedProblems(), (std::vector<std::string>{"error", "warning after"}));
}

// A movie whose index is missing: the error names the cause in its own words
// and carries what the demuxer logged.
TEST(FFmpegLog, ErrorsCarryWhatFFmpegLogged) {
    test::TemporaryFolder folder;
    const auto file = folder / "no-index.mp4";
    // A 20-byte ftyp box followed by a 16-byte mdat box: enough to be recognised as MP4, but with
    // no moov box, which holds the index.
    const unsigned char bytes[] = {0,   0,   0,   20,  'f', 't', 'y', 'p', 'i', 's', 'o', 'm',
                                   0,   0,   2,   0,   'i', 's', 'o', 'm', 0,   0,   0,   16,
                                   'm', 'd', 'a', 't', 1,   2,   3,   4,   5,   6,   7,   8};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    (void)takeLoggedProblems();
    try {
        (void)openInput(file);
        FAIL() << "opened a movie without its index";
    } catch (const MediaError& error) {
        EXPECT_NE(std::string(error.what()).find("Opening failed for"), std::string::npos);
        // Stops the test here when the list is empty, because back() below needs an element.
        ASSERT_FALSE(error.logged().empty());
        EXPECT_NE(error.logged().back().find("moov atom not found"), std::string::npos)
            << error.logged().back();
    }
}

} // namespace
} // namespace vexa::ffmpeg
