/*
 * Checks that analysing a song piece by piece gives the same result as analysing it whole, while
 * holding only a small part of it. Sound is added in blocks, and finish then consumes the analyzer
 * and returns the analysis. The static analyze functions wrap this around a read callback or a
 * decoded file, adding progress, cancellation and a length limit. Hours of song are generated on
 * the fly, so that the tests themselves never hold them in memory.
 */
#include "Audio/SongAnalyzer.h"

#include "Core/ErrorText.h"
#include "Core/VexaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"
#include "support/TestSongs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr double rate = BeatDetector::sampleRate;
// 79,380,000 samples.
constexpr size_t hour = static_cast<size_t>(3600 * rate);

// A song of `total` samples that is `sound` at its start and at its end and
// silence between, made block by block as a decoder would hand it over.
class BookendedSong {
  public:
    // The sound must not be longer than the total, or the start of its second copy would wrap
    // below zero.
    BookendedSong(std::vector<float> sound, size_t total) : sound_(std::move(sound)), total_(total) {}

    // Fills the block with the next samples and returns how many there were; 0 marks the end and
    // stops the loops that read from here.
    size_t read(std::span<float> block) {
        const size_t from = position_, to = position_ + std::min(block.size(), total_ - position_);
        // Callers reuse one block, so old samples have to be cleared before the sound is laid over
        // them.
        std::memset(block.data(), 0, (to - from) * sizeof(float)); // fast in unoptimised builds too
        copyOverlap(block, from, to, 0);
        copyOverlap(block, from, to, total_ - sound_.size());
        position_ = to;
        return to - from;
    }
    size_t position() const { return position_; }

  private:
    // The part of sound_ placed at `at` that falls in from…to.
    void copyOverlap(std::span<float> block, size_t from, size_t to, size_t at) const {
        // Intersects the block with the placed sound, both in song positions. With 100 samples
        // placed at 900 and a block covering 850…950, the overlap is 900…950: the sound's first 50
        // samples go to the block's index 50 onwards.
        const size_t begin = std::max(from, at), end = std::min(to, at + sound_.size());
        if (begin < end)
            std::copy(sound_.begin() + static_cast<ptrdiff_t>(begin - at),
                      sound_.begin() + static_cast<ptrdiff_t>(end - at),
                      block.begin() + static_cast<ptrdiff_t>(begin - from));
    }

    std::vector<float> sound_;
    size_t total_;
    size_t position_ = 0;
};

// A click track with a bar accent, a drum song's left channel and a stretch of
// digital silence: frames of sound, of silence and across both.
std::vector<float> mixedSong() {
    std::vector<float> song = test::clickTrack({.seconds = 20, .bpm = 128, .accentBeat = 1}).samples;
    const test::Sound drums = test::drumSong({.seconds = 12, .bpm = 96, .sampleRate = 22050});
    // The drums are interleaved stereo, so even indices are the left channel. At 12 s they are
    // shorter than the 20 s click track, which keeps the index in range.
    for (size_t i = 0; i < drums.samples.size() / 2; ++i)
        song[i] += drums.samples[2 * i];
    std::fill(song.begin() + 14 * 22050 + 77, song.begin() + 17 * 22050, 0.0f);
    return song;
}

