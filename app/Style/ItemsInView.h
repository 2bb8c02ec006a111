#pragma once

#include <algorithm>
#include <cstddef>
#include <ranges>

namespace vexa::app {

// The items [first, end) of a list that a view shows.
struct IndexRange {
    size_t first = 0;
    size_t end = 0;

    bool contains(size_t index) const { return index >= first && index < end; }
    bool operator==(const IndexRange&) const = default;
};

// The items of `count` laid out along one axis (rows down a column, lines of a
// grid, cards along a strip), item `i` from `startOf(i)` to `endOf(i)`, that
// reach into [from, to). Both edges only grow along the items, so the ends are
// found by halving and a view of a long list costs what one of a short list does.
template <class StartOf, class EndOf>
IndexRange itemsReaching(size_t count, int from, int to, StartOf startOf, EndOf endOf) {
    const auto items = std::views::iota(size_t{0}, count);
    const auto at = [&](auto found) {
        return static_cast<size_t>(std::ranges::distance(items.begin(), found));
    };
    const size_t first = at(std::ranges::partition_point(items, [&](size_t i) { return endOf(i) <= from; }));
    const size_t end = at(std::ranges::partition_point(items, [&](size_t i) { return startOf(i) < to; }));
    return {first, std::max(first, end)};
}

} // namespace vexa::app
