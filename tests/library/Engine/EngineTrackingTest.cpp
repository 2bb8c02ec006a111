#include "Engine/EngineTracking.h"

#include "support/EngineSound.h"
#include "support/SyntheticRide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using Source = EngineAnalysis::Source;

EngineProfile gearedSingle() {
    auto profile = EngineProfile::fourStrokeSingle();
    profile.gearing = EngineProfile::Gearing{
        {{13, 37}, {16, 32}, {20, 30}, {22, 26}, {24, 24}}, {31, 68}, {15, 45}, 1.95, std::nullopt};
    return profile;
}

std::shared_ptr<const EngineEvidence> evidenceOf(const std::vector<float>& sound, double duration,
                                                 const EngineProfile& profile,
                                                 std::vector<EngineAnalysis::SoundSecond> sounds = {},
                                                 std::optional<EngineEvidence::SpeedTrack> speed = {}) {
    return EngineEvidence::fromSound(sound, duration, std::move(sounds), speed, profile);
}

TEST(EngineTracking, SettingsBecomeCostsAndThresholds) {
    EXPECT_NEAR(EngineTracking::jumpCost(0.5), 0.3464, 1e-4);
    EXPECT_NEAR(EngineTracking::jumpCost(1.5), 1.2, 1e-6);
    EXPECT_NEAR(EngineTracking::jumpCost(-1), 0.1, 1e-7);
    EXPECT_NEAR(EngineTracking::heardThreshold(0.5), 0.15, 1e-7);
    EXPECT_NEAR(EngineTracking::heardThreshold(1), 0.0652, 1e-4);
    EXPECT_NEAR(EngineTracking::heardThreshold(0), 0.345, 1e-6);
    EXPECT_NEAR(EngineTracking::heardThreshold(-3), 0.345, 1e-6);
    EXPECT_EQ(EngineTracking::smooth({0, 0, 9, 0, 0}, 3), (std::vector<float>{0, 3, 3, 3, 0}));
    EXPECT_EQ(EngineTracking::percentile({4, 1, 3, 2}, 0.5), 2);
    EXPECT_EQ(EngineTracking::percentile({}, 0.7), 0);
}

TEST(EngineTracking, FindsRampsAndGearsOfASynthesisedRide) {
    const auto profile = gearedSingle();
    const auto truth = test::SyntheticRide::through(profile.gearing->rpmPerMps(), 40);
    const auto sound = test::engineSound([&](double t) { return truth.rpmAt(t); }, profile.pulsesPerRev(),
                                         truth.seconds, EngineTracker::sampleRate);
    const auto evidence =
        evidenceOf(sound, truth.seconds, profile, {}, EngineEvidence::speedTrack(truth.gps));
    const auto reading = EngineTracking::track(*evidence, profile, EngineTuning());

    ASSERT_EQ(reading.rpm.size(), size_t(truth.seconds * 10) + 1);
    std::vector<double> errors;
    size_t gearsRight = 0, gearsKnown = 0;
    for (size_t i = 0; i < reading.rpm.size(); ++i) {
        if (reading.source[i] == int64_t(Source::heard))
            errors.push_back(std::abs(double(reading.rpm[i]) - truth.rpm[i]) / truth.rpm[i]);
        if (i >= 10) { // GPS speed starts a frame in
            ++gearsKnown;
            gearsRight += reading.gearAt(double(i) / 10) == truth.gear[i];
        }
    }
    std::sort(errors.begin(), errors.end());
    const double median = errors.empty() ? 1 : errors[errors.size() / 2];
    const double within3 =
        double(std::count_if(errors.begin(), errors.end(), [](double e) { return e <= 0.03; })) /
        double(std::max<size_t>(errors.size(), 1));
    const double heard = double(errors.size()) / double(reading.rpm.size());
    const double gearAccuracy = double(gearsRight) / double(gearsKnown);
    std::printf("synthesised ride: heard %.1f %%, median RPM error %.2f %%, within 3 %%: %.1f %%, gear right "
                "%.1f %%\n",
                heard * 100, median * 100, within3 * 100, gearAccuracy * 100);
    EXPECT_GT(heard, 0.9);
    EXPECT_LT(median, 0.02);
    EXPECT_GT(within3, 0.9);
    EXPECT_GT(gearAccuracy, 0.8);
    EXPECT_TRUE(reading.gearsNamed());
    EXPECT_EQ(reading.lines.size(), 5u);
    EXPECT_FALSE(reading.clip);
}

