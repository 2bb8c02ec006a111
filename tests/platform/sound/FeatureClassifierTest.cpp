/*
 * Feeds made-up engine, speech and wind sounds and silence to the classifier and checks which
 * label comes first. One test judges separate one-second windows directly through the static
 * classify. The other goes through the streaming calls in their order, start, analyze and
 * complete, and collects what the observer receives.
 */
#include "platform/sound/FeatureClassifier.h"

#include "support/EngineSound.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace vexa::sound {
namespace {

constexpr double rate = SoundClassifier::sampleRate;

// A label missing from the list counts as 0, so a result without engine passes the check for
// little engine.
double confidence(const std::vector<Classification>& classes, const std::string& identifier) {
    for (const auto& c : classes)
        if (c.identifier == identifier) return c.confidence;
    return 0;
}

TEST(FeatureClassifier, TellsEngineSpeechAndWindApart) {
    struct Case {
        const char* name;
        std::vector<float> sound;
        const char* top;
    };
    // Gives a speed curve that ignores the time. The inner lambda copies rpm because it is used
    // after the outer call has returned.
    const auto steady = [](double rpm) { return [rpm](double) { return rpm; }; };
    const std::vector<Case> cases = {
        {"single at 6000", test::engineSound(steady(6000), 0.5, 3, rate), "engine"},
        {"single at idle", test::engineSound(steady(1500), 0.5, 3, rate), "engine"},
        {"twin at 9000", test::engineSound(steady(9000), 1, 3, rate), "engine"},
        {"ramping single", test::engineSound([](double t) { return 3000 + 1000 * t; }, 0.5, 3, rate),
         "engine"},
        {"talking", test::speechSound(6, rate), "speech"},
        {"wind", test::windSound(4, rate), "wind"},
        {"talking over a quiet engine",
         test::mixed(test::engineSound([](double t) { return 4000 + 800 * t; }, 0.5, 6, rate, 0.015),
                     test::speechSound(6, rate, 0.15, 150)),
         "speech"},
        {"talking over an engine",
         test::mixed(test::engineSound(steady(6000), 0.5, 3, rate, 0.05), test::speechSound(3, rate)),
         "engine"},
        {"silence", std::vector<float>(32000, 0.0f), "silence"},
        {"a -75 dB hum", test::engineSound(steady(6000), 0.5, 2, rate, 0.0002, 0), "silence"},
    };
    // Windows are 16000 samples long and do not overlap, and a shorter tail is skipped. A sound of
    // 48000 samples is judged three times, and each window must get the right label by itself.
    for (const auto& c : cases)
        for (size_t start = 0; start + 16000 <= c.sound.size(); start += 16000) {
            const auto classes =
                FeatureClassifier::classify(SoundFeatures::of({c.sound.data() + start, 16000}));
            EXPECT_EQ(classes.front().identifier, c.top) << c.name << " second " << start / 16000;
            if (std::string(c.top) == "speech") {
                // The talking rule of the engine reading: speech ≥ 60 %, engine < 35 %.
                EXPECT_GE(confidence(classes, "speech"), 0.6) << c.name;
                EXPECT_LT(confidence(classes, "engine"), 0.35) << c.name;
            } else if (std::string(c.top) != "silence") {
                // Silence is left out: it only has to come first, with no minimum confidence.
                EXPECT_GE(classes.front().confidence, 0.5) << c.name;
            }
        }
}

TEST(FeatureClassifier, PostsOneResultPerWindowAndCompletes) {
    FeatureClassifier classifier;
    std::mutex lock;
    std::condition_variable done;
    bool completed = false;
    std::map<double, std::string> tops;
    ClassificationObserver observer;
    // Results may arrive on another thread, so the callbacks and the waiting test share the map
    // and the flag under one mutex.
    observer.result = [&](const ClassificationResult& result) {
        std::lock_guard guard(lock);
        tops[result.start] = result.classifications.front().identifier;
    };
    observer.completed = [&] {
        std::lock_guard guard(lock);
        completed = true;
        done.notify_all();
    };
    ASSERT_TRUE(classifier.start(observer));
    const auto wind = test::windSound(2, rate);
    const auto engine = test::engineSound([](double) { return 6000.0; }, 0.5, 1.5, rate);
    // The last argument is the position of the first sample, while results are keyed by seconds:
    // 16000 becomes 1 and 32000 becomes 2.
    classifier.analyze({wind.data(), 16000}, 0);
    classifier.analyze({engine.data(), 16000}, 16000);
    classifier.analyze({engine.data() + 16000, 8000}, 32000); // a half-second tail
    // 100 samples are about 6 ms at 16 kHz. They must add no entry, so the map below has no key
    // 2.5.
    classifier.analyze({wind.data() + 16000, 100}, 40000);    // too short to judge
    classifier.complete();
    std::unique_lock guard(lock);
    // The predicate covers a completion that came before the wait as well as a false wake-up, and
    // the time limit turns a missing completion into a failure and not a hang.
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(10), [&] { return completed; }));
    EXPECT_EQ(tops, (std::map<double, std::string>{{0, "wind"}, {1, "engine"}, {2, "engine"}}));
}

} // namespace
} // namespace vexa::sound
