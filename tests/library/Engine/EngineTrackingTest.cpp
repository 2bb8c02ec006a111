/*
 * Checks the step from evidence to a finished reading: which rpm each tenth of a second gets,
 * whether it was heard, filled from a gear or left out, and which gear line it lies on. Sound is
 * synthesised from a known rpm curve and turned into evidence without a file, so a reading can be
 * compared with the truth. The user's tuning is then varied: pins, spans, hidden lines,
 * sensitivity and filling. Evidence doesn't depend on the tuning, so a test makes it once and
 * tracks it several times. The last tests cover evidence without frames, profile ranges and GPS
 * speed.
 */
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

// Five gears from 37/13 down to 24/24. With the other ratios and a 1.95 m wheel they give about
// 576 rpm per m/s in first and 202 in fifth, far enough apart to be told from each other.
EngineProfile gearedSingle() {
    auto profile = EngineProfile::fourStrokeSingle();
    profile.gearing = EngineProfile::Gearing{
        {{13, 37}, {16, 32}, {20, 30}, {22, 26}, {24, 24}}, {31, 68}, {15, 45}, 1.95, std::nullopt};
    return profile;
}

// The samples must already be at EngineTracker::sampleRate, since no decoding or resampling
// happens here. The seconds of sound classes and the speed are optional, so a test passes only
// what it needs.
std::shared_ptr<const EngineEvidence> evidenceOf(const std::vector<float>& sound, double duration,
                                                 const EngineProfile& profile,
                                                 std::vector<EngineAnalysis::SoundSecond> sounds = {},
                                                 std::optional<EngineEvidence::SpeedTrack> speed = {}) {
    return EngineEvidence::fromSound(sound, duration, std::move(sounds), speed, profile);
}

TEST(EngineTracking, SettingsBecomeCostsAndThresholds) {
    // The cost runs from 0.1 at 0 to 1.2 at 1 in equal ratios, so halfway gives sqrt(0.1 * 1.2) =
    // 0.3464. Settings outside 0 to 1 are clamped, as 1.5 and -1 show.
    EXPECT_NEAR(EngineTracking::jumpCost(0.5), 0.3464, 1e-4);
    EXPECT_NEAR(EngineTracking::jumpCost(1.5), 1.2, 1e-6);
    EXPECT_NEAR(EngineTracking::jumpCost(-1), 0.1, 1e-7);
    // Half a step of the setting divides the threshold by 2.3: 0.345, then 0.15, then 0.0652. A
    // higher setting therefore accepts weaker sound.
    EXPECT_NEAR(EngineTracking::heardThreshold(0.5), 0.15, 1e-7);
    EXPECT_NEAR(EngineTracking::heardThreshold(1), 0.0652, 1e-4);
    EXPECT_NEAR(EngineTracking::heardThreshold(0), 0.345, 1e-6);
    EXPECT_NEAR(EngineTracking::heardThreshold(-3), 0.345, 1e-6);
    // A running mean over three values spreads the 9 into three 3s and keeps the length.
    EXPECT_EQ(EngineTracking::smooth({0, 0, 9, 0, 0}, 3), (std::vector<float>{0, 3, 3, 3, 0}));
    // Position 0.5 * 3 = 1.5 is cut to 1, which is the 2 in sorted order. An empty list gives 0.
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

    // Ten entries a second, plus one because both time zero and the end have an entry.
    ASSERT_EQ(reading.rpm.size(), size_t(truth.seconds * 10) + 1);
    std::vector<double> errors;
    size_t gearsRight = 0, gearsKnown = 0;
    for (size_t i = 0; i < reading.rpm.size(); ++i) {
        // Errors are gathered for heard frames only. How many frames that is gets its own limit
        // below, so a reading can't pass by hearing very little.
        if (reading.source[i] == int64_t(Source::heard))
            errors.push_back(std::abs(double(reading.rpm[i]) - truth.rpm[i]) / truth.rpm[i]);
        if (i >= 10) { // GPS speed starts a frame in
            ++gearsKnown;
            // A frame without a gear compares unequal to the true one and so counts as wrong.
            gearsRight += reading.gearAt(double(i) / 10) == truth.gear[i];
        }
    }
    std::sort(errors.begin(), errors.end());
    // With no heard frame the error is taken as 1, which fails the limit below instead of indexing
    // an empty list.
    const double median = errors.empty() ? 1 : errors[errors.size() / 2];
    const double within3 =
        double(std::count_if(errors.begin(), errors.end(), [](double e) { return e <= 0.03; })) /
        double(std::max<size_t>(errors.size(), 1));
    const double heard = double(errors.size()) / double(reading.rpm.size());
    const double gearAccuracy = double(gearsRight) / double(gearsKnown);
    // The figures are printed on success as well, so a slow loss of accuracy shows before a limit
    // is crossed.
    std::printf("synthesised ride: heard %.1f %%, median RPM error %.2f %%, within 3 %%: %.1f %%, gear right "
                "%.1f %%\n",
                heard * 100, median * 100, within3 * 100, gearAccuracy * 100);
    EXPECT_GT(heard, 0.9);
    EXPECT_LT(median, 0.02);
    EXPECT_GT(within3, 0.9);
    EXPECT_GT(gearAccuracy, 0.8);
    EXPECT_TRUE(reading.gearsNamed());
    // One line for each of the five gears in the profile.
    EXPECT_EQ(reading.lines.size(), 5u);
    EXPECT_FALSE(reading.clip);
}

