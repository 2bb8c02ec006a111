#include "Engine/SoundLabeler.h"
#include "platform/media/AudioDecoder.h"
#include "platform/sound/FeatureClassifier.h"
#include "support/EngineSound.h"
#include "support/Fixtures.h"
#include "support/SpokenWords.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

constexpr double rate = sound::SoundClassifier::sampleRate;

// The share of a sound's seconds that the engine reading counts as talking,
// through our labeller and classifier.
double talkingShare(const std::vector<float>& sound) {
    SoundLabeler labeler(std::make_unique<sound::FeatureClassifier>());
    if (!labeler.start()) return -1;
    labeler.feed(sound);
    const auto seconds = labeler.finish();
    if (seconds.empty()) return -1;
    double talking = 0;
    for (const auto& second : seconds)
        talking += second.isTalking();
    return talking / double(seconds.size());
}

// "Leave out talking" is on by default, so a second of engine taken for talking
// loses its RPM: real speech (espeak-ng, five voices) must count as talking
// alone and over a quiet engine, and engines and the real camera sound never.
TEST(SpokenSoundLabels, SpeechInSeveralVoicesIsTalkingAndEnginesNeverAre) {
    if (!test::spoken("test", "en-us", rate)) GTEST_SKIP() << "espeak-ng is not installed";
    std::vector<float> talk;
    for (size_t v = 0; v < test::testVoices().size(); ++v) {
        const auto said = test::spoken(test::testSentences()[v % test::testSentences().size()],
                                       test::testVoices()[v], rate);
        ASSERT_TRUE(said);
        const auto level = test::atLevel(*said, 0.1);
        EXPECT_GE(talkingShare(level), 0.75) << test::testVoices()[v];
        talk.insert(talk.end(), level.begin(), level.end());
    }
    auto quietEngine = test::engineSound([](double t) { return 4000 + 100 * t; }, 0.5,
                                         double(talk.size()) / rate, rate, 0.01);
    quietEngine.resize(talk.size());
    EXPECT_GE(talkingShare(test::mixed(talk, quietEngine)), 0.75) << "over an engine a tenth as loud";

    for (double level : {0.1, 0.01})
        for (double rpm : {1400.0, 6000.0, 11000.0})
            EXPECT_EQ(talkingShare(test::engineSound([rpm](double) { return rpm; }, 0.5, 4, rate, level)), 0)
                << rpm << " RPM at " << level;
    const auto camera = media::AudioDecoder::decodeAll(test::fixture("camera/karma.mp4"), 0, {int(rate), 1});
    ASSERT_TRUE(camera);
    EXPECT_EQ(talkingShare(*camera), 0) << "the drone's motors";
}

} // namespace
} // namespace vexa
