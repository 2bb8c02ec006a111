#pragma once

#include "Render/FramingSet.h"

#include <functional>
#include <mutex>

namespace vexa {

// The live crop of one lane: the workspace writes it while the user drags and
// the compositor reads it on every frame. The lock is held only for the copy.
class FramingRef {
  public:
    explicit FramingRef(Framing framing = Framing::centered()) : value_(framing) {}

    Framing value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void setValue(const Framing& framing) {
        std::lock_guard lock(mutex_);
        value_ = framing;
    }
    // Not atomic: reads, changes the copy outside the lock and writes back, so
    // a write from another thread in between is lost. One writer (the main
    // thread) makes that harmless; never call it from two threads at once.
    void update(const std::function<void(Framing&)>& change) {
        Framing framing = value();
        change(framing);
        setValue(framing);
    }

  private:
    mutable std::mutex mutex_;
    Framing value_;
};

} // namespace vexa