TEST(EngineTracking, LeavesOutSilenceSpansAndTalkingButPinsWin) {
    const auto profile = EngineProfile::fourStrokeSingle();
    const double seconds = 8;
    auto sound = test::engineSound([](double) { return 6000.0; }, 0.5, seconds, EngineTracker::sampleRate);
    std::fill(sound.begin(), sound.begin() + 8000 * 2, 0.0f); // the first two seconds silent
    // One entry per second of the ride. Second 6 is then made speech while the engine tone goes on
    // underneath, so only the class can leave it out.
    std::vector<EngineAnalysis::SoundSecond> sounds(8, {90, 0, 0, "engine"});
    sounds[6] = {20, 80, 0, "speech"};
    const auto evidence = evidenceOf(sound, seconds, profile, sounds);

    EngineTuning tuning;
    // A span without a gear says that no engine runs there, although the tone continues.
    tuning.spans.push_back(EngineTuning::Span::make(4, 5, std::nullopt));
    // The pin lies in the silent part and names another rpm than the tone, so a reading of 4000
    // there can only come from the pin.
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
    // The same evidence read again: the talking second is heard once the setting is off, so the
    // speech class doesn't remove the sound itself.
    EXPECT_EQ(EngineTracking::track(*evidence, profile, tuning).sourceAt(6.5), Source::heard);

    // A stored span with its ends the wrong way round is read swapped.
    tuning.spans[0].start = 5;
    // The ends are written straight to the stored fields, so nothing that Span::make does with its
    // arguments takes part.
    tuning.spans[0].end = 4;
    EXPECT_EQ(EngineTracking::track(*evidence, profile, tuning).sourceAt(4.5), Source::none);
}

// Adds white noise of `level` to samples [from, to).
void addNoise(std::vector<float>& sound, size_t from, size_t to, float level) {
    // A fixed seed and a plain integer generator give the same noise on each platform. Unsigned
    // arithmetic wraps, so the multiplication is well defined.
    unsigned seed = 7;
    for (size_t i = from; i < std::min(to, sound.size()); ++i) {
        seed = seed * 1103515245 + 12345;
        // The shift binds before the mask. The 15 bits kept are 0 to 32767, which dividing by
        // 16384 and subtracting 1 maps to -1 up to just under 1, then scaled by level.
        sound[i] += level * (float(seed >> 16 & 0x7FFF) / 16384.0f - 1);
    }
}

