/*
 * Lays the clip row out in one pass from left to right, then answers from the stored card edges
 * where a chip sits and which clips a pixel range touches.
 */
#include "app/Timeline/StripPlaces.h"

#include "app/Style/ItemsInView.h"

namespace vexa::app::timeline {

StripPlaces stripPlaces(const std::vector<int>& cardWidths) {
    StripPlaces places;
    places.cardWidths = cardWidths;
    places.cardLefts.reserve(cardWidths.size());
    int x = stripMargin;
    // Cards 100 and 80 wide start at 12 and 150, with the chip at 118 between them; the add slot
    // follows at 236 and the row is 308 wide.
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
    const IndexRange clips = itemsReaching(
        cardLefts.size(), left, right, [this](size_t i) { return i >= 1 ? chipLeft(i) : cardLefts[i]; },
        [this](size_t i) { return cardLefts[i] + cardWidths[i]; });
    return {clips.first, clips.end};
}

} // namespace vexa::app::timeline
