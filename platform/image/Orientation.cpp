/*
 * Walks the upright result place by place and works out which source pixel belongs there, so each
 * result pixel is written once.
 */
#include "platform/image/Orientation.h"

#include <cstdint>

namespace vexa::image {

Image oriented(ImageView source, int orientation) {
    // Past this line the orientation is 2 to 8, so the switch needs no default.
    if (orientation < 2 || orientation > 8) return copy(source);
    const bool swaps = orientation >= 5;
    const int width = swaps ? source.height : source.width;
    const int height = swaps ? source.width : source.height;
    Image result(width, height);
    // Last column and row of the source, not of the result: mirroring 0 gives w, still inside.
    const int w = source.width - 1;
    const int h = source.height - 1;
    for (int y = 0; y < height; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(result.row(y));
        for (int x = 0; x < width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = w - x;
                break;
            case 3:
                sx = w - x;
                sy = h - y;
                break;
            case 4:
                sy = h - y;
                break;
            case 5:
                sx = y;
                sy = x;
                break;
            // A 3 × 2 source gives a 2 × 3 result: h is 1, so (0, 0) reads source (0, 1), the
            // bottom left.
            case 6:
                sx = y;
                sy = h - x;
                break;
            case 7:
                sx = w - y;
                sy = h - x;
                break;
            case 8:
                sx = w - y;
                sy = x;
                break;
            }
            out[x] = reinterpret_cast<const uint32_t*>(source.row(sy))[sx];
        }
    }
    return result;
}

} // namespace vexa::image