// The synthesised geared ride, its evidence and its reading with default settings.
struct GearedRide {
    // Members are initialised in the order declared, and each needs the one before: the ride takes
    // its ratios from the profile, and the sound takes its rpm from the ride. Reordering them
    // would read members not yet built.
    EngineProfile profile = gearedSingle();
    test::SyntheticRide truth = test::SyntheticRide::through(profile.gearing->rpmPerMps(), 40);
    std::vector<float> sound =
        test::engineSound([this](double t) { return truth.rpmAt(t); }, profile.pulsesPerRev(), truth.seconds,
                          EngineTracker::sampleRate);

    std::shared_ptr<const EngineEvidence> evidence() const {
        // Built from the sound as it is at the call, so a test that adds noise must do so before
        // asking for the evidence.
        return evidenceOf(sound, truth.seconds, profile, {}, EngineEvidence::speedTrack(truth.gps));
    }
    // The gear of the ride's longest run.
    int steadiestGear() const {
        int best = 0;
        size_t longest = 0;
        for (size_t i = 0, run = 0; i < truth.gear.size(); ++i) {
            // The run restarts at 1 when the gear changes: gears 1, 1, 2, 2, 2 give runs 1, 2, 1,
            // 2, 3 and the answer 2. Of two equally long runs the first wins.
            run = i > 0 && truth.gear[i] == truth.gear[i - 1] ? run + 1 : 1;
            if (run > longest) longest = run, best = truth.gear[i];
        }
        return best;
    }
    // A time of the ride in `gear` with a run of at least `seconds` in it, moving.
    double middleOf(int gear, double seconds) const {
        // Starts a second in, where GPS speed is known. For 4 seconds it needs 40 frames in the
        // gear: if they begin at frame 100, the answer is 12.0. Speed is checked at the run's
        // first frame only.
        for (size_t i = 10; i + size_t(seconds * 10) < truth.gear.size(); ++i)
            if (std::all_of(truth.gear.begin() + long(i), truth.gear.begin() + long(i + size_t(seconds * 10)),
                            [&](int g) { return g == gear; }) &&
                truth.speed[i] > 3)
                return double(i) / 10 + seconds / 2;
        // No such run exists. Callers assert that the time is above zero before using it.
        return -1;
    }
};

// Frames of a reading (10 a second) whose line is `line`.
size_t framesOnLine(const EngineAnalysis& reading, int64_t line) {
    return size_t(std::count(reading.line.begin(), reading.line.end(), line));
}

TEST(EngineTracking, HiddenLinesCarryNoFramesAndMatchWithinTwoPerCent) {
    const GearedRide ride;
    const auto evidence = ride.evidence();
    const auto plain = EngineTracking::track(*evidence, ride.profile, EngineTuning());
    ASSERT_EQ(plain.lines.size(), 5u);
    // The address difference gives the line's index, which works because find_if passes references
    // into the vector itself. More than 20 frames, over two seconds, are needed so that losing
    // them means something.
    const auto found = std::find_if(plain.lines.begin(), plain.lines.end(), [&](const GearLine& line) {
        return !line.predicted && framesOnLine(plain, &line - plain.lines.data()) > 20;
    });
    ASSERT_NE(found, plain.lines.end());
    const auto index = int64_t(found - plain.lines.begin());
    // Hiding goes by ratio, not by index: 1.5 per cent off still hits the line and 5 per cent off
    // misses it.
    for (const auto& [factor, hidden] : {std::pair(1.0, true), {1.015, true}, {1.05, false}}) {
        EngineTuning tuning;
        tuning.hiddenLines = {found->rpmPerMps * factor};
        const auto reading = EngineTracking::track(*evidence, ride.profile, tuning);
        EXPECT_EQ(reading.lines, plain.lines) << "hidden lines are still listed";
        EXPECT_EQ(framesOnLine(reading, index) == 0, hidden) << factor;
    }
}

