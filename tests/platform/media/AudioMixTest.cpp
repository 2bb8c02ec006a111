/*
 * Checks the volume an audio mix gives a track over time, asked for at one time or for a run of
 * samples, and how a mix finds the parameters for a track ID.
 */
#include "platform/media/AudioMix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vexa::media {

TEST(AudioMix, VolumeHoldsBeforeTheFirstRampAndAfterEachRamp) {
    AudioMixInputParameters input(2);
    input.setVolumeRamp(0.2f, 1.0f, {MediaTime(1, 1), MediaTime(2, 1)});
    input.setVolumeRamp(1.0f, 0.0f, {MediaTime(5, 1), MediaTime(1, 1)});
    struct Case {
        double t;
        float volume;
    };
    // Inside a ramp the volume is linear: at 2 s, halfway through 1..3 s, it is 0.2 + 0.5 * 0.8 =
    // 0.6.
    for (const Case c : {Case{0, 0.2f}, {1, 0.2f}, {2, 0.6f}, {3, 1}, {4, 1}, {5.5, 0.5f}, {6, 0}, {100, 0}})
        EXPECT_NEAR(input.volume(*MediaTime::fromSeconds(c.t)), c.volume, 1e-6) << "at " << c.t;

    std::vector<float> gains(4);
    // Sample 96000 at 48000 Hz is 2 s, so the first gain matches the 0.6 above.
    input.volumes(48000 * 2, 48000, gains.data(), gains.size());
    EXPECT_NEAR(gains[0], 0.6f, 1e-6);
    EXPECT_GT(gains[3], gains[0]);
}

TEST(AudioMix, StepsReplaceRampsAtTheSameTimeAndUnlistedTracksPlayAtOne) {
    AudioMixInputParameters input(1);
    input.setVolume(0.5f, MediaTime::zero());
    input.setVolumeRamp(0.5f, 0.5f, {MediaTime(2, 1), MediaTime(1, 1)});
    input.setVolume(0.25f, MediaTime(2, 1));
    input.setVolume(std::numeric_limits<float>::quiet_NaN(), MediaTime(4, 1));
    // Four calls leave three entries, because the step at 2 s replaces the ramp there. The NaN
    // step is kept but plays as 0.
    ASSERT_EQ(input.ramps().size(), 3u);
    EXPECT_FLOAT_EQ(input.volume(MediaTime(1, 1)), 0.5f);
    EXPECT_FLOAT_EQ(input.volume(MediaTime(3, 1)), 0.25f);
    EXPECT_FLOAT_EQ(input.volume(MediaTime(5, 1)), 0.0f);

    AudioMix mix;
    mix.inputParameters.push_back(input);
    EXPECT_EQ(mix.parameters(1), &mix.inputParameters[0]);
    EXPECT_EQ(mix.parameters(2), nullptr);
    EXPECT_FLOAT_EQ(AudioMixInputParameters(3).volume(MediaTime(1, 1)), 1.0f);
}

} // namespace vexa::media
