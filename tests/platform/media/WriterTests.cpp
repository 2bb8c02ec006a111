/*
 * Writes short movies with Writer, then probes the result and lists the folder around it. Frames
 * and sound are appended in time order, and finish() puts the movie at its destination. Until then
 * the data sits in a working file beside it, so a writer that is destroyed, cancelled or stopped
 * by an error leaves an earlier movie as it was. A destination that is already a working name is
 * written directly.
 */
#include "platform/format/Leftovers.h"
#include "platform/image/Compositing.h"
#include "platform/media/MediaError.h"
#include "platform/media/Writer.h"
#include "support/DiskLimit.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MovieProbe.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

using namespace vexa;
using namespace vexa::media;

namespace {

// The iteration order is unspecified, so the tests compare names only where one entry is expected
// and otherwise just count them.
std::vector<std::filesystem::path> folderContents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    return names;
}

// Here frames counts stereo sample pairs, so the vector holds twice as many floats, left and right
// alike and interleaved. The peak is 0.5.
std::vector<float> tone(int frames, double hz) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
        samples[i * 2] = samples[i * 2 + 1] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * i / Writer::audioSampleRate));
    return samples;
}

} // namespace

// libx265 3.5 keeps a few frame-filter buffers past encoder close; that is
// its own leak, not ours. Weak, so another test file may say the same.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by its fixed name and leaves out leaks whose stack passes
    // through a module matching the pattern.
    return "leak:libx265.so\n";
}

