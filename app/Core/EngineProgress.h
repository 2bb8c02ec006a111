#pragma once

#include <functional>
#include <mutex>

namespace vexa::app {

// Hands one reading's progress to the main thread in whole percents, and only
// when the whole percent changes (up or down); the first value always passes.
// `send` may be called from any thread; `post` receives pct / 100 and must
// carry it to the main thread itself.
class EngineProgress {
  public:
    explicit EngineProgress(std::function<void(double)> post) : post_(std::move(post)) {}

    void send(double fraction);

  private:
    std::function<void(double)> post_;
    std::mutex lock_;
    int last_ = -1;
};

} // namespace vexa::app
