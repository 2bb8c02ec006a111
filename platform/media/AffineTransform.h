#pragma once

namespace vexa::media {

// A 2-D affine transform in the row-vector convention of movie track headers:
// (x', y') = (a·x + c·y + tx, b·x + d·y + ty). A movie's display matrix turns
// the stored picture upright; a = d = 0, b = 1, c = −1 is a quarter turn clockwise.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

} // namespace vexa::media