TEST(Writer, WritesH264HighWithBT709TagsAndSound) {
    test::TemporaryFolder folder;
    const auto file = folder / "out.mp4";
    VideoEncoding encoding{.width = 320,
                           .height = 180,
                           .frameDuration = {1001, 30000},
                           .bitrate = 1'000'000,
                           .preset = "veryfast"};
    {
        // The inner scope destroys the writer before the folder is listed and the file probed.
        Writer writer(file, encoding, AudioEncoding{128'000});
        const image::Image red = image::solidImage(320, 180, image::Color{1, 0, 0, 1});
        const auto sound = tone(48000 * 5 / 2, 440); // 2.5 s, appended in uneven pieces
        for (int i = 0; i < 75; ++i) {
            writer.appendVideo(red, MediaTime::fromFrames(i, encoding.frameDuration));
            // Both offsets count floats, and / 2 * 2 rounds them down to even so that no piece
            // splits a left and right pair. One piece ends where the next begins, so nothing is
            // lost or doubled. Here 240000 floats over 75 frames give 3200 a piece, which is 1600
            // pairs.
            const size_t from = sound.size() * i / 75 / 2 * 2, to = sound.size() * (i + 1) / 75 / 2 * 2;
            writer.appendAudio(std::span(sound).subspan(from, to - from));
        }
        writer.finish();
    }
    // After finish() the working file must be gone, leaving only the movie.
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::filesystem::path>{"out.mp4"});

    const auto movie = test::probeMovie(file);
    EXPECT_TRUE(movie.indexAtFront);
    ASSERT_TRUE(movie.video);
    const auto& v = *movie.video;
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.profile, 100); // High
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 180);
    EXPECT_EQ(v.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(v.transfer, AVCOL_TRC_BT709);
    EXPECT_EQ(v.matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(v.range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(v.frameCount, 75);
    // 75 frames of 1001/30000 s last 2.5025 s, slightly longer than the 2.5 s of sound.
    EXPECT_NEAR(v.durationSeconds, 75 * 1001 / 30000.0, 0.002);
    EXPECT_EQ(v.keyFrames, (std::vector<int>{0, 60})); // two seconds at 29.97 fps
    // BT.709 red; BT.601 would give Y 81.
    EXPECT_NEAR(v.firstY, 63, 2);
    // Red has a BT.709 luma weight of 0.2126, so Y is 16 + 219 * 0.2126, about 63. Cb is 128 - 224
    // * 0.2126 / 1.8556, about 102, and Cr reaches its upper limit, 240.
    EXPECT_NEAR(v.firstCb, 102, 2);
    EXPECT_NEAR(v.firstCr, 240, 2);

    ASSERT_TRUE(movie.audio);
    EXPECT_EQ(movie.audio->codec, "aac");
    EXPECT_EQ(movie.audio->sampleRate, 48000);
    EXPECT_EQ(movie.audio->channels, 2);
    // AAC codes blocks of 1024 samples, about 21 ms at 48 kHz, so the length can only be compared
    // with some room.
    EXPECT_NEAR(movie.audio->durationSeconds, 2.5, 0.05);
    // The RMS of a sine is its peak divided by the square root of two, here about 0.354. A lost
    // channel or a wrong gain would show up in it.
    EXPECT_NEAR(movie.audio->rms, 0.5 / std::sqrt(2.0), 0.03);
}

TEST(Writer, WritesHevcWithoutSound) {
    test::TemporaryFolder folder;
    const auto file = folder / "out.mov";
    VideoEncoding encoding{.codec = VideoCodec::hevc,
                           .width = 192,
                           .height = 108,
                           .frameDuration = {1, 25},
                           .bitrate = 500'000,
                           .preset = "ultrafast"};
    Writer writer(file, encoding, std::nullopt);
    EXPECT_FALSE(writer.hasAudio());
    const image::Image grey = image::solidImage(192, 108, image::Color{0.5, 0.5, 0.5, 1});
    for (int i = 0; i < 12; ++i)
        writer.appendVideo(grey, MediaTime::fromFrames(i, encoding.frameDuration));
    writer.appendAudio(tone(480, 100)); // no audio track: ignored
    writer.finish();

    const auto movie = test::probeMovie(file);
    ASSERT_TRUE(movie.video);
    EXPECT_FALSE(movie.audio);
    EXPECT_EQ(movie.video->codec, "hevc");
    // QuickTime plays HEVC tagged hvc1 but not hev1, so the tag matters as well as the codec.
    EXPECT_EQ(movie.video->codecTag, "hvc1");
    EXPECT_EQ(movie.video->frameCount, 12);
    EXPECT_EQ(movie.video->matrix, AVCOL_SPC_BT709);
    EXPECT_EQ(movie.video->primaries, AVCOL_PRI_BT709);
    // Mid grey in limited range is 16 + 219 * 0.5, about 126.
    EXPECT_NEAR(movie.video->firstY, 126, 2);
}

TEST(Writer, AbandonedWriteKeepsTheEarlierFileAndLeavesNothing) {
    test::TemporaryFolder folder;
    const auto file = folder / "movie.mp4";
    std::ofstream(file) << "an earlier good movie";
    const VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
    const image::Image black = image::solidImage(64, 64, image::Color::black());
    {
        Writer writer(file, encoding, AudioEncoding{});
        for (int i = 0; i < 5; ++i)
            writer.appendVideo(black, MediaTime::fromFrames(i, encoding.frameDuration));
        // Two entries: the earlier movie, still in place, and the working file.
        EXPECT_EQ(folderContents(folder.path()).size(), 2u) << "writes beside the destination";
    } // destroyed without finish()
    EXPECT_EQ(test::readFile<std::string>(file), "an earlier good movie");
    EXPECT_EQ(folderContents(folder.path()).size(), 1u);

    // The second way to give up is an explicit cancel(). Calling it twice must do no harm, and a
    // later append is a mistake by the caller, reported as logic_error and not as MediaError.
    Writer writer(file, encoding, std::nullopt);
    writer.appendVideo(black, MediaTime::zero());
    writer.cancel();
    writer.cancel();
    EXPECT_EQ(test::readFile<std::string>(file), "an earlier good movie");
    EXPECT_THROW(writer.appendVideo(black, MediaTime{1, 1}), std::logic_error);

    // The cancelled writer still exists here and must not stand in the way of a new one for the
    // same destination. This one finishes, so the earlier text is replaced by a movie of one
    // frame.
    Writer replacing(file, encoding, std::nullopt);
    replacing.appendVideo(black, MediaTime::zero());
    replacing.finish();
    EXPECT_EQ(test::probeMovie(file).video->frameCount, 1);
}

TEST(Writer, AFullDiskFailsTheMovieNamingItAndKeepsTheEarlierOne) {
    const VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
    // The limits differ so that the disk fills up at different points of the write. Each round
    // gets a new folder, so nothing carries over from the one before.
    for (const uint64_t full : {uint64_t(0), uint64_t(48), uint64_t(4096)}) {
        test::TemporaryFolder folder;
        const auto file = folder / "movie.mp4";
        std::ofstream(file) << "an earlier good movie";
        try {
            // Declared before the writer and so destroyed after it: the writer has to clean up
            // while the disk is still full, and the checks below run with the limit lifted.
            const test::DiskLimit disk(full);
            Writer writer(file, encoding, AudioEncoding{});
            for (int i = 0; i < 30; ++i) {
                image::Image noise(64, 64);
                for (size_t b = 0; b < noise.byteCount(); ++b)
                    noise.data()[b] = uint8_t(b * 7919 + size_t(i) * 104729);
                writer.appendVideo(noise, MediaTime::fromFrames(i, encoding.frameDuration));
            }
            writer.finish();
            ADD_FAILURE() << "a disk full at " << full << " took the movie";
        } catch (const MediaError& error) {
            // The message must hold the full path of the destination, the name the caller knows,
            // whatever file the writer had open at the time.
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
        EXPECT_EQ(test::readFile<std::string>(file), "an earlier good movie") << full;
        EXPECT_EQ(folderContents(folder.path()).size(), 1u) << "no partial movie left at " << full;
    }
}

TEST(Writer, PartialMoviesOfKilledWritesGoWhenTheNextStartsInTheirFolder) {
    test::TemporaryFolder folder;
    // The hidden name carries the movie's name, then .working- and 32 hexadecimal digits.
    const auto leftover = folder / ".vexa-movie.mp4.working-0b6a3f4e9c1d4e2f8a7b5c6d7e8f9a0b";
    std::ofstream(leftover) << "torn";
    std::ofstream(folder / "notes.txt") << "mine";
    // The leftover is made five minutes old, because a file touched just now could belong to a
    // write still going on.
    std::filesystem::last_write_time(leftover,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    // The clearing happens in the constructor, before any frame is appended. The leftover belongs
    // to movie.mp4 and this writer to next.mp4, so it is the folder that counts and not the
    // movie's name.
    Writer writer(folder / "next.mp4", {.width = 64, .height = 64, .preset = "ultrafast"}, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    writer.cancel();
}

// A caller that names its own working file (an export, a post's render) gets
// that one name on the disk while it writes, never a working name of a
// working name that a killed write would leave.
TEST(Writer, AWorkingNameIsWrittenInPlace) {
    test::TemporaryFolder folder;
    const VideoEncoding encoding{.width = 64, .height = 64, .preset = "ultrafast"};
    const image::Image black = image::solidImage(64, 64, image::Color::black());
    const std::filesystem::path working = folder / format::workingName("Ride – YouTube 1080p", ".mp4");
    using Names = std::vector<std::filesystem::path>;
    {
        Writer abandoned(working, encoding, std::nullopt);
        abandoned.appendVideo(black, MediaTime::zero());
        // One entry, and it is the name the caller chose. With an ordinary destination there would
        // be a second name beside it.
        EXPECT_EQ(folderContents(folder.path()), Names{working.filename()});
    }
    // Abandoning the write removes the file even though the caller named it.
    EXPECT_TRUE(folderContents(folder.path()).empty());

    Writer writer(working, encoding, std::nullopt);
    writer.appendVideo(black, MediaTime::zero());
    EXPECT_EQ(folderContents(folder.path()), Names{working.filename()});
    writer.finish();
    // finish() leaves the movie under the working name and does not rename it.
    EXPECT_EQ(folderContents(folder.path()), Names{working.filename()});
    EXPECT_EQ(test::probeMovie(working).video->frameCount, 1);
}

TEST(Writer, RefusesWhatItCannotEncode) {
    test::TemporaryFolder folder;
    const auto file = folder / "out.mp4";
    // The default is H.264 High, whose 4:2:0 pictures hold chroma at half the width and height, so
    // an odd side does not fit.
    EXPECT_THROW(Writer(file, {.width = 63, .height = 64}, std::nullopt), std::invalid_argument);
    EXPECT_THROW(Writer(file, {.width = 0, .height = 64}, std::nullopt), std::invalid_argument);
    EXPECT_THROW(Writer(file, {.width = 64, .height = 64, .frameDuration = {0, 30}}, std::nullopt),
                 std::invalid_argument);
    try {
        // Settings that make no sense throw invalid_argument, but a folder that is not there is a
        // failure of the file system and throws MediaError, already on construction.
        Writer(folder / "missing" / "out.mp4", {.width = 64, .height = 64}, std::nullopt);
        FAIL() << "a folder that does not exist";
    } catch (const MediaError& error) {
        EXPECT_NE(std::string(error.what()).find("missing/out.mp4"), std::string::npos) << error.what();
    }

    Writer writer(file, {.width = 64, .height = 64, .preset = "ultrafast"}, std::nullopt);
    // The image must match the encoding's size exactly; 32 by 64 is not scaled up to 64 by 64.
    EXPECT_THROW(writer.prepare(image::Image(32, 64)), std::invalid_argument);
    writer.appendVideo(image::Image(64, 64), MediaTime{1, 30});
    // The first frame may start later than zero, but a second one at the same time is refused.
    EXPECT_THROW(writer.appendVideo(image::Image(64, 64), MediaTime{1, 30}), std::invalid_argument);
    // The single entry is the working file of the writer still open, so the refused constructors
    // left nothing behind.
    EXPECT_TRUE(folderContents(folder.path()).size() == 1u);
}

TEST(Writer, KeyFrameIntervalIsTwoSecondsOfFrames) {
    // The interval is two seconds divided by the frame duration, as a whole number. At 1001/30000
    // that is 59.94 and must become 60, at 1001/24000 it is 47.95 and must become 48; cutting off
    // the fraction would give 59 and 47.
    const std::pair<MediaTime, int> cases[] = {{{1, 30}, 60},       {{1001, 30000}, 60}, {{1, 25}, 50},
                                               {{1001, 24000}, 48}, {{1, 60}, 120},      {{1, 1}, 2}};
    for (const auto& [duration, frames] : cases)
        EXPECT_EQ((VideoEncoding{.frameDuration = duration}.twoSecondKeyFrameInterval()), frames)
            << duration.description();
}
