#pragma once

namespace vexa::image {

// Sizes and rectangles in pixels of an output frame: origin at the top-left
// corner, y growing downwards, fractional values allowed.
struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Size size() const { return {width, height}; }
    // No area to draw into: zero or negative width or height.
    bool isEmpty() const { return !(width > 0 && height > 0); }

    bool operator==(const Rect&) const = default;
};

// Margins of a frame as fractions of its width (left, right) and height (top,
// bottom), such as a platform's safe area.
struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const Insets&) const = default;
};

} // namespace vexa::image
