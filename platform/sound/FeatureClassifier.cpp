/*
 * Scores a window of sound for four classes by smooth thresholds on its features, on a worker
 * thread fed through a bounded queue. analyze copies samples in and blocks while the queue is
 * full; the worker takes them out in order until it meets an entry marked last, pushed by complete
 * or the destructor. lock_ guards the queue alone, so the observer must be set before the thread
 * starts and is called with the lock free.
 */
#include "platform/sound/FeatureClassifier.h"

#include <algorithm>

namespace vexa::sound {
namespace {

// Windows waiting for the worker; the feeder waits beyond this, so memory stays bounded.
constexpr size_t mostQueued = 32;
// Windows shorter than this are not judged.
constexpr size_t shortestWindow = 4000;

// 0 below a, 1 above b, a smooth step between.
double step(double a, double b, double x) {
    // With a = -70 and b = -55, x = -62.5 gives t = 0.5 and a result of 0.5.
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

} // namespace

std::vector<Classification> FeatureClassifier::classify(const SoundFeatures& f) {
    const double audible = step(-70, -55, f.level);
    const double harmonic = step(0.4, 1.2, f.combSalience);
    const double syllables = step(0.4, 0.8, f.modulation);
    // Full syllable modulation leaves a tenth of the engine score.
    const double engine = audible * harmonic * (1 - 0.9 * syllables);
    const double speech =
        audible * syllables * step(0.05, 0.25, f.formantShare) * (1 - step(1.5, 3.0, f.combSalience));
    const double wind =
        audible * step(0.7, 0.9, f.lowShare) * (1 - step(0.45, 1.2, f.combSalience)) * (1 - syllables);
    std::vector<Classification> classes = {
        {"engine", engine}, {"speech", speech}, {"wind", wind}, {"silence", 1 - audible}};
    // Stable, so equal scores keep the order listed above.
    std::stable_sort(classes.begin(), classes.end(), [](const Classification& a, const Classification& b) {
        return a.confidence > b.confidence;
    });
    return classes;
}

FeatureClassifier::~FeatureClassifier() {
    {
        // Waiting windows are dropped, but one already being classified still reports, and
        // completed is called before the join returns.
        std::lock_guard guard(lock_);
        queue_.clear();
        queue_.push_back({{}, 0, true});
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool FeatureClassifier::start(ClassificationObserver observer) {
    observer_ = std::move(observer);
    worker_ = std::thread([this] { work(); });
    return true;
}

void FeatureClassifier::analyze(std::span<const float> samples, int64_t framePosition) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return queue_.size() < mostQueued; });
    queue_.push_back({std::vector<float>(samples.begin(), samples.end()), framePosition, false});
    changed_.notify_all();
}

void FeatureClassifier::complete() {
    std::lock_guard guard(lock_);
    // Skips the size limit, so this never blocks.
    queue_.push_back({{}, 0, true});
    changed_.notify_all();
}

void FeatureClassifier::work() {
    for (;;) {
        Window window;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return !queue_.empty(); });
            window = std::move(queue_.front());
            queue_.pop_front();
        }
        // Wakes a feeder waiting for room in analyze.
        changed_.notify_all();
        if (window.last) break;
        if (window.samples.size() < shortestWindow || !observer_.result) continue;
        ClassificationResult result;
        result.start = double(window.position) / sampleRate;
        result.duration = double(window.samples.size()) / sampleRate;
        result.classifications = classify(SoundFeatures::of(window.samples));
        observer_.result(result);
    }
    if (observer_.completed) observer_.completed();
}

} // namespace vexa::sound