TEST(SongAnalyzer, BlocksOfAnySizeGiveTheWholeSoundsAnalysis) {
    const std::vector<float> song = mixedSong();
    const MusicAnalysis whole = BeatDetector::analyze(song);
    ASSERT_TRUE(whole.hasBeat());
    // One sample at a time, sizes just off powers of two, and a block larger than the song's
    // 441,000 samples, which brings everything at once.
    for (size_t blockLength : {1, 7, 511, 2048, 2049, 16385, 1000000}) {
        SongAnalyzer analyzer;
        for (size_t at = 0; at < song.size(); at += blockLength)
            analyzer.add(std::span<const float>(song).subspan(at, std::min(blockLength, song.size() - at)));
        // The comparison is exact, so no sum may depend on where a block ends. Since finish uses
        // up its analyzer, each block length gets a new one.
        EXPECT_EQ(std::move(analyzer).finish(), whole) << blockLength;
    }
    // Too short for a frame and a hop, whichever way it arrives.
    SongAnalyzer tooShort;
    tooShort.add(std::span<const float>(song).first(2000));
    // 2000 + 559 = 2559, one sample short of enough for a frame and a hop.
    tooShort.add(std::span<const float>(song).subspan(2000, 559));
    EXPECT_EQ(std::move(tooShort).finish(), BeatDetector::analyze(std::span<const float>(song).first(2559)));
}

TEST(SongAnalyzer, HoursOfSongKeepOnlyTheirEnvelopes) {
    const std::vector<float> clicks = test::clickTrack({.seconds = 30, .bpm = 120}).samples;
    const size_t total = 3 * hour;
    BookendedSong song(clicks, total);
    SongAnalyzer analyzer;
    std::vector<float> block(32768);
    size_t mostHeld = 0;
    while (const size_t got = song.read(block)) {
        analyzer.add(std::span<const float>(block).first(got));
        // Measured after every block, so a buffer that grows and is later released would still be
        // seen.
        mostHeld = std::max(mostHeld, analyzer.bytesHeld());
    }
    EXPECT_DOUBLE_EQ(analyzer.seconds(), 3 * 3600);
    // Three hours of sound are 953 MB of floats; what is kept grows by under 12 MB an hour.
    EXPECT_LT(mostHeld, 3 * 12'000'000u) << mostHeld;
    // An hour has about 155,000 frames of 512 samples, so the two limits allow roughly 52 to 77
    // bytes for each frame.
    EXPECT_GT(mostHeld, 3 * 8'000'000u) << "the onset envelopes of every frame are kept";

    const MusicAnalysis analysis = std::move(analyzer).finish();
    EXPECT_DOUBLE_EQ(analysis.duration, 3 * 3600);
    // Windows of 1102 samples are slightly shorter than a twentieth of a second: three hours give
    // 216,098 of them, not 216,000.
    EXPECT_EQ(analysis.envelope.size(), total / 1102); // windows of whole samples
    EXPECT_NEAR(analysis.bpm, 120, 2);
    ASSERT_TRUE(analysis.hasBeat());
    EXPECT_LT(std::abs(std::remainder(analysis.beats.front(), 0.5)), 0.05) << analysis.beats.front();
}

TEST(SongAnalyzer, SongsBeyondSixHoursAreRefusedOnceTheyPassThem) {
    BookendedSong song({}, 7 * hour);
    // Captured by reference, so that the song's position can be checked after the analysis has
    // thrown.
    const auto read = [&](std::span<float> block) { return song.read(block); };
    try {
        // The header's length only paces progress: the sound read decides.
        SongAnalyzer::analyze(read, "mix.flac", 60);
        FAIL() << "seven hours analysed";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.file(), std::filesystem::path("mix.flac"));
        // describe needs the exception still being handled, so it has to be called inside this
        // handler.
        EXPECT_EQ(describe(std::current_exception()), "mix.flac: is longer than 6 hours");
    }
    EXPECT_GT(song.position(), 6 * hour);
    // Reading stops with the block that crosses the limit, leaving the seventh hour unread.
    EXPECT_LE(song.position(), 6 * hour + 32768);
}

