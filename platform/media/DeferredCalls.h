#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace vexa::media {

// Callbacks gathered while a lock is held and run once it is released, so
// callers' code never runs under the lock.
class DeferredCalls {
  public:
    void add(std::function<void()> call) { calls_.push_back(std::move(call)); }
    void run() {
        for (auto& call : calls_)
            call();
        calls_.clear();
    }
    bool empty() const { return calls_.empty(); }

  private:
    std::vector<std::function<void()>> calls_;
};

} // namespace vexa::media
