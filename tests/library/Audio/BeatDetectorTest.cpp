/*
 * Runs beat detection on synthetic sound whose hit times are known, so each detected beat can be
 * measured against the truth. The stages are checked singly as well as through analyze: onset
 * envelopes are normalized, give tempo candidates, and are tracked into beat frames from which the
 * bar phase is chosen. Envelope periods and beat frames count analysis frames, while the beats in
 * a MusicAnalysis are seconds. Sound that is silent, too short or without enough beats has to give
 * an empty or zero result, not an error.
 */
#include "Audio/BeatDetector.h"

#include "Audio/SongAnalyzer.h"
#include "support/Fixtures.h"
#include "support/TestSongs.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace vexa {
namespace {

using namespace BeatDetector;

TEST(BeatDetector, ShortSongHasEnvelopeButNoBeat) {
    const std::vector<float> samples = test::clickTrack({.seconds = 3}).samples;
    ASSERT_EQ(samples.size(), 66150u);
    // The count fits 2048-sample frames every 512 samples: (66150 + 1536 - 2048) / 512 rounds down
    // to 128, plus the first frame.
    EXPECT_EQ(onsetEnvelopes(samples).all.size(), 129u); // over the lead-in's 1536 samples and the song's
    const MusicAnalysis analysis = analyze(samples);
    EXPECT_DOUBLE_EQ(analysis.duration, 3);
    // The loudness envelope has its own rate, 20 windows a second, unrelated to the onset frames.
    EXPECT_EQ(analysis.envelope.size(), 60u);
    EXPECT_EQ(analysis.bpm, 0);
    EXPECT_TRUE(analysis.beats.empty());
    EXPECT_EQ(analysis.barPhase, 0);
    EXPECT_FALSE(analysis.hasBeat());
}

TEST(BeatDetector, ClickTrackAt120BPMWithItsBarAccents) {
    const std::vector<float> samples = test::clickTrack({.seconds = 30, .bpm = 120, .accentBeat = 2}).samples;
    const auto candidates = tempoCandidates(normalized(onsetEnvelopes(samples).all));
    ASSERT_FALSE(candidates.empty());
    // Periods are in frames: half a second is 11025 samples, and 11025 / 512 = 21.53.
    EXPECT_NEAR(candidates.front().period, 21.53, 0.3);

    const MusicAnalysis analysis = analyze(samples);
    EXPECT_NEAR(analysis.bpm, 120, 2);
    ASSERT_TRUE(analysis.hasBeat());
    EXPECT_GE(analysis.beats.size(), 55u);
    // std::remainder gives the signed distance to the nearest multiple, so a beat just before a
    // click counts as slightly early, not as almost a whole period late.
    for (double beat : analysis.beats)
        EXPECT_LT(std::abs(std::remainder(beat, 0.5)), 0.05) << beat; // on the clicks, within frame rounding
    // Bars fall on the accented beats 2, 6, 10, … (times 1.0 + 2k s).
    for (double bar : analysis.bars())
        EXPECT_LT(std::abs(std::remainder(bar - 1.0, 2.0)), 0.05) << bar;
}

// Every beat within 20 ms of a click, no lean to either side, and the clicks all found.
void expectOnTheClicks(const MusicAnalysis& analysis, const test::ClickTrack& clicks,
                       const std::string& what) {
    // A fatal assertion returns from this helper only; a caller that loops over cases goes on with
    // the next one.
    ASSERT_TRUE(analysis.hasBeat()) << what;
    const double period = 60 / clicks.bpm;
    // Up to three clicks may be missed, for instance at the ends: 30 s at 120 BPM from 0 s needs
    // at least 57 beats.
    EXPECT_GE(analysis.beats.size(), static_cast<size_t>((clicks.seconds - clicks.firstBeat) / period) - 3)
        << what;
    double sum = 0;
    for (double beat : analysis.beats) {
        const double error = std::remainder(beat - clicks.firstBeat, period);
        sum += error;
        EXPECT_LE(std::abs(error), 0.02) << what << ": beat " << beat;
    }
    // The errors keep their sign, so scatter cancels out but a constant lean does not. Beats that
    // are all 10 ms late pass the 20 ms bound above and fail here.
    EXPECT_LE(std::abs(sum / static_cast<double>(analysis.beats.size())), 0.005) << what;
}

TEST(BeatDetector, BeatTimesFallOnTheClicksAtAnyTempoAndOffset) {
    const std::pair<double, double> cases[] = {{120, 0},    {120, 0.25}, {90, 0.13}, {100, 0.37},
                                               {140, 0.05}, {175, 0.21}, {72, 0.6}};
    for (const auto& [bpm, firstBeat] : cases) {
        const test::ClickTrack clicks{.seconds = 30, .bpm = bpm, .firstBeat = firstBeat};
        expectOnTheClicks(analyze(test::clickTrack(clicks).samples), clicks,
                          std::to_string(bpm) + " BPM from " + std::to_string(firstBeat) + " s");
    }
}

// A hop of 512 samples lasts 23 ms, so a 2 ms tolerance can't be met by frame times alone; beats
// have to be placed more finely than the envelope's frames.
TEST(BeatDetector, BeatsLandOnTheClicksToTheMillisecond) {
    // Tempos whose clicks fall anywhere within the analysis hops, a click at 0 s among them.
    const std::pair<double, double> cases[] = {{120, 0}, {120, 0.013}, {100, 0.37}, {90, 0.005}, {140, 0.21}};
    for (const auto& [bpm, firstBeat] : cases) {
        const test::ClickTrack clicks{.seconds = 10, .bpm = bpm, .firstBeat = firstBeat};
        const MusicAnalysis analysis = analyze(test::clickTrack(clicks).samples);
        const std::string what = std::to_string(bpm) + " BPM from " + std::to_string(firstBeat) + " s";
        ASSERT_TRUE(analysis.hasBeat()) << what;
        EXPECT_NEAR(analysis.beats.front(), firstBeat, 0.002) << what << ": the first click is a beat";
        for (double beat : analysis.beats)
            EXPECT_LE(std::abs(std::remainder(beat - firstBeat, 60 / bpm)), 0.002)
                << what << ": beat " << beat;
    }
}

// A 174 BPM loop of 16 s: a kick and a hi-hat on every other beat, a closed
// hi-hat alone on the beats between, and under each of those a soft bass note
// that starts 40 ms after the hat on its crest, so its waveform steps there.
struct HatLoop {
    std::vector<float> samples;
    std::vector<double> hits; // seconds
};

HatLoop hatLoop() {
    constexpr double period = 60.0 / 174, seconds = 16, firstBeat = 0.2;
    constexpr double twoPi = 2 * 3.14159265358979;
    HatLoop loop;
    loop.samples.assign(static_cast<size_t>(seconds * sampleRate), 0.0f);
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the noise is
    // the same on every run and platform.
    std::mt19937 random(7);
    // Mixes a wave into the loop from a given second, cutting it off at the buffer's end. The
    // start must lie within the buffer, or the unsigned subtraction in the count wraps round; the
    // loop below stops 0.3 s early and so keeps to this.
    const auto add = [&](double at, double length, auto wave) {
        const auto first = static_cast<size_t>(at * sampleRate);
        const auto count = std::min(static_cast<size_t>(length * sampleRate), loop.samples.size() - first);
        for (size_t i = 0; i < count; ++i)
            loop.samples[first + i] += static_cast<float>(wave(static_cast<double>(i) / sampleRate));
    };
    // Scales the 32-bit output to the range from -1 up to, but not including, 1.
    const auto noise = [&] { return static_cast<double>(random()) / 2147483648.0 - 1; };
    for (int beat = 0; firstBeat + beat * period < seconds - 0.3; ++beat) {
        const double at = firstBeat + beat * period;
        loop.hits.push_back(at);
        add(at, 0.03, [&](double t) { return 0.1 * std::exp(-t / 0.005) * noise(); });
        // The kick's sine starts from zero, while the bass note's cosine jumps at once to 0.3,
        // three times the hat's peak. A beat drawn to the biggest step would be 40 ms late, far
        // beyond the 2 ms allowed.
        if (beat % 2 == 0)
            add(at, 0.3, [&](double t) { return 0.8 * std::sin(twoPi * 60 * t) * std::exp(-t / 0.08); });
        else
            add(at + 0.04, 0.25,
                [&](double t) { return 0.3 * std::cos(twoPi * 55 * t) * std::exp(-t / 0.2); });
    }
    return loop;
}

// Whatever tempo the loop is tracked at, every beat is on a hit, a hat alone
// included, and never on the bass note's step after it.
TEST(BeatDetector, ABeatOnAHatAloneStaysOnTheHat) {
    const HatLoop loop = hatLoop();
    const MusicAnalysis analysis = analyze(loop.samples);
    ASSERT_TRUE(analysis.hasBeat());
    for (double beat : analysis.beats) {
        // Measuring to the nearest hit, not to a multiple of the period, keeps the check
        // independent of the tempo chosen.
        const auto nearest = std::min_element(loop.hits.begin(), loop.hits.end(), [beat](double x, double y) {
            return std::abs(x - beat) < std::abs(y - beat);
        });
        EXPECT_LE(std::abs(beat - *nearest), 0.002) << "beat " << beat << " by the hit at " << *nearest;
    }
}

TEST(BeatDetector, SongFilesKeepTheirBeatTimes) {
    // Through the decoder, resampled from 44.1 kHz, as a song is loaded.
    test::TemporaryFolder folder;
    const test::ClickTrack clicks{.seconds = 20, .bpm = 120, .firstBeat = 0.5, .sampleRate = 44100};
    // An AAC encoder puts priming samples ahead of the sound. Left in, even 1024 of them would
    // move the beats by 23 ms at 44.1 kHz, more than the helper allows.
    for (const char* name : {"clicks.wav", "clicks.m4a"}) {
        test::writeSound(folder / name, test::clickTrack(clicks));
        expectOnTheClicks(SongAnalyzer::analyze(folder / name), clicks, name);
    }
}

TEST(BeatDetector, SilenceAndNoiseFindNoTempoWithoutFailing) {
    const MusicAnalysis silence = analyze(std::vector<float>(22050 * 10, 0.0f));
    // Ten seconds give 200 windows, all zero: scaling to the loudest window must cope with a peak
    // of zero.
    EXPECT_EQ(silence.envelope, std::vector<float>(200, 0.0f));
    EXPECT_TRUE(silence.beats.empty());
    EXPECT_EQ(silence.bpm, 0);

    EXPECT_TRUE(analyze(std::vector<float>{}).envelope.empty());
    // One sample less than a 2048-sample frame plus a 512-sample hop.
    std::vector<float> tooShort(2559, 0.5f);
    EXPECT_TRUE(onsetEnvelopes(tooShort).all.empty());
}

TEST(BeatDetector, LoudnessWindowsOfWholeSamples) {
    // At 20 windows a second 1102.5 samples round down to 1102. The last 1000 samples don't fill a
    // window and are dropped, and the levels are scaled so that the loudest is 1.
    std::vector<float> samples(2 * 1102 + 1000, 0.25f);
    std::fill(samples.begin() + 1102, samples.end(), 0.5f);
    EXPECT_EQ(loudness(samples, 20), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_TRUE(loudness(std::vector<float>(1101, 1.0f), 20).empty());
}

TEST(BeatDetector, NormalizationAndTempoLimits) {
    EXPECT_TRUE(normalized({}).empty());
    // A constant list has no spread to divide by and comes out as zeros, not NaN.
    EXPECT_EQ(normalized(std::vector<float>(50, 3.0f)), std::vector<float>(50, 0.0f));
    // Pulses every 20 frames: long enough from 177 values on.
    std::vector<float> pulses(176, 0.0f);
    for (size_t i = 0; i < pulses.size(); i += 20)
        pulses[i] = 1;
    EXPECT_TRUE(tempoCandidates(pulses).empty());
    // This one value takes the list from 176 to 177, the shortest length that gives candidates.
    pulses.push_back(0);
    const auto candidates = tempoCandidates(normalized(pulses));
    ASSERT_FALSE(candidates.empty());
    EXPECT_NEAR(candidates.front().period, 20, 0.5);
}

TEST(BeatDetector, TrackerFollowsPulsesAndBarPhaseNeedsEightBeats) {
    std::vector<float> pulses(400, 0.0f);
    for (size_t i = 10; i < pulses.size(); i += 20)
        pulses[i] = 1;
    const BeatTrack beats = track(pulses, 20, 100);
    // The pulses stand at 10, 30, … 390, which makes twenty, and the tracker must return exactly
    // those frames.
    ASSERT_EQ(beats.beatFrames.size(), 20u);
    for (size_t i = 0; i < beats.beatFrames.size(); ++i)
        EXPECT_EQ(beats.beatFrames[i], static_cast<int>(10 + 20 * i));
    EXPECT_TRUE(track(pulses, 1e12, 100).beatFrames.size() <= 1); // an absurd period stays bounded
    // One beat fewer than the bar phase needs, so the answer falls back to 0.
    const std::vector<int> seven(beats.beatFrames.begin(), beats.beatFrames.begin() + 7);
    ChromaRow ones;
    ones.fill(1);
    EXPECT_EQ(barPhase(seven, pulses, ChromaFrames(400, ones)), 0);
}

TEST(MusicAnalysis, BarsHasBeatAndJSON) {
    MusicAnalysis analysis;
    analysis.bpm = 120;
    for (int i = 0; i < 10; ++i)
        analysis.beats.push_back(0.5 * i);
    analysis.barPhase = 2;
    // Every fourth beat from barPhase on starts a bar: indices 2 and 6, at 1.0 s and 3.0 s.
    EXPECT_EQ(analysis.bars(), (std::vector<double>{1.0, 3.0}));
    EXPECT_TRUE(analysis.hasBeat());
    analysis.envelope = {0.5f, 1.0f};
    EXPECT_EQ(MusicAnalysis::fromJSON(analysis.toJSON(), "analysis"), analysis);

    analysis.beats.resize(3);
    analysis.barPhase = 3;
    // A phase beyond the list is held to the last beat, index 2, at 1.0 s. With no beats at all,
    // as checked below, there is no last index and the result is empty.
    EXPECT_EQ(analysis.bars(), std::vector<double>{1.0});
    analysis.beats.resize(7);
    EXPECT_FALSE(analysis.hasBeat());
    EXPECT_TRUE(MusicAnalysis{}.bars().empty());

    JSON missing = analysis.toJSON();
    // Unlike the music settings, a stored analysis has no default for this key.
    missing.erase("envelopeRate");
    EXPECT_THROW(MusicAnalysis::fromJSON(missing, "analysis"), JSONDecodeError);
}

} // namespace
} // namespace vexa
