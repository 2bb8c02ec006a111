#pragma once

#include "platform/image/Image.h"

#include <cstdint>

namespace vexa::bench {

// A 1080p frame with detail in every channel, standing in for a decoded camera frame.
inline image::Image cameraFrame() {
    image::Image frame(1920, 1080);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            uint8_t* p = frame.row(y) + x * 4;
            p[0] = static_cast<uint8_t>(x * 7 + y);
            p[1] = static_cast<uint8_t>(x ^ y);
            p[2] = static_cast<uint8_t>(y * 3);
            p[3] = 255;
        }
    return frame;
}

} // namespace vexa::bench
