/*
 * Checks the tracker that finds an engine's firing frequency in sound. It scores each frame of
 * samples against a logarithmic grid of candidate frequencies, then track() picks one candidate
 * per frame, trading score against the cost of jumping, and salience() tells how far the chosen
 * one stands out. Scores hold one row of candidates per frame, which addPrior() can raise before
 * the search. Synthetic tones and hand-filled rows make the expected winners known beforehand.
 */
#include "Engine/EngineTracker.h"

#include "Engine/SparseComb.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace vexa {
namespace {

std::vector<float> tone(double hz, double seconds, double amplitude = 0.3) {
    std::vector<float> samples(size_t(seconds * EngineTracker::sampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / EngineTracker::sampleRate));
    return samples;
}

// A firing engine: harmonics of `hz` at 1/h up to 2500 Hz, plus a little noise.
std::vector<float> engine(double hz, double seconds) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.002f);
    std::vector<float> samples(size_t(seconds * EngineTracker::sampleRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double value = 0;
        // Adding h to the phase keeps the harmonics from all peaking at the same instant. At 50 Hz
        // the loop adds 50 of them.
        for (int h = 1; h * hz <= 2500; ++h)
            value += std::sin(2 * M_PI * h * hz * double(i) / EngineTracker::sampleRate + h) / h;
        samples[i] = float(0.1 * value) + noise(random);
    }
    return samples;
}

TEST(EngineTracker, CandidateGrid) {
    const EngineTracker tracker(12.5, 250, 0.0073, 2048);
    // ln(250 / 12.5) / 0.0073 is 410.4, rounded up to 411 steps and so 412 candidates. The step
    // shrinks to 2.9957 / 411 = 0.0072889 so that the last one lands on 250.
    EXPECT_EQ(tracker.count(), 412);
    EXPECT_NEAR(tracker.logStep, 0.0072889, 1e-7);
    EXPECT_DOUBLE_EQ(tracker.candidates.front(), 12.5);
    EXPECT_NEAR(tracker.candidates.back(), 250, 1e-9);
    EXPECT_EQ(tracker.nfft, 8192);

    // A very narrow range still gets 16 candidates, a high end less than an octave up is moved to
    // twice the low end, and the grid doesn't start below 1 Hz.
    EXPECT_EQ(EngineTracker(100, 100.1, 0.0073, 1024).count(), 16);
    EXPECT_NEAR(EngineTracker(100, 150, 0.0073, 1024).candidates.back(), 200, 1e-9);
    EXPECT_EQ(EngineTracker(0.2, 10, 0.0073, 1024).candidates.front(), 1);

    const EngineTracker small(20, 200, 0.0073, 1024);
    // The padded frame is four windows long, 4096 samples, so a bin is 8000 / 4096 Hz wide. Bin
    // 1280 lies at 2500 Hz.
    EXPECT_NEAR(small.binWidth(), 1.953125, 1e-12);
    EXPECT_EQ(small.binCount(), 1282);
    const auto band = small.indices(40, 80);
    // The band is rounded outwards, so it holds the asked frequencies even when they fall between
    // candidates.
    EXPECT_LE(small.candidates[size_t(band.lower)], 40);
    EXPECT_GE(small.candidates[size_t(band.upper)], 80);
}

TEST(EngineTracker, FrameCountsAndSilence) {
    const EngineTracker tracker(20, 200, 0.0073, 1024);
    EXPECT_EQ(tracker.scores(std::vector<float>(1023)).frames, 0);
    EXPECT_TRUE(tracker.scores(std::vector<float>(1023)).values.empty());
    EXPECT_EQ(tracker.scores(std::vector<float>(1024)).frames, 1);
    // A second frame needs a full 400 samples more; 399 still give one.
    EXPECT_EQ(tracker.scores(std::vector<float>(1024 + 399)).frames, 1);
    const auto silent = tracker.scores(std::vector<float>(1024 + 400));
    EXPECT_EQ(silent.frames, 2);
    // Digital silence has a floor of -120, where a bare logarithm of zero would be minus infinity.
    EXPECT_EQ(silent.level[0], -120);
    for (float value : silent.values)
        EXPECT_NEAR(value, 0, 1e-4);
}

TEST(EngineTracker, SparseCombGivesTheDenseProduct) {
    const EngineTracker tracker(7.5, 135, 0.0073, 2048);
    const int64_t K = tracker.binCount(), C = tracker.count();
    const auto dense = tracker.combMatrix();
    const SparseComb sparse(dense, K, C);
    EXPECT_LE(sparse.widestColumn(), 80);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(0, 2);
    std::vector<float> spectrum(static_cast<size_t>(K));
    // About a third of the bins are zero, so the product is tried with gaps in the spectrum too.
    for (auto& value : spectrum)
        value = random() % 3 == 0 ? 0 : level(random);
    std::vector<float> fast(static_cast<size_t>(C));
    sparse.apply(spectrum.data(), fast.data());
    for (int64_t c = 0; c < C; ++c) {
        float sum = 0;
        for (int64_t k = 0; k < K; ++k)
            sum += spectrum[size_t(k)] * dense[size_t(k * C + c)];
        // Compared exactly, without a tolerance: the sparse form must add the nonzero terms in the
        // same bin order, since another order could round differently.
        ASSERT_EQ(fast[size_t(c)], sum) << c;
    }
}

