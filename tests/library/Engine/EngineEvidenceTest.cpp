/*
 * Reads chapter movies into the evidence that engine tracking works from, using small movies and
 * sound files written for each test. Chapters are laid at their start times on one ride timeline
 * at 8000 samples a second, then scored in frames of 2048 samples that begin 400 samples apart.
 * The tests check frame counts, levels and progress, and some pass the evidence on to
 * EngineTracking::track to see that it gives the right rpm. Others cover refused durations, exact
 * error texts, memory use and cancelling.
 */
#include "Engine/EngineEvidence.h"

#include "Core/CountCap.h"
#include "Core/VexaError.h"
#include "Engine/EngineTracking.h"
#include "support/EngineSound.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"
#include "support/TestSongs.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vexa {
namespace {

// A chapter movie with a tiny picture and, when `sound` is given, AAC sound at `rate`.
EngineEvidence::Chapter chapter(const std::filesystem::path& file, double start, double seconds, int rate,
                                std::optional<std::vector<float>> sound) {
    test::TestMovie movie;
    movie.width = 64;
    movie.height = 64;
    movie.frameDuration = {1, 5};
    // Each picture lasts a fifth of a second, so a 4 second chapter gets 20 pictures and the
    // picture track is as long as the sound.
    movie.frameCount = int(seconds * 5);
    movie.bFrames = false;
    movie.audio = sound.has_value();
    movie.audioSampleRate = rate;
    if (sound) movie.sound = std::move(*sound);
    test::writeTestMovie(file, movie);
    // A chapter without sound reports rate 0, so the flag and the rate agree.
    return {file, start, seconds, movie.audio, 0, movie.audio ? rate : 0};
}

// The 0.5 is pulses per revolution, that of a four-stroke single: 6000 rpm is 100 turns and 50
// pulses a second.
std::vector<float> steadyEngine(double rpm, double seconds, int rate) {
    return test::engineSound([rpm](double) { return rpm; }, 0.5, seconds, rate);
}

// The level of the frames whose times lie in [from, to).
float loudest(const EngineEvidence& evidence, double from, double to) {
    // Lies below the -120 that a silent frame scores, so the first frame in the span replaces it.
    float level = -200;
    for (size_t j = 0; j < evidence.times.size(); ++j)
        if (evidence.times[j] >= from && evidence.times[j] < to)
            level = std::max(level, evidence.scores.level[j]);
    return level;
}

class EngineEvidenceRead : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so tests can reuse file names such as
    // loud.mp4 without meeting each other's files.
    test::TemporaryFolder folder;
    EngineProfile profile = EngineProfile::fourStrokeSingle();
};

TEST_F(EngineEvidenceRead, ReadsChaptersAtWholeAndFractionalRatesIntoOneRide) {
    // 48000 is six times 8000, while 44100 divides to 5.5125, so the two chapters take the whole
    // and the fractional way down to the tracker's rate.
    const std::vector<EngineEvidence::Chapter> chapters = {
        chapter(folder / "a.mp4", 0, 4, 48000, steadyEngine(6000, 4, 48000)),
        chapter(folder / "b.mp4", 4, 3, 44100, steadyEngine(8000, 3, 44100)),
    };
    std::vector<double> progress;
    const auto evidence =
        EngineEvidence::read(chapters, 7, {}, profile, true, {}, [&](double p) { progress.push_back(p); });
    ASSERT_TRUE(evidence);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_EQ(evidence->duration, 7);
    // Seven seconds give 56001 samples, the end point included. (56001 - 2048) / 400 is 134 in
    // whole numbers, so there are 135 frames.
    EXPECT_EQ(evidence->scores.frames, (7 * 8000 + 1 - 2048) / 400 + 1);
    EXPECT_TRUE(std::all_of(evidence->speeds.begin(), evidence->speeds.end(), [](auto s) { return !s; }));
    ASSERT_GE(evidence->sounds.size(), 6u);
    // Second 1 falls in the first chapter and second 5 in the second, so both must have been
    // classified in their own place.
    EXPECT_EQ(evidence->sounds[1].top, "engine");
    EXPECT_EQ(evidence->sounds[5].top, "engine");

    const auto reading = EngineTracking::track(*evidence, profile, EngineTuning());
    EXPECT_NEAR(*reading.rpmAt(2), 6000, 6000 * 0.02);
    EXPECT_NEAR(*reading.rpmAt(6), 8000, 8000 * 0.02);
}

