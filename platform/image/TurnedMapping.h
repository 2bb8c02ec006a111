#pragma once

#include "platform/image/Geometry.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace vexa::image {

// Where the pixels of a picture turned by `degrees` and enlarged by `zoom` read
// their source: target point p shows target point mid + R(−θ)(p − mid) / zoom,
// y downwards, which is source point rect origin + that × (rect size / target
// size). Positions are in 1/65536 source pixel. An angle or zoom that is not a
// number leaves the picture unturned or unzoomed.
struct TurnedMapping {
    struct Position {
        int64_t x = 0;
        int64_t y = 0;
    };

    TurnedMapping(Rect sourceRect, int targetWidth, int targetHeight, double degrees, double zoom)
        : rect_(sourceRect), kx_(sourceRect.width / targetWidth), ky_(sourceRect.height / targetHeight),
          midX_(targetWidth / 2.0), midY_(targetHeight / 2.0) {
        const double theta = std::isfinite(degrees) ? degrees * std::numbers::pi / 180 : 0;
        const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
        c_ = std::cos(theta) / z;
        s_ = std::sin(theta) / z;
        step = {std::llround(c_ * kx_ * 65536), std::llround(-s_ * ky_ * 65536)};
    }

    // The source position of the first pixel of target row y.
    Position rowStart(int y) const {
        const double dy = y + 0.5 - midY_, dx = 0.5 - midX_;
        return {std::llround((rect_.x + (midX_ + c_ * dx + s_ * dy) * kx_ - 0.5) * 65536),
                std::llround((rect_.y + (midY_ - s_ * dx + c_ * dy) * ky_ - 0.5) * 65536)};
    }

    // How far the position moves from one target pixel to the next along a row.
    Position step;

  private:
    Rect rect_;
    double kx_, ky_, midX_, midY_;
    double c_ = 1, s_ = 0;
};

} // namespace vexa::image
