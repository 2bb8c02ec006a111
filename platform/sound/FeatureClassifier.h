#pragma once

#include "platform/sound/SoundClassifier.h"
#include "platform/sound/SoundFeatures.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vexa::sound {

// Our own small classifier of one-second windows, from spectral features:
// "engine" (a steady harmonic comb), "speech" (syllable-rate loudness changes
// with energy in the formant band) and "wind" (low-frequency rumble without
// harmonics or syllables), plus "silence" for windows too quiet to judge.
// Windows are classified in order on a thread of its own, so decoding goes on
// meanwhile; results and the completion arrive on that thread.
class FeatureClassifier : public SoundClassifier {
  public:
    FeatureClassifier() = default;
    ~FeatureClassifier() override;

    bool start(ClassificationObserver observer) override;
    void analyze(std::span<const float> samples, int64_t framePosition) override;
    void complete() override;

    // The classes of one window's features, most confident first.
    static std::vector<Classification> classify(const SoundFeatures& features);

  private:
    struct Window {
        std::vector<float> samples;
        int64_t position = 0;
        bool last = false;
    };

    void work();

    ClassificationObserver observer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Window> queue_;
    std::thread worker_;
};

} // namespace vexa::sound