TEST_F(EngineEvidenceRead, SilenceQuietToneAndChaptersWithoutSound) {
    const std::vector<EngineEvidence::Chapter> chapters = {
        chapter(folder / "mute.mp4", 0, 2, 48000, std::nullopt),
        chapter(folder / "silent.mp4", 2, 2, 48000, std::vector<float>(96000, 0.0f)),
        chapter(folder / "quiet.mp4", 4, 2, 48000,
                test::engineSound([](double) { return 6000.0; }, 0.5, 2, 48000, 0.00025 / 1.2, 0)),
        chapter(folder / "loud.mp4", 6, 2, 48000, steadyEngine(6000, 2, 48000)),
    };
    const auto evidence = EngineEvidence::read(chapters, 8, {}, profile, false);
    ASSERT_TRUE(evidence);
    // A frame spans 0.256 s around its time. Ending at 1.8, and leaving 0.3 s at each chapter edge
    // below, keeps a neighbouring chapter's sound out of the measured frames.
    EXPECT_LT(loudest(*evidence, 0, 1.8), -70);
    EXPECT_LT(loudest(*evidence, 2.3, 3.7), -70);
    EXPECT_LT(loudest(*evidence, 4.3, 5.7), -70);
    EXPECT_GT(loudest(*evidence, 6.3, 7.7), -40);
    const auto reading = EngineTracking::track(*evidence, profile, EngineTuning());
    for (double t : {1.0, 3.0, 5.0})
        EXPECT_EQ(reading.sourceAt(t), EngineAnalysis::Source::none) << t;
    // The quiet chapter carries the same 6000 rpm as this one, so it is loudness, not pitch, that
    // separates heard from none.
    EXPECT_EQ(reading.sourceAt(7), EngineAnalysis::Source::heard);
}

TEST_F(EngineEvidenceRead, RefusesRidesWithoutSoundOrWithImpossibleDurations) {
    const auto mute = chapter(folder / "mute.mp4", 0, 1, 48000, std::nullopt);
    // A try block instead of EXPECT_THROW, because the text matters too: it names the file without
    // its folder.
    try {
        EngineEvidence::read({mute}, 1, {}, profile, true);
        FAIL() << "read a ride without sound";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.errorDescription(), "mute.mp4: has no audio");
    }
    const auto loud = chapter(folder / "loud.mp4", 0, 1, 48000, steadyEngine(6000, 1, 48000));
    for (double duration : {std::nan(""), double(INFINITY), -1.0, 1e12})
        EXPECT_THROW(EngineEvidence::read({loud}, duration, {}, profile, true), VexaError) << duration;
    // A ride whose reading would hold more frames than a reading's file is read to.
    try {
        // A reading has ten frames a second plus one at time zero, so this duration needs one
        // frame more than the most allowed.
        EngineEvidence::read({loud}, double(mostReadingFrames) / 10, {}, profile, true);
        FAIL() << "read a ride longer than its reading holds";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.errorDescription(),
                  "loud.mp4: the ride is longer than the 27 hours an engine reading holds");
    }

    // Sound longer than its place in the ride, and a start that is not a number, are kept in bounds.
    auto wild = loud;
    wild.start = std::nan("");
    const auto shorter = EngineEvidence::read({wild, loud}, 0.5, {}, profile, true);
    ASSERT_TRUE(shorter);
    // The ride ends at 0.5 s, which leaves 4001 samples and so 5 frames, although the chapters
    // hold a full second of sound.
    EXPECT_EQ(shorter->scores.frames, (4001 - 2048) / 400 + 1);
    auto late = loud;
    // This chapter starts 29 s after the ride has ended. It must add nothing, and the read must
    // still succeed.
    late.start = 30;
    EXPECT_TRUE(EngineEvidence::read({loud, late}, 1, {}, profile, true));

    auto broken = loud;
    // The copy still says it has sound, so the missing file is met only when decoding starts.
    broken.file = folder / "missing.mp4";
    try {
        EngineEvidence::read({broken}, 1, {}, profile, true);
        FAIL() << "read a missing file";
    } catch (const VexaError& error) {
        EXPECT_EQ(error.errorDescription(), "missing.mp4: can't decode this audio");
    }
}