TEST(EngineTracking, KnownGearSpansAndFillingFromGears) {
    GearedRide ride;
    // Four seconds of second gear drowned in noise: too weak to be heard.
    const double noisy = ride.middleOf(2, 4);
    ASSERT_GT(noisy, 0);
    // The noise reaches half a second beyond the span on either side, so no clean engine sound is
    // left inside the span to be heard.
    const auto from = size_t((noisy - 2) * 8000), to = size_t((noisy + 2) * 8000);
    std::fill(ride.sound.begin() + long(from), ride.sound.begin() + long(to), 0.0f);
    addNoise(ride.sound, from, to, 0.3f);
    const auto evidence = ride.evidence();
    EngineTuning tuning;
    tuning.spans.push_back(EngineTuning::Span::make(noisy - 1.5, noisy + 1.5, 2));
    const auto given = EngineTracking::track(*evidence, ride.profile, tuning);
    // Filling needs both a gear, which the span supplies, and a GPS speed. Their product is the
    // rpm.
    EXPECT_EQ(given.sourceAt(noisy), Source::filled) << "filled from the gear the user gave";
    EXPECT_EQ(given.gearAt(noisy), 2);
    EXPECT_NEAR(*given.rpmAt(noisy), ride.truth.rpmAt(noisy), ride.truth.rpmAt(noisy) * 0.05)
        << "speed times the gear's ratio";

    tuning.fillFromGears = false;
    const auto unfilled = EngineTracking::track(*evidence, ride.profile, tuning);
    // With filling off the frame has neither a source nor an rpm, even though the gear was given.
    EXPECT_EQ(unfilled.sourceAt(noisy), Source::none);
    EXPECT_FALSE(unfilled.rpmAt(noisy));

    // A span naming a gear the ride has no line for changes nothing.
    tuning.fillFromGears = true;
    tuning.spans = {EngineTuning::Span::make(noisy - 1.5, noisy + 1.5, 9)};
    EXPECT_NE(EngineTracking::track(*evidence, ride.profile, tuning).gearAt(noisy), 9);
}

TEST(EngineTracking, GearRunsOfFewerThanTwelveFramesAreDropped) {
    const GearedRide ride;
    const auto evidence = ride.evidence();
    // Any gear but the true one will do, so a gear seen at that time must come from the span.
    const int steady = ride.steadiestGear(), other = steady == 1 ? 2 : 1;
    const double third = ride.middleOf(steady, 4);
    ASSERT_GT(third, 0);
    // 0.3 s holds far fewer than twelve frames, while 3 s holds well over that.
    for (const auto& [seconds, kept] : {std::pair(0.3, false), {3.0, true}}) {
        EngineTuning tuning;
        tuning.spans.push_back(EngineTuning::Span::make(third - seconds / 2, third + seconds / 2, other));
        const auto reading = EngineTracking::track(*evidence, ride.profile, tuning);
        EXPECT_EQ(reading.gearAt(third) == other, kept) << seconds;
        if (!kept) {
            // The frames in the middle get no gear at all; they don't go back to the gear around
            // them.
            EXPECT_FALSE(reading.gearAt(third)) << "a brief run loses its gear";
        }
    }
}

TEST(EngineTracking, ConfidenceScalesWithTheReadingsSetting) {
    GearedRide ride; // heard through noise, so confidence is not full everywhere
    addNoise(ride.sound, 0, ride.sound.size(), 1.5f);
    const auto evidence = ride.evidence();
    // Returns the mean confidence and the number of heard frames for one setting, and checks on
    // the way that confidences stay within 0 to 100.
    const auto summary = [&](double readings) {
        EngineTuning tuning;
        tuning.readings = readings;
        const auto reading = EngineTracking::track(*evidence, ride.profile, tuning);
        EXPECT_TRUE(std::all_of(reading.confidence.begin(), reading.confidence.end(),
                                [](int64_t c) { return c >= 0 && c <= 100; }));
        double confidence = 0;
        for (int64_t c : reading.confidence)
            confidence += double(c);
        const auto heard = std::count(reading.source.begin(), reading.source.end(), int64_t(Source::heard));
        return std::pair(confidence / double(reading.confidence.size()), heard);
    };
    const auto [strict, strictHeard] = summary(0);
    const auto [usual, usualHeard] = summary(0.5);
    const auto [lenient, lenientHeard] = summary(1);
    // Confidence must really rise as the threshold falls. The heard counts below may tie, since a
    // small change needn't carry any frame over the limit.
    EXPECT_LT(strict, usual);
    EXPECT_LT(usual, lenient);
    EXPECT_LE(strictHeard, usualHeard);
    EXPECT_LE(usualHeard, lenientHeard);
}

