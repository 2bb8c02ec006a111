/*
 * Cuts a stream of samples into 16000-sample windows for a sound classifier and gathers its
 * answers into one entry per second. start comes first, since it hooks up the callbacks and
 * discards a classifier that will not run, after which feed and finish do nothing. Answers land in
 * the Results object, which the callbacks and finish share under its lock; finish sends the
 * remaining samples, then waits for completion or the time limit.
 */
#include "Engine/SoundLabeler.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

namespace vexa {
namespace {

constexpr size_t windowSamples = 16000;
// Seconds past this (about four months) are not a ride's; a result there is ignored.
constexpr double lastSecond = 1e7;

// The clamp holds a confidence outside 0 to 1 within 0 to 100 percent; 0.347 becomes 35.
int64_t wholePercent(double confidence) {
    return int64_t(std::round(std::clamp(confidence, 0.0, 1.0) * 100));
}

} // namespace

struct SoundLabeler::Results {
    std::mutex lock;
    std::condition_variable signal;
    bool done = false;
    std::map<int64_t, EngineAnalysis::SoundSecond> seconds;

    void finishUp() {
        {
            // done changes under the lock, so a waiter cannot miss the signal between testing done
            // and going to sleep.
            std::lock_guard guard(lock);
            done = true;
        }
        signal.notify_all();
    }

    void receive(const sound::ClassificationResult& result) {
        // A start just below zero is let through and rounds to second 0, as -0.3 does; the upper
        // bound also limits how long a list finish can allocate.
        if (!std::isfinite(result.start) || result.start < -0.5 || result.start > lastSecond) return;
        double engine = 0, speech = 0, wind = 0;
        for (const auto& c : result.classifications) {
            // Each group takes its strongest label, not the sum: engine 0.4 and truck 0.6 give 60.
            if (engineLabels().contains(c.identifier)) engine = std::max(engine, c.confidence);
            if (speechLabels().contains(c.identifier)) speech = std::max(speech, c.confidence);
            if (windLabels().contains(c.identifier)) wind = std::max(wind, c.confidence);
        }
        EngineAnalysis::SoundSecond second{
            wholePercent(engine), wholePercent(speech), wholePercent(wind),
            result.classifications.empty() ? std::string() : result.classifications.front().identifier};
        const auto index = int64_t(std::round(result.start));
        std::lock_guard guard(lock);
        // A later result for the same second replaces the earlier one.
        seconds[index] = std::move(second);
    }
};

const std::set<std::string, std::less<>>& SoundLabeler::engineLabels() {
    static const std::set<std::string, std::less<>> labels = {"motorcycle",
                                                              "engine",
                                                              "engine_accelerating_revving",
                                                              "engine_idling",
                                                              "engine_starting",
                                                              "engine_knocking",
                                                              "race_car",
                                                              "car_passing_by",
                                                              "chainsaw",
                                                              "lawn_mower",
                                                              "motorboat_speedboat",
                                                              "vehicle",
                                                              "truck"};
    return labels;
}

const std::set<std::string, std::less<>>& SoundLabeler::speechLabels() {
    static const std::set<std::string, std::less<>> labels = {
        "speech",   "shout",      "yell",       "laughter",          "chuckle_chortle",
        "giggling", "whispering", "battle_cry", "children_shouting", "conversation"};
    return labels;
}

const std::set<std::string, std::less<>>& SoundLabeler::windLabels() {
    static const std::set<std::string, std::less<>> labels = {"wind", "wind_noise_microphone",
                                                              "wind_rustling_leaves"};
    return labels;
}

SoundLabeler::SoundLabeler(std::unique_ptr<sound::SoundClassifier> classifier,
                           std::chrono::milliseconds limit)
    : classifier_(std::move(classifier)), limit_(limit), results_(std::make_shared<Results>()) {}

SoundLabeler::~SoundLabeler() = default;

bool SoundLabeler::start() {
    if (!classifier_) return false;
    // The callbacks hold only a weak pointer, so one arriving after this object is gone finds
    // nothing and returns.
    std::weak_ptr<Results> results = results_;
    sound::ClassificationObserver observer;
    observer.result = [results](const sound::ClassificationResult& result) {
        if (auto alive = results.lock()) alive->receive(result);
    };
    observer.failed = [results](const std::string&) {
        if (auto alive = results.lock()) alive->finishUp();
    };
    observer.completed = [results] {
        if (auto alive = results.lock()) alive->finishUp();
    };
    if (classifier_->start(std::move(observer))) return true;
    classifier_.reset();
    return false;
}

void SoundLabeler::feed(std::span<const float> samples) {
    if (!classifier_) return;
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    size_t used = 0;
    // Full windows are sent and the rest waits: 40000 pending samples give two windows and leave
    // 8000. One erase after the loop saves moving the remainder for every window.
    for (; pending_.size() - used >= windowSamples; used += windowSamples) {
        classifier_->analyze(std::span<const float>(pending_.data() + used, windowSamples), position_);
        position_ += int64_t(windowSamples);
    }
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(used));
}

std::vector<EngineAnalysis::SoundSecond> SoundLabeler::finish() {
    if (!classifier_) return {};
    if (!pending_.empty()) {
        classifier_->analyze(pending_, position_);
        position_ += int64_t(pending_.size());
        pending_.clear();
    }
    classifier_->complete();
    // Taken after complete(), so a callback that runs inside that call can still get the lock.
    std::unique_lock guard(results_->lock);
    // On a timeout the results so far are used; the lock stays held while they are read, since
    // callbacks may still write.
    results_->signal.wait_for(guard, limit_, [&] { return results_->done; });
    if (results_->seconds.empty()) return {};
    const int64_t last = results_->seconds.rbegin()->first;
    std::vector<EngineAnalysis::SoundSecond> seconds(size_t(std::max<int64_t>(last, 0) + 1));
    for (const auto& [index, second] : results_->seconds)
        if (index >= 0) seconds[size_t(index)] = second;
    return seconds;
}

} // namespace vexa
