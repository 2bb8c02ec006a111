#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vexa::sound {

// One class of a result: its identifier and a confidence from 0 to 1.
struct Classification {
    std::string identifier;
    double confidence = 0;
};

// The classes heard in one window of sound, most confident first.
struct ClassificationResult {
    double start = 0;    // s from the first sample analysed
    double duration = 0; // s
    std::vector<Classification> classifications;
};

// Receives a classifier's results, possibly on the classifier's own threads.
struct ClassificationObserver {
    std::function<void(const ClassificationResult&)> result;
    std::function<void(const std::string&)> failed;
    std::function<void()> completed;
};

// Classifies mono 32-bit float sound at 16000 samples per second in windows
// of one second. Calls: start once, analyze in the order of the sound, then
// complete once, after which the observer hears `completed` (or `failed`).
class SoundClassifier {
  public:
    static constexpr double sampleRate = 16000;

    virtual ~SoundClassifier() = default;

    // False when the classifier is not available; nothing else may be called then.
    virtual bool start(ClassificationObserver observer) = 0;
    // `samples` begin `framePosition` samples into the sound.
    virtual void analyze(std::span<const float> samples, int64_t framePosition) = 0;
    virtual void complete() = 0;
};

} // namespace vexa::sound