TEST(EngineTracking, LeavesOutSilenceSpansAndTalkingButPinsWin) {
    const auto profile = EngineProfile::fourStrokeSingle();
    const double seconds = 8;
    auto sound = test::engineSound([](double) { return 6000.0; }, 0.5, seconds, EngineTracker::sampleRate);
    std::fill(sound.begin(), sound.begin() + 8000 * 2, 0.0f); // the first two seconds silent
    std::vector<EngineAnalysis::SoundSecond> sounds(8, {90, 0, 0, "engine"});
    sounds[6] = {20, 80, 0, "speech"};
    const auto evidence = evidenceOf(sound, seconds, profile, sounds);

    EngineTuning tuning;
    tuning.spans.push_back(EngineTuning::Span::make(4, 5, std::nullopt));
    tuning.pins.push_back(EngineTuning::Pin::make(1.0, 4000));
    tuning.pins.push_back(EngineTuning::Pin::make(-50, 4000)); // on no frame: skipped
    const auto reading = EngineTracking::track(*evidence, profile, tuning);
    const auto sourceAt = [&](double t) { return reading.sourceAt(t); };
    EXPECT_EQ(sourceAt(0.5), Source::none);  // silent
    EXPECT_EQ(sourceAt(1.0), Source::heard); // silent but pinned
    EXPECT_NEAR(*reading.rpmAt(1.0), 4000, 4000 * 0.02);
    EXPECT_EQ(sourceAt(3.0), Source::heard);
    EXPECT_NEAR(*reading.rpmAt(3.0), 6000, 6000 * 0.02);
    EXPECT_EQ(sourceAt(4.5), Source::none); // no engine
    EXPECT_EQ(sourceAt(6.5), Source::none); // talking
    EXPECT_EQ(sourceAt(7.5), Source::heard);

    tuning.leaveOutTalking = false;
    EXPECT_EQ(EngineTracking::track(*evidence, profile, tuning).sourceAt(6.5), Source::heard);

    // A stored span with its ends the wrong way round is read swapped.
    tuning.spans[0].start = 5;
    tuning.spans[0].end = 4;
    EXPECT_EQ(EngineTracking::track(*evidence, profile, tuning).sourceAt(4.5), Source::none);
}

TEST(EngineTracking, OutputFramesAndEvidenceWithoutFrames) {
    const auto profile = EngineProfile::fourStrokeSingle();
    const auto empty = evidenceOf(std::vector<float>(1000), 12.34, profile);
    EXPECT_EQ(empty->scores.frames, 0);
    EngineTuning tuning;
    tuning.pins.push_back(EngineTuning::Pin::make(3, 5000));
    tuning.spans.push_back(EngineTuning::Span::make(1, 2, 2));
    const auto reading = EngineTracking::track(*empty, profile, tuning);
    ASSERT_EQ(reading.rpm.size(), 124u);
    EXPECT_TRUE(std::all_of(reading.line.begin(), reading.line.end(), [](int64_t l) { return l == -1; }));
    EXPECT_TRUE(std::all_of(reading.speed.begin(), reading.speed.end(), [](int64_t s) { return s == -1; }));
    EXPECT_TRUE(reading.lines.empty());
    EXPECT_EQ(reading.rate, 10);

    // With a window of 2048, entry 10 (1.0 s) reads analysis frame 17 (0.978 s).
    const auto evidence = evidenceOf(std::vector<float>(8000 * 3), 3, profile);
    EXPECT_EQ(evidence->tracker.window, 2048);
    EXPECT_NEAR(evidence->times[17], 0.978, 1e-9);
    EXPECT_NEAR(evidence->times[0], 0.128, 1e-9);
}

TEST(EngineTracking, CoversProfilesWithinItsRange) {
    const auto profile = EngineProfile::fourStrokeSingle();
    const auto evidence = evidenceOf(std::vector<float>(8000), 1, profile);
    EXPECT_EQ(evidence->rpmRange.low, 900);
    EXPECT_EQ(evidence->rpmRange.high, 16250);
    auto other = profile;
    other.idleRPM = 1400;
    other.maxRPM = 14000;
    EXPECT_TRUE(evidence->covers(other));
    other.maxRPM = 16000;
    EXPECT_FALSE(evidence->covers(other));
    EXPECT_FALSE(evidence->covers(EngineProfile::fourStrokeTwin()));
    EXPECT_EQ(evidenceOf(std::vector<float>(8000), 1, EngineProfile::twoStrokeSingle())->tracker.window,
              1024);
}

TEST(EngineTracking, SpeedTrackNeedsTwentyGoodPoints) {
    std::vector<GPSPoint> points;
    for (int i = 0; i < 19; ++i)
        points.push_back({double(i), 47 + i * 1e-4, 8, 0, 10.0 + (i % 2) * 2, 3, 1.0});
    EXPECT_FALSE(EngineEvidence::speedTrack(points));
    points.push_back({19, 47 + 19e-4, 8, 0, 10, 3, 1.0});
    const auto speed = EngineEvidence::speedTrack(points);
    ASSERT_TRUE(speed);
    EXPECT_NEAR(*(*speed)(0.5), 11, 1e-9);
    EXPECT_FALSE((*speed)(-1));
    EXPECT_FALSE((*speed)(25));
    points.push_back({20, 47 + 20e-4, 8, 0, 10, 3, 1.0});
    points.erase(points.begin() + 3); // a 2 s gap
    const auto gapped = EngineEvidence::speedTrack(points);
    ASSERT_TRUE(gapped);
    EXPECT_FALSE((*gapped)(2.5));
    EXPECT_TRUE((*gapped)(4.5));
}

} // namespace
} // namespace vexa
