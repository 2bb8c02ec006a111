/*
 * Checks how Asset opens media files and what it reports about their tracks, times and creation
 * date. Inputs come from movies written from a recipe, from WAV bytes built in memory, and from
 * fixtures on disk; for the written ones the recipe itself supplies the expected values. The
 * failure tests look for MediaError and for the file's name in its message. The last test calls
 * openInput and describe separately to compare two ways of probing, and it depends on the shared
 * list of logged FFmpeg problems being emptied between them.
 */
#include "platform/media/Asset.h"

#include "platform/ffmpeg/FFmpegLog.h"
#include "platform/ffmpeg/Input.h"
#include "platform/media/MediaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

namespace vexa::media {

namespace {

// A mono 16-bit PCM WAV file: a movie container of sorts with sound and no picture.
std::string wavBytes(int sampleRate, int sampleCount) {
    // Writes the low n bytes of v, lowest byte first, as RIFF fields require: le(16, 4) gives 10
    // 00 00 00 in hex.
    auto le = [](uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    // Two bytes per mono 16-bit sample, so 8000 samples make 16000 data bytes.
    const uint32_t dataSize = static_cast<uint32_t>(sampleCount) * 2;
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // of the data chunk header make 36, plus the samples. For 8000 samples that is 16036. The
    // samples are all zero, so the sound is silence.
    return "RIFF" + le(36 + dataSize, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(sampleRate, 4) +
           le(sampleRate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(dataSize, 4) +
           std::string(dataSize, '\0');
}

} // namespace

TEST(Asset, DescribesGeneratedMoviesExactly) {
    struct Case {
        MediaTime frameDuration;
        int frames;
        int rotation;
        AffineTransform transform;
    };
    // Each rotation is paired with the matrix it must come back as. The durations are exact
    // fractions, so the NTSC case lasts 30 * 1001/30000 = 1.001 s and not a rounded second.
    const Case cases[] = {
        {{1, 25}, 50, 0, AffineTransform::identity()},
        {{1001, 30000}, 30, 90, {0, 1, -1, 0, 0, 0}},
        {{1, 60}, 60, 270, {0, -1, 1, 0, 0, 0}},
        {{1, 25}, 25, 180, {-1, 0, 0, -1, 0, 0}},
    };
    test::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameDuration.description());
        test::TestMovie movie;
        movie.width = 160;
        movie.height = 96;
        movie.frameDuration = c.frameDuration;
        movie.frameCount = c.frames;
        movie.rotationDegrees = c.rotation;
        movie.audio = true;
        movie.audioSampleRate = 44100;
        movie.audioChannels = 1;
        movie.creationTime = "2024-05-01T10:20:30.000000Z";
        // Each case reuses this path, so the movie has to be written before the asset is opened in
        // the same pass.
        const auto file = folder / "movie.mp4";
        test::writeTestMovie(file, movie);

        const auto asset = Asset::open(file);
        ASSERT_EQ(asset->tracks().size(), 2u);
        const auto video = asset->firstTrack(MediaType::video);
        ASSERT_TRUE(video);
        EXPECT_EQ(video->trackID, 1);
        EXPECT_EQ(video->codecName, "h264");
        EXPECT_EQ(video->naturalWidth, 160);
        EXPECT_EQ(video->naturalHeight, 96);
        EXPECT_EQ(video->preferredTransform, c.transform);
        EXPECT_EQ(video->nominalFrameDuration, c.frameDuration);
        EXPECT_NEAR(video->nominalFrameRate, 1 / c.frameDuration.seconds(), 1e-9);
        // Compared exactly: 50 frames of 1/25 s must give 2 s, starting at zero. Only the frame
        // rate, a floating-point value, gets a tolerance.
        EXPECT_EQ(video->timeRange, (TimeRange{MediaTime::zero(), c.frameDuration * c.frames}));

        const auto audio = asset->firstTrack(MediaType::audio);
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->trackID, 2);
        EXPECT_EQ(audio->sampleRate, 44100);
        EXPECT_EQ(audio->channelCount, 1);
        // Lookup goes by track ID, which starts at 1 here, and an ID that no track has yields an
        // empty result.
        EXPECT_EQ(asset->track(2), audio);
        EXPECT_FALSE(asset->track(3));
        // Only a lower bound, so sound that runs on past the last picture does not fail the test.
        EXPECT_GE(asset->duration(), video->timeRange.endExclusive());

        ASSERT_TRUE(asset->creationDate());
        // This is the creationTime string above, read as UTC, in seconds since the Unix epoch.
        EXPECT_DOUBLE_EQ(asset->creationDate()->time_since_epoch().count(), 1714558830.0);
    }
}

TEST(Asset, ReadsCameraMovie) {
    const auto asset = Asset::open(test::fixture("camera/karma.mp4"));
    const auto video = asset->firstTrack(MediaType::video);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->naturalWidth, 854);
    EXPECT_EQ(video->naturalHeight, 480);
    EXPECT_EQ(video->nominalFrameDuration, MediaTime(1001, 30000));
    // 3003/90000 equals 1001/30000, so this is 362 frames of the nominal duration written in a 90
    // kHz time scale.
    EXPECT_EQ(video->timeRange.duration, MediaTime(362 * 3003, 90000));
    EXPECT_EQ(video->handlerName, "GoPro AVC");
    const auto metadata = asset->tracks(MediaType::metadata);
    // The index in this filtered list is not the track ID: element 1 has ID 4. The size is
    // asserted first because the next lines index into the list.
    ASSERT_EQ(metadata.size(), 3u);
    EXPECT_EQ(metadata[1].handlerName, "GoPro MET");
    EXPECT_EQ(metadata[1].trackID, 4);
    ASSERT_TRUE(asset->creationDate());
    EXPECT_DOUBLE_EQ(asset->creationDate()->time_since_epoch().count(), 1492457277.0);
}

