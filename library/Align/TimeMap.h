#pragma once

#include <utility>
#include <vector>

namespace vexa {

// Which source time of one ride plays at each composition time: straight lines
// between points, held at the end values outside them. Built once, then read
// from render threads.
class TimeMap {
  public:
    // Throws std::invalid_argument unless both lists have the same, non-zero
    // length, every value is finite and composition times never decrease.
    TimeMap(std::vector<double> comp, std::vector<double> src);

    // The straight map of a ride shown at its own pace from `start`; a negative
    // or non-finite duration is refused like any invalid map.
    static TimeMap linear(double start, double duration);

    const std::vector<double>& comp() const { return comp_; }
    const std::vector<double>& src() const { return src_; }

    // The last composition time.
    double duration() const;
    // The first and last source time (not the smallest and largest).
    std::pair<double, double> sourceBounds() const;
    // The source time shown at composition time t; at a repeated composition
    // time (a jump) the later point wins.
    double source(double t) const;

    bool operator==(const TimeMap&) const = default;

  private:
    std::vector<double> comp_;
    std::vector<double> src_;
};

} // namespace vexa