// A WAV file of `seconds` of engine sound whose RIFF and data sizes claim
// `claimed` seconds, as a file cut short while recording does.
std::filesystem::path truncatedWAV(const std::filesystem::path& file, double seconds, double claimed) {
    constexpr int rate = 8000;
    test::writeSound(file, {steadyEngine(6000, seconds, rate), rate, 1});
    auto bytes = test::readFile(file);
    // The end is moved back by one to leave out the literal's terminating zero, which the file
    // doesn't have after the chunk name.
    const auto data = std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
    if (data == bytes.end() || bytes.size() < 12) throw std::runtime_error("no data chunk");
    const auto put = [&](size_t at, uint32_t value) {
        // WAV sizes are little-endian, so the lowest byte goes first whatever the machine's own
        // order is.
        for (size_t i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
    };
    // Two bytes per sample: 27 hours claim 97200 * 8000 * 2 = 1,555,200,000 bytes, which still
    // fits in 32 bits.
    const auto claimedBytes = uint32_t(claimed * rate * 2);
    put(size_t(data - bytes.begin()) + 4, claimedBytes);
    // The RIFF size leaves out its own first 8 bytes, and the data chunk's 8 byte header adds them
    // back, so the sum is the claimed bytes plus the chunk's offset.
    put(4, claimedBytes + uint32_t(data - bytes.begin()));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

// A high-water mark that doesn't fall when memory is freed, so a difference of two calls shows
// only growth beyond the earlier peak. Linux gives it in kilobytes.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The buffer follows the sound decoded, not the length a header or the ride claims:
// run in a process of its own so the peak is this reading's alone.
TEST_F(EngineEvidenceRead, MemoryFollowsTheSoundDecodedNotTheClaimedLength) {
    // In this style the child process runs the test program afresh instead of going on from a
    // fork, so it doesn't inherit the peak of earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr double claimed = 27 * 3600; // the longest a reading holds
    const EngineEvidence::Chapter cut{
        truncatedWAV(folder / "cut.wav", 10, claimed), 0, claimed, true, 0, 8000};
    // Exit code 1 means too few frames or too much memory, 2 a wrong reading. Ten seconds of sound
    // make about 195 frames, while a buffer for the claimed 27 hours of float samples would take
    // some 3.1 GB, far over the 100 MB limit.
    EXPECT_EXIT(
        {
            const long before = peakKilobytes();
            const auto evidence = EngineEvidence::read({cut}, claimed, {}, profile, true);
            const long grown = peakKilobytes() - before;
            const bool scoredWhatWasRead = evidence && evidence->scores.frames > 150 &&
                                           evidence->times.back() > 9 && evidence->times.back() < 11;
            if (!scoredWhatWasRead || grown >= 100 * 1024) std::exit(1);
            // The reading spans the claimed length, read only where there was sound.
            const auto reading = EngineTracking::track(*evidence, profile, EngineTuning());
            std::exit(reading.sourceAt(5) == EngineAnalysis::Source::heard &&
                              reading.sourceAt(60) == EngineAnalysis::Source::none &&
                              reading.rpmAt(claimed - 1) == std::nullopt
                          ? 0
                          : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineEvidenceRead, StopsWhenCancelled) {
    const auto loud = chapter(folder / "loud.mp4", 0, 3, 48000, steadyEngine(6000, 3, 48000));
    std::stop_source stop;
    // The stop is requested from inside the progress callback, so the read is surely under way and
    // has to notice the token between steps.
    EXPECT_THROW(EngineEvidence::read({loud}, 3, {}, profile, true, stop.get_token(),
                                      [&](double p) {
                                          if (p > 0.2) stop.request_stop();
                                      }),
                 Cancelled);
}

} // namespace
} // namespace vexa
