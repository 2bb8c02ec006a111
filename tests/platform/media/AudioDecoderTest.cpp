#include "platform/media/AudioDecoder.h"

#include "platform/media/MediaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"
#include "support/TestSongs.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>

namespace vexa::media {

namespace {

std::filesystem::path makeToneMovie(const test::TemporaryFolder& folder, bool fastStart = false) {
    test::TestMovie recipe;
    recipe.width = 64;
    recipe.height = 48;
    recipe.frameCount = 50; // 2 s
    recipe.audio = true;
    recipe.audioSampleRate = 48000;
    recipe.audioChannels = 2;
    recipe.toneHz = 440;
    recipe.fastStart = fastStart;
    const auto file = folder / (fastStart ? "tone-fast.mp4" : "tone.mp4");
    test::writeTestMovie(file, recipe);
    return file;
}

// Largest difference from the written tone (0.5 sin 2π·440·t) over `frames`
// frames of channel `channel`, where frame i lies at sample `first + i` of `rate`.
double toneError(const float* pcm, size_t frames, int channels, int channel, int64_t first, int rate) {
    double worst = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(first + static_cast<int64_t>(i)) / rate;
        const double expected = 0.5 * std::sin(2 * std::numbers::pi * 440 * t);
        worst = std::max(worst, std::abs(pcm[i * channels + channel] - expected));
    }
    return worst;
}

} // namespace

TEST(AudioDecoder, DecodesTheWholeTrackAtTheChosenFormat) {
    test::TemporaryFolder folder;
    const auto file = makeToneMovie(folder);
    struct Case {
        AudioFormat format;
        size_t frames;
    };
    for (const Case& c : {Case{{48000, 2}, 96000}, Case{{44100, 1}, 88200}, Case{{22050, 6}, 44100}}) {
        SCOPED_TRACE(c.format.sampleRate);
        std::vector<double> reported;
        const auto pcm =
            AudioDecoder::decodeAll(file, 0, c.format, {}, [&](double f) { reported.push_back(f); });
        ASSERT_TRUE(pcm);
        const int ch = c.format.channelCount;
        EXPECT_EQ(pcm->size(), c.frames * ch);
        // Past the codec's first frames the tone is where it was written, on every channel that carries it.
        const size_t skip = static_cast<size_t>(c.format.sampleRate) / 10;
        EXPECT_LT(toneError(pcm->data() + skip * ch, c.frames - 2 * skip, ch, 0, static_cast<int64_t>(skip),
                            c.format.sampleRate),
                  0.03);
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), 1.0);
    }
}

TEST(AudioDecoder, StreamsFromAnyStartTime) {
    test::TemporaryFolder folder;
    AudioDecoder decoder(makeToneMovie(folder), 0, {48000, 2});
    std::vector<float> block(4800 * 2);
    // From 0.5 s: the tone continues in phase.
    decoder.seek(MediaTime(1, 2));
    ASSERT_EQ(decoder.read(block), 4800u);
    EXPECT_LT(toneError(block.data(), 4800, 2, 1, 24000, 48000), 0.03);
    // Consecutive reads join without a seam.
    ASSERT_EQ(decoder.read(block), 4800u);
    EXPECT_LT(toneError(block.data(), 4800, 2, 0, 28800, 48000), 0.03);
    // Before the start: silence, then the tone.
    decoder.seek(MediaTime(-1, 20));
    ASSERT_EQ(decoder.read(block), 4800u);
    EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 2400 * 2, [](float v) { return v == 0; }));
    // The end: the last 0.1 s, then nothing.
    decoder.seek(MediaTime(19, 10));
    EXPECT_EQ(decoder.read(std::span<float>(block).first(9600 * 2 / 2)), 4800u);
    EXPECT_EQ(decoder.read(block), 0u);
}

// A song is read on one clock whatever comes before its first sample (an MP3
// encoder's delay, AAC priming, a gap the file states): from its start and
// after a seek alike, with its time 0 at the first sample it plays.
TEST(AudioDecoder, ASoundFilesTimeStartsAtItsFirstSample) {
    test::TemporaryFolder folder;
    constexpr int rate = 48000;
    const test::Sound clicks =
        test::clickTrack({.seconds = 3, .bpm = 120, .firstBeat = 0.25, .sampleRate = rate});
    const std::pair<const char*, int> songs[] = {
        {"clicks.wav", 0}, {"clicks.mp3", 0}, {"clicks.m4a", 0}, {"late clicks.m4a", 4800}};
    for (const auto& [name, delay] : songs) {
        SCOPED_TRACE(name);
        test::writeSound(folder / name, clicks, delay);
        AudioDecoder decoder(folder / name, 0, {rate, 1});
        EXPECT_EQ(decoder.track().timeRange.start, MediaTime::zero());
        std::vector<float> block(rate);
        ASSERT_EQ(decoder.read(block), block.size());
        const double first = test::clickStart(block, rate, 0.25);
        // Only AAC priming the file does not mark stays before the click.
        EXPECT_NEAR(first, 0.25 + (delay ? 1024.0 / rate : 0), 0.002);
        decoder.seek(MediaTime(2, 1));
        ASSERT_EQ(decoder.read(block), block.size());
        EXPECT_NEAR(test::clickStart(block, rate, first), first, 0.0005);
    }
}

TEST(AudioDecoder, CancelsOnRequest) {
    test::TemporaryFolder folder;
    const auto file = makeToneMovie(folder);
    std::stop_source stop;
    const auto cancelled = AudioDecoder::decodeAll(file, 0, {}, stop.get_token(), [&](double fraction) {
        if (fraction > 0.2) stop.request_stop();
    });
    EXPECT_FALSE(cancelled);
}

TEST(AudioDecoder, CameraMovieSound) {
    const auto pcm = AudioDecoder::decodeAll(test::fixture("camera/karma.mp4"), 0, {48000, 2});
    ASSERT_TRUE(pcm);
    EXPECT_NEAR(static_cast<double>(pcm->size()) / 2, 12.074667 * 48000, 2);
}

TEST(AudioDecoder, MissingOrDamagedSound) {
    test::TemporaryFolder folder;
    test::TestMovie silent;
    silent.width = 64;
    silent.height = 48;
    silent.frameCount = 5;
    test::writeTestMovie(folder / "silent.mp4", silent);
    EXPECT_THROW(AudioDecoder(folder / "silent.mp4"), MediaError);
    EXPECT_THROW(AudioDecoder(folder / "nothing.mp4"), MediaError);
    EXPECT_THROW(AudioDecoder(makeToneMovie(folder), 0, {0, 2}), MediaError);

    // Cut short: the sound that arrived, then the end.
    const auto bytes = test::readFile<std::string>(makeToneMovie(folder, true));
    std::ofstream(folder / "cut.mp4", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    const auto pcm = AudioDecoder::decodeAll(folder / "cut.mp4", 0, {48000, 1});
    ASSERT_TRUE(pcm);
    EXPECT_LT(pcm->size(), 96000u);
}

} // namespace vexa::media
