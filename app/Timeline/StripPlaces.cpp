#include "app/Timeline/StripPlaces.h"

#include <algorithm>
#include <ranges>

namespace vexa::app::timeline {

StripPlaces stripPlaces(const std::vector<int>& cardWidths) {
    StripPlaces places;
    places.cardWidths = cardWidths;
    places.cardLefts.reserve(cardWidths.size());
    int x = stripMargin;
    for (size_t i = 0; i < cardWidths.size(); ++i) {
        if (i >= 1) x += chipWidth + stripSpacing;
        places.cardLefts.push_back(x);
        x += cardWidths[i] + stripSpacing;
    }
    places.addSlotLeft = x;
    places.width = x + addSlotWidth + stripMargin;
    return places;
}

int StripPlaces::chipLeft(size_t index) const {
    return cardLefts[index] - stripSpacing - chipWidth;
}

std::pair<size_t, size_t> StripPlaces::clipsBetween(int left, int right) const {
    const auto clips = std::views::iota(size_t{0}, cardLefts.size());
    // Both edges only grow along the row: each end is found by halving.
    const auto first =
        std::ranges::partition_point(clips, [&](size_t i) { return cardLefts[i] + cardWidths[i] <= left; });
    const auto end = std::ranges::partition_point(
        clips, [&](size_t i) { return (i >= 1 ? chipLeft(i) : cardLefts[i]) < right; });
    const auto at = [&](auto found) {
        return static_cast<size_t>(std::ranges::distance(clips.begin(), found));
    };
    return {at(first), std::max(at(first), at(end))};
}

} // namespace vexa::app::timeline
