#pragma once

#include "Engine/EngineAnalysis.h"
#include "platform/sound/SoundClassifier.h"

#include <chrono>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace vexa {

// Tells for every second of a ride's sound how much of it is engine, speech
// and wind, from a sound classifier fed one-second windows at 16 kHz. Made for
// one reading and used once: start, feed in the order of the sound, finish.
class SoundLabeler {
  public:
    static const std::set<std::string, std::less<>>& engineLabels();
    static const std::set<std::string, std::less<>>& speechLabels();
    static const std::set<std::string, std::less<>>& windLabels();

    // `limit` bounds how long finish() waits for the classifier to complete.
    explicit SoundLabeler(std::unique_ptr<sound::SoundClassifier> classifier,
                          std::chrono::milliseconds limit = std::chrono::seconds(30));
    ~SoundLabeler();
    SoundLabeler(const SoundLabeler&) = delete;
    SoundLabeler& operator=(const SoundLabeler&) = delete;

    // False when there is no classifier or it cannot start: then no labels.
    bool start();
    void feed(std::span<const float> samples);
    // One entry per second from 0 to the last second with a result, a second
    // without one all zeros; empty when no result came.
    std::vector<EngineAnalysis::SoundSecond> finish();

  private:
    struct Results;

    std::unique_ptr<sound::SoundClassifier> classifier_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<Results> results_; // shared with the classifier's callbacks, which may outlive us
    int64_t position_ = 0;             // samples handed to the classifier
    std::vector<float> pending_;
};

} // namespace vexa
