#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vexa::app::timeline {

// Where the strip's row lays out its pieces, in pixels from the row's left: the
// card of each clip with a transition chip before every card but the first, then
// the add slot, with the row's margins at both ends.
struct StripPlaces {
    std::vector<int> cardLefts;
    std::vector<int> cardWidths;
    int addSlotLeft = 0;
    int width = 0; // the whole row's

    // The left edge of the chip before clip `index` (from 1).
    int chipLeft(size_t index) const;
    // The clips [first, end) whose card or chip reaches into [left, right).
    std::pair<size_t, size_t> clipsBetween(int left, int right) const;
};

inline constexpr int stripMargin = 12;
inline constexpr int stripSpacing = 6;
inline constexpr int chipWidth = 26;
inline constexpr int addSlotWidth = 60;

StripPlaces stripPlaces(const std::vector<int>& cardWidths);

} // namespace vexa::app::timeline
