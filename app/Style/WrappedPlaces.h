#pragma once

#include <cstddef>
#include <vector>

namespace vexa::app {

// An item of a row wrapped into lines: its left edge, its width and its line (from 0).
struct WrappedPlace {
    int left = 0;
    int width = 0;
    size_t line = 0;

    bool operator==(const WrappedPlace&) const = default;
};

// Items `widths` wide laid left to right with `spacing` between them, a new
// line started where the next would not fit whole in `available` pixels; an
// item wider than the whole line is narrowed to it.
std::vector<WrappedPlace> wrappedPlaces(const std::vector<int>& widths, int available, int spacing);

} // namespace vexa::app
