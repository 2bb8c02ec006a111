/*
 * Drives the labeler with a scripted classifier in place of a real one. Samples are fed in blocks
 * of 16000, the remainder goes out in finish, and the results that come back on another thread are
 * gathered into one entry per second. Starting comes first, since it hands over the observer that
 * the results are posted to.
 */
#include "Engine/SoundLabeler.h"

#include <gtest/gtest.h>
#include <thread>

namespace vexa {
namespace {

// Records what it is given and, on complete(), posts its scripted results
// from a thread of its own, then completes (or, when `silent`, never does).
class FakeClassifier : public sound::SoundClassifier {
  public:
    // Shared with the test, because the labeler takes ownership of the classifier itself.
    struct Log {
        std::vector<std::pair<int64_t, size_t>> analysed; // position, sample count
    };

    FakeClassifier(std::shared_ptr<Log> log, std::vector<sound::ClassificationResult> results,
                   bool available = true, bool silent = false)
        : log_(std::move(log)), results_(std::move(results)), available_(available), silent_(silent) {}
    // The thread uses this object's members, and destroying a joinable std::thread would terminate
    // the program.
    ~FakeClassifier() override {
        if (poster_.joinable()) poster_.join();
    }

    bool start(sound::ClassificationObserver observer) override {
        observer_ = std::move(observer);
        return available_;
    }
    void analyze(std::span<const float> samples, int64_t position) override {
        log_->analysed.emplace_back(position, samples.size());
    }
    // Returns at once while results arrive later, so finish has to wait for completed() rather
    // than rely on this call.
    void complete() override {
        poster_ = std::thread([this] {
            for (const auto& result : results_)
                observer_.result(result);
            if (!silent_) observer_.completed();
        });
    }

  private:
    std::shared_ptr<Log> log_;
    std::vector<sound::ClassificationResult> results_;
    bool available_, silent_;
    sound::ClassificationObserver observer_;
    std::thread poster_;
};

sound::ClassificationResult result(double start, std::vector<sound::Classification> classes) {
    return {start, 1, std::move(classes)};
}

TEST(SoundLabeler, FeedsWholeSecondsAndTheTailAtTheEnd) {
    auto log = std::make_shared<FakeClassifier::Log>();
    SoundLabeler labeler(std::make_unique<FakeClassifier>(log, std::vector<sound::ClassificationResult>{}));
    ASSERT_TRUE(labeler.start());
    // 40000 samples make two whole blocks; the other 8000 wait until finish sends them from
    // position 32000.
    labeler.feed(std::vector<float>(40000));
    using Calls = std::vector<std::pair<int64_t, size_t>>;
    EXPECT_EQ(log->analysed, (Calls{{0, 16000}, {16000, 16000}}));
    EXPECT_TRUE(labeler.finish().empty()); // no results at all
    EXPECT_EQ(log->analysed, (Calls{{0, 16000}, {16000, 16000}, {32000, 8000}}));

    auto log2 = std::make_shared<FakeClassifier::Log>();
    SoundLabeler second(std::make_unique<FakeClassifier>(log2, std::vector<sound::ClassificationResult>{}));
    ASSERT_TRUE(second.start());
    // One sample short of a block sends nothing, and the next single sample completes it, so
    // leftovers are kept between feeds.
    second.feed(std::vector<float>(15999));
    EXPECT_TRUE(log2->analysed.empty());
    second.feed(std::vector<float>(1));
    EXPECT_EQ(log2->analysed, (Calls{{0, 16000}}));
}

TEST(SoundLabeler, CollectsResultsPostedFromAnotherThread) {
    // Starts round to the nearest second, halves upwards: 0.8 goes to second 1, 2.5 to 3 and 2.49
    // to 2, and they need not arrive in order. Scores become rounded percentages, 0.625 giving 63.
    // Each group keeps its strongest class, so engine_idling at 0.81 hides race_car at 0.42. Music
    // belongs to none of the three groups, yet still names second 2 as its top class, while truck
    // gives that second its engine score of 20.
    const std::vector<sound::ClassificationResult> results = {
        result(0, {{"engine_idling", 0.81}, {"race_car", 0.42}, {"speech", 0.604}}),
        result(0.8, {{"speech", 0.625}, {"wind_noise_microphone", 0.3}}),
        result(2.5, {{"wind", 0.5}}),
        result(2.49, {{"music", 0.9}, {"truck", 0.2}}),
    };
    SoundLabeler labeler(std::make_unique<FakeClassifier>(std::make_shared<FakeClassifier::Log>(), results));
    ASSERT_TRUE(labeler.start());
    labeler.feed(std::vector<float>(48000));
    const auto seconds = labeler.finish();
    using Second = EngineAnalysis::SoundSecond;
    EXPECT_EQ(
        seconds,
        (std::vector<Second>{
            {81, 60, 0, "engine_idling"}, {0, 63, 30, "speech"}, {20, 0, 0, "music"}, {0, 0, 50, "wind"}}));
}

TEST(SoundLabeler, LeavesSecondsWithoutResultsEmpty) {
    const std::vector<sound::ClassificationResult> results = {
        result(0, {{"engine", 0.9}}), result(1, {{"engine", 0.8}}), result(3, {{"yell", 0.7}})};
    SoundLabeler labeler(std::make_unique<FakeClassifier>(std::make_shared<FakeClassifier::Log>(), results));
    ASSERT_TRUE(labeler.start());
    const auto seconds = labeler.finish();
    // The latest start, 3, sets the length to four; second 2 got no result and keeps default
    // values.
    ASSERT_EQ(seconds.size(), 4u);
    EXPECT_EQ(seconds[2], EngineAnalysis::SoundSecond());
    EXPECT_EQ(seconds[3].speech, 70);
}

TEST(SoundLabeler, GivesUpOnAClassifierThatNeverCompletes) {
    const std::vector<sound::ClassificationResult> results = {result(0, {{"engine", 0.9}})};
    // The classifier is available but silent: it posts its result and never calls completed(), so
    // only the 50 ms limit ends the wait.
    SoundLabeler labeler(
        std::make_unique<FakeClassifier>(std::make_shared<FakeClassifier::Log>(), results, true, true),
        std::chrono::milliseconds(50));
    ASSERT_TRUE(labeler.start());
    // A finish that waited on would never return.
    const auto seconds = labeler.finish();
    // Whether the one result beats the limit depends on thread timing, so both none and one must
    // pass.
    EXPECT_LE(seconds.size(), 1u); // what arrived in time
}

TEST(SoundLabeler, WithoutAClassifierThereAreNoLabels) {
    SoundLabeler missing(nullptr);
    EXPECT_FALSE(missing.start());
    SoundLabeler unavailable(std::make_unique<FakeClassifier>(
        std::make_shared<FakeClassifier::Log>(), std::vector<sound::ClassificationResult>{}, false));
    EXPECT_FALSE(unavailable.start());
    // Feeding and finishing after a refused start must still work and yield nothing.
    unavailable.feed(std::vector<float>(20000));
    EXPECT_TRUE(unavailable.finish().empty());
}

} // namespace
} // namespace vexa
