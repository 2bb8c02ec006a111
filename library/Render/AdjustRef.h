#pragma once

#include "Render/ImageAdjustments.h"

#include <functional>
#include <mutex>
#include <optional>

namespace vexa {

// The live colour of one lane and its before/after divider (a fraction of the
// lane's width from the left, or none). Edited on the main thread and read by
// the compositor once per frame; each read or write holds the lock only for
// the copy.
class AdjustRef {
  public:
    explicit AdjustRef(ImageAdjustments value = {}) : value_(value) {}

    ImageAdjustments value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void setValue(const ImageAdjustments& value) {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    // Not atomic: reads, changes the copy outside the lock and writes back, so
    // a write from another thread in between is lost. One writer (the main
    // thread) makes that harmless; never call it from two threads at once.
    void update(const std::function<void(ImageAdjustments&)>& change) {
        ImageAdjustments value = this->value();
        change(value);
        setValue(value);
    }

    std::optional<double> split() const {
        std::lock_guard lock(mutex_);
        return split_;
    }
    // Brought into 0...1; a value that is not a number removes the divider.
    void setSplit(std::optional<double> split);

  private:
    mutable std::mutex mutex_;
    ImageAdjustments value_;
    std::optional<double> split_;
};

} // namespace vexa