TEST(Asset, SoundOnlyFileHasNoVideoTrack) {
    test::TemporaryFolder folder;
    test::writeFile(folder / "tone.wav", wavBytes(8000, 8000));
    const auto asset = Asset::open(folder / "tone.wav");
    EXPECT_FALSE(asset->firstTrack(MediaType::video));
    const auto audio = asset->firstTrack(MediaType::audio);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->sampleRate, 8000);
    // 8000 samples at 8000 Hz last exactly one second.
    EXPECT_EQ(audio->timeRange.duration, MediaTime(1, 1));
    // The bytes from wavBytes hold only the fmt and data chunks, so there is no date to read.
    EXPECT_FALSE(asset->creationDate());
}

TEST(Asset, DamagedAndForeignFilesFailNamingTheFile) {
    test::TemporaryFolder folder;
    const std::string camera = test::readFile<std::string>(test::fixture("camera/karma.mp4"));
    std::string inflated = camera;
    // Every sample-table count claims four billion entries.
    for (const char* box : {"stsz", "stco", "stts", "stsc"})
        for (size_t at = inflated.find(box); at != std::string::npos; at = inflated.find(box, at + 4))
            if (at + 16 <= inflated.size()) inflated.replace(at + 8, 4, "\xff\xff\xff\xf0", 4);
    const std::pair<const char*, std::string> cases[] = {
        {"empty.mp4", ""},
        {"garbage.mp4", std::string(4096, '\x5a')},
        {"text.mp4", "This is a note, not a movie.\n"},
        {"truncated.mp4", camera.substr(0, camera.size() / 3)},
        {"inflated.mp4", inflated},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')},
    };
    // Both outcomes pass: an asset whose track durations are not negative, or a MediaError that
    // contains the full path. An exception of another type escapes the handler and fails the test.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        test::writeFile(file, bytes);
        try {
            const auto asset = Asset::open(file);
            // A reader may salvage a damaged file; what it returns must be sane.
            for (const AssetTrack& track : asset->tracks())
                EXPECT_GE(track.timeRange.duration.value, 0);
        } catch (const MediaError& error) {
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
    }
    // Kept out of the loop because a missing file has nothing to salvage, so here the error is
    // required.
    EXPECT_THROW(Asset::open(folder / "missing.mp4"), MediaError);
}

TEST(Asset, TimesBeyondWhatATimeHoldsAreADamagedMovie) {
    // Found by fuzzing: its track times overflow when added up.
    const auto file = test::fixture("damaged/time-overflow.mp4");
    // A try block rather than EXPECT_THROW, because the message is checked as well as the type. If
    // open returns, ADD_FAILURE records the failure.
    try {
        (void)Asset::open(file);
        ADD_FAILURE() << "a movie whose times overflow opened";
    } catch (const MediaError& error) {
        EXPECT_NE(std::string(error.what()).find("time-overflow.mp4"), std::string::npos) << error.what();
    }
}

// Opening for key frames alone decodes nothing while probing: the movie is
// described as the decoding probe describes it, and the probe's expected
// complaint about the unknown pixel format is not kept as a problem.
TEST(Asset, ProbingWithoutDecodingDescribesMoviesAlike) {
    struct Case {
        const char* name;
        bool bFrames;
        int rotation;
        bool audio;
        MediaTime frameDuration;
    };
    const Case cases[] = {
        {"b-frames.mp4", true, 0, true, {1, 25}},
        {"no-b-frames.mp4", false, 0, false, {1, 25}},
        {"turned.mp4", true, 90, true, {1001, 30000}},
    };
    test::TemporaryFolder folder;
    // The camera fixture is probed first, and the files written below are appended to it.
    std::vector<std::filesystem::path> files{test::fixture("camera/karma.mp4")};
    for (const Case& c : cases) {
        test::TestMovie movie;
        movie.width = 192;
        movie.height = 108;
        movie.frameCount = 40;
        movie.bFrames = c.bFrames;
        movie.rotationDegrees = c.rotation;
        movie.audio = c.audio;
        movie.frameDuration = c.frameDuration;
        // The path is appended before the movie is written, so files.back() names the file to
        // write.
        files.push_back(folder / c.name);
        test::writeTestMovie(files.back(), movie);
    }
    // Sound alone, in a container outside the MP4 family: probed as usual.
    files.push_back(folder / "tone.wav");
    test::writeFile(files.back(), wavBytes(8000, 4000));
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The decoding probe supplies the reference. Whatever it logs is taken off the list next,
        // so the check after the second probe sees only what the header probe logged.
        const auto decoded = Asset::describe(*ffmpeg::openInput(file, ffmpeg::Probing::decoding), file);
        (void)ffmpeg::takeLoggedProblems();
        const auto headers = Asset::describe(*ffmpeg::openInput(file, ffmpeg::Probing::headers), file);
        EXPECT_EQ(ffmpeg::takeLoggedProblems(), std::vector<std::string>{});
        // Tracks, duration and creation date are compared as whole values, so a field that only
        // decoding could fill in would show up as a difference.
        EXPECT_EQ(headers->tracks(), decoded->tracks());
        EXPECT_EQ(headers->duration(), decoded->duration());
        EXPECT_EQ(headers->creationDate(), decoded->creationDate());
    }
    // A movie the decoding probe refuses is refused alike.
    EXPECT_THROW((void)ffmpeg::openInput(folder / "missing.mp4", ffmpeg::Probing::headers), MediaError);
}

} // namespace vexa::media
