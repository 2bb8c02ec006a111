#pragma once

#include "Project/Photo.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vexa {

// The photos of a montage by the time they show, decoded on the worker pool a
// little ahead of the frames being drawn, so the compositor finds every photo
// decoded, not only the first few. Shared by the montage's render plans;
// reach() may be called from any thread.
class PhotoSchedule {
  public:
    struct Entry {
        std::shared_ptr<const Photo> photo;
        int maxPixel = 0; // longest side decoded
        double start = 0; // composition seconds it shows from…
        double end = 0;   // …and until
    };

    // How far ahead of the frame being drawn photos are decoded.
    static constexpr double ahead = 10;

    explicit PhotoSchedule(std::vector<Entry> entries);

    // Frames are being drawn at `time`: decodes the photos showing from then
    // to `ahead` seconds later, unless that stretch was asked for already.
    // Returns at once.
    void reach(double time) const;

    // The photos showing within [from, until), in time order.
    std::vector<const Entry*> showing(double from, double until) const;

  private:
    std::vector<Entry> entries_; // by start
    mutable std::mutex mutex_;
    mutable double warmedFrom_ = 0;
    mutable double warmedUntil_ = -1; // nothing asked for yet
};

} // namespace vexa