TEST(EngineTracking, OutputFramesAndEvidenceWithoutFrames) {
    const auto profile = EngineProfile::fourStrokeSingle();
    // 1000 samples are less than one window of 2048, so nothing is scored, but the reading still
    // has to span the 12.34 s.
    const auto empty = evidenceOf(std::vector<float>(1000), 12.34, profile);
    EXPECT_EQ(empty->scores.frames, 0);
    EngineTuning tuning;
    // The pin and the span have no analysis frame to act on and must pass without effect.
    tuning.pins.push_back(EngineTuning::Pin::make(3, 5000));
    tuning.spans.push_back(EngineTuning::Span::make(1, 2, 2));
    const auto reading = EngineTracking::track(*empty, profile, tuning);
    // 12.34 * 10 is cut to 123, plus the entry at time zero.
    ASSERT_EQ(reading.rpm.size(), 124u);
    EXPECT_TRUE(std::all_of(reading.line.begin(), reading.line.end(), [](int64_t l) { return l == -1; }));
    EXPECT_TRUE(std::all_of(reading.speed.begin(), reading.speed.end(), [](int64_t s) { return s == -1; }));
    EXPECT_TRUE(reading.lines.empty());
    EXPECT_EQ(reading.rate, 10);

    // With a window of 2048, entry 10 (1.0 s) reads analysis frame 17 (0.978 s).
    const auto evidence = evidenceOf(std::vector<float>(8000 * 3), 3, profile);
    EXPECT_EQ(evidence->tracker.window, 2048);
    // 0.128 + 17 * 0.05 = 0.978. Frame 18 at 1.028 is farther from 1.0, so the nearest frame is
    // the one read.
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
    // 16000 is still under the 16250 searched, yet it isn't covered, so more than the bare maximum
    // rpm has to fit.
    other.maxRPM = 16000;
    EXPECT_FALSE(evidence->covers(other));
    // A twin fires twice as often, so the same frequency means half the rpm.
    EXPECT_FALSE(evidence->covers(EngineProfile::fourStrokeTwin()));
    EXPECT_EQ(evidenceOf(std::vector<float>(8000), 1, EngineProfile::twoStrokeSingle())->tracker.window,
              1024);
}

TEST(EngineTracking, SpeedTrackNeedsTwentyGoodPoints) {
    std::vector<GPSPoint> points;
    for (int i = 0; i < 19; ++i)
        points.push_back({double(i), 47 + i * 1e-4, 8, 0, 10.0 + (i % 2) * 2, 3, 1.0});
    // 19 points are one too few; the point added next is enough.
    EXPECT_FALSE(EngineEvidence::speedTrack(points));
    points.push_back({19, 47 + 19e-4, 8, 0, 10, 3, 1.0});
    const auto speed = EngineEvidence::speedTrack(points);
    ASSERT_TRUE(speed);
    // Halfway between 10 at 0 s and 12 at 1 s. Times before the first point or after the last have
    // no speed.
    EXPECT_NEAR(*(*speed)(0.5), 11, 1e-9);
    EXPECT_FALSE((*speed)(-1));
    EXPECT_FALSE((*speed)(25));
    points.push_back({20, 47 + 20e-4, 8, 0, 10, 3, 1.0});
    // One point was added first, so 20 remain and the track still exists. Between 2 s and 4 s the
    // gap is too wide to interpolate, while 4.5 s lies between good neighbours.
    points.erase(points.begin() + 3); // a 2 s gap
    const auto gapped = EngineEvidence::speedTrack(points);
    ASSERT_TRUE(gapped);
    EXPECT_FALSE((*gapped)(2.5));
    EXPECT_TRUE((*gapped)(4.5));
}

} // namespace
} // namespace vexa