TEST(EngineTracker, FindsAnEngineAndPrefersTheToneOverItsOctave) {
    const EngineTracker tracker(7.5, 135, 0.0073, 2048);
    const auto scores = tracker.scores(engine(50, 3));
    const auto path = tracker.track(scores, 0.35f, tracker.indices(10, 130));
    for (int64_t c : path)
        EXPECT_NEAR(tracker.candidates[size_t(c)], 50, 0.5);
    const auto salience = tracker.salience(scores, path);
    EXPECT_GT(salience[10], 0.3);
    EXPECT_GT(scores.level[10], -30);

    // A pure tone at a candidate scores it above the candidate an octave up.
    const double f = tracker.candidates[100];
    const auto pure = tracker.scores(tone(f, 1));
    // An octave holds the same harmonics as the even ones of the tone below, which makes it the
    // likeliest wrong answer. Here only the fundamental sounds.
    const auto octave = tracker.indices(2 * f, 2 * f).lower;
    EXPECT_GT(pure.row(3)[100], pure.row(3)[octave]);
}

TEST(EngineTracker, AnyWindowLengthScoresWithItsOwnFFTLength) {
    // The spectrum is as long as the zero-padded frame, whatever the window.
    const EngineTracker tracker(7.5, 135, 0.0073, 1000);
    // 4000 is not a power of two, so the transform length really follows the window.
    EXPECT_EQ(tracker.nfft, 4000);
    const auto scores = tracker.scores(engine(60, 1));
    const auto path = tracker.track(scores, 0.35f);
    EXPECT_NEAR(tracker.candidates[size_t(path[5])], 60, 0.6);
}

TEST(EngineTracker, PriorsCombineByTheirMaximum) {
    const EngineTracker tracker(20, 200, 0.0073, 1024);
    EngineTracker::Scores scores{
        2, tracker.count(), std::vector<float>(size_t(2 * tracker.count()), 0), {0, 0}};
    const double a = tracker.candidates[50], b = tracker.candidates[51];
    auto both = scores;
    tracker.addPrior(both, 0, {a, b}, 1, 0.03);
    auto onlyA = scores, onlyB = scores;
    tracker.addPrior(onlyA, 0, {a}, 1, 0.03);
    tracker.addPrior(onlyB, 0, {b}, 1, 0.03);
    // The two priors overlap at neighbouring candidates. Adding them would lift this above 1, so
    // only the larger one counts.
    EXPECT_FLOAT_EQ(both.row(0)[50], 1);
    for (int64_t k = 0; k < tracker.count(); ++k)
        EXPECT_EQ(both.row(0)[k], std::max(onlyA.row(0)[k], onlyB.row(0)[k])) << k;
    auto none = scores;
    // A strength of zero or less leaves the scores untouched, even with a negative frequency in
    // the list.
    tracker.addPrior(none, 0, {a, -5}, 0, 0.03);
    tracker.addPrior(none, 1, {a}, -1, 0.03);
    EXPECT_EQ(none, scores);
}

TEST(EngineTracker, BestPathFollowsJumpCostAndBand) {
    const EngineTracker tracker(20, 200, 0.0073, 1024);
    const int64_t C = tracker.count();
    EngineTracker::Scores scores{3, C, std::vector<float>(size_t(3 * C), 0), {0, 0, 0}};
    scores.row(0)[10] = 1;
    scores.row(1)[200] = 1;
    scores.row(2)[10] = 1;
    // With free jumps the path takes the best of each row. At cost 1000 it has to stay put, and
    // candidate 10 collects 2 against 1 for candidate 200.
    EXPECT_EQ(tracker.track(scores, 0), (std::vector<int64_t>{10, 200, 10}));
    EXPECT_EQ(tracker.track(scores, 1000), (std::vector<int64_t>{10, 10, 10}));
    const auto banded = tracker.track(scores, 0, EngineTracker::Band{100, 300});
    EXPECT_EQ(banded[1], 200);
    EXPECT_GE(banded[0], 100);

    EngineTracker::Scores single{1, C, std::vector<float>(size_t(C), 0), {0}};
    single.values[5] = single.values[7] = 2;
    // On equal scores the lower candidate wins, which keeps the result repeatable.
    EXPECT_EQ(tracker.track(single, 0.3f), (std::vector<int64_t>{5}));
    // In a flat row nothing stands out, so salience is 0 however high the scores are.
    EXPECT_EQ(tracker.salience(EngineTracker::Scores{1, C, std::vector<float>(size_t(C), 4), {0}}, {3}),
              (std::vector<float>{0}));
    EXPECT_TRUE(tracker.track(EngineTracker::Scores{0, C, {}, {}}, 0.3f).empty());
}

// A band reaching past the candidates is clamped as the path search clamps it,
// so salience never reads past a score row.
TEST(EngineTracker, SalienceClampsItsBandToTheCandidates) {
    const EngineTracker tracker(20, 200, 0.0073, 1024);
    const int64_t C = tracker.count();
    EngineTracker::Scores scores{1, C, std::vector<float>(size_t(C), 1), {0}};
    scores.values[size_t(C - 1)] = 3;
    const std::vector<int64_t> path{C - 1};
    const std::vector<float> whole = tracker.salience(scores, path, EngineTracker::Band{C - 2, C - 1});
    for (const EngineTracker::Band band :
         {EngineTracker::Band{C - 2, C + 5000}, EngineTracker::Band{-10, C * 4}})
        EXPECT_EQ(
            tracker.salience(scores, path, band),
            tracker.salience(scores, path, EngineTracker::Band{std::max<int64_t>(band.lower, 0), C - 1}));
    // The band holds 1 and 3, so the chosen 3 stands 1 above their mean of 2.
    EXPECT_FLOAT_EQ(whole[0], 1);
    // A band wholly past the last candidate leaves nothing to compare with, so the answer is 0.
    EXPECT_EQ(tracker.salience(scores, path, EngineTracker::Band{C + 10, C + 20}), (std::vector<float>{0}));
}

} // namespace
} // namespace vexa