TEST(SongAnalyzer, StopTokenEndsALongSongMidway) {
    BookendedSong song(test::clickTrack({.seconds = 10}).samples, 2 * hour);
    std::stop_source stop;
    std::vector<double> reported;
    const auto read = [&](std::span<float> block) {
        // The stop is requested within a read that still returns its block, as if the user had
        // cancelled while the decoder was working.
        if (song.position() >= hour / 2) stop.request_stop();
        return song.read(block);
    };
    EXPECT_THROW(SongAnalyzer::analyze(read, "long.wav", 7200, stop.get_token(),
                                       [&](double x) { reported.push_back(x); }),
                 Cancelled);
    EXPECT_LE(song.position(), hour / 2 + 2 * 32768); // the block it was reading when asked, then no more
    ASSERT_FALSE(reported.empty());
    // Reading fills the first 0.9 of the progress and leaves the rest for the analysis. Half an
    // hour out of two is a quarter of that, 0.225.
    EXPECT_NEAR(reported.back(), 0.9 / 4, 0.01);
}

class SongAnalyzerFiles : public ::testing::Test {
  protected:
    test::TemporaryFolder folder;
};

TEST_F(SongAnalyzerFiles, DecodesWavAndM4AToMonoAt22050) {
    test::Sound song = test::clickTrack({.seconds = 8, .bpm = 120, .sampleRate = 44100});
    // Stereo, so the decoder mixes down.
    std::vector<float> stereo;
    // Both channels carry the same samples, so mixing them down keeps the clicks and their tempo.
    for (float v : song.samples) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    song.samples = stereo;
    song.channels = 2;
    for (const char* name : {"song.wav", "song.m4a"}) {
        test::writeSound(folder / name, song);
        std::vector<double> reported;
        const auto analysis =
            SongAnalyzer::analyze(folder / name, {}, [&](double x) { reported.push_back(x); });
        EXPECT_NEAR(analysis.duration, 8, 0.05) << name;
        EXPECT_NEAR(analysis.bpm, 120, 2) << name;
        ASSERT_FALSE(reported.empty());
        // Progress may not step back between decoding and analysis, and it has to end on exactly
        // 1.
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end())) << name;
        EXPECT_EQ(reported.back(), 1.0) << name;
    }
}

TEST_F(SongAnalyzerFiles, CancellationStopsDecoding) {
    test::writeSound(folder / "song.wav", test::clickTrack({.seconds = 20}));
    std::stop_source stop;
    int calls = 0;
    EXPECT_THROW(SongAnalyzer::analyze(folder / "song.wav", 0, stop.get_token(),
                                       [&](double) {
                                           if (++calls == 2) stop.request_stop();
                                       }),
                 Cancelled);
    // The report that asks for the stop is the last one made.
    EXPECT_EQ(calls, 2);
}

TEST_F(SongAnalyzerFiles, FilesWithoutSoundFailClearly) {
    test::TestMovie movie;
    movie.frameCount = 5;
    test::writeTestMovie(folder / "video.mp4", movie);
    try {
        SongAnalyzer::analyze(folder / "video.mp4");
        FAIL() << "a video-only file analysed";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.message(), "has no audio");
        EXPECT_EQ(error.file(), folder / "video.mp4");
    }
    // A header claiming hours of sound over one second of it.
    test::writeSound(folder / "liar.wav", test::clickTrack({.seconds = 1}));
    std::string wav = test::readFile<std::string>(folder / "liar.wav");
    // In a WAV file the chunk name "data" is followed by four bytes for the chunk's size, lowest
    // byte first. They are set to 0x7ffffff0, about 2 GB. None of the four is zero, so the string
    // literal supplies all of them.
    const size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    wav.replace(data + 4, 4, "\xf0\xff\xff\x7f");
    std::ofstream(folder / "liar.wav", std::ios::binary) << wav;
    const auto analysis = SongAnalyzer::analyze(folder / "liar.wav");
    // The duration comes from the samples actually decoded, not from the size the header claims.
    EXPECT_NEAR(analysis.duration, 1, 0.01);

    std::ofstream(folder / "noise.m4a") << "not a song at all";
    EXPECT_ANY_THROW(SongAnalyzer::analyze(folder / "noise.m4a"));
}

} // namespace
} // namespace vexa
