#include "platform/image/YuvConversion.h"

#include "platform/image/RowBands.h"

#include <algorithm>

namespace vexa::image {
namespace {

// BT.709 with Kr = 0.2126, Kb = 0.0722, scaled to 219 (luma) and 224 (chroma)
// steps out of 255, in 16.16 fixed point. Each chroma row sums to zero so grey
// stays exactly at 128.
constexpr int32_t yR = 11966, yG = 40255, yB = 4064;
constexpr int32_t uR = -6596, uG = -22189, uB = 28785;
constexpr int32_t vR = 28785, vG = -26145, vB = -2640;

inline uint8_t luma(const uint8_t* p) {
    return static_cast<uint8_t>(((16 << 16) + yR * p[2] + yG * p[1] + yB * p[0] + (1 << 15)) >> 16);
}

// Two luma rows and the chroma row they share.
void convertRowPair(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* yTop, uint8_t* yBottom,
                    uint8_t* u, uint8_t* v) {
    for (int x = 0; x < width; ++x)
        yTop[x] = luma(top + x * 4);
    if (yBottom)
        for (int x = 0; x < width; ++x)
            yBottom[x] = luma(bottom + x * 4);
    const int chromaWidth = (width + 1) / 2;
    for (int cx = 0; cx < chromaWidth; ++cx) {
        const int x0 = cx * 2 * 4;
        const int x1 = std::min(cx * 2 + 1, width - 1) * 4;
        const int32_t b = top[x0] + top[x1] + bottom[x0] + bottom[x1];
        const int32_t g = top[x0 + 1] + top[x1 + 1] + bottom[x0 + 1] + bottom[x1 + 1];
        const int32_t r = top[x0 + 2] + top[x1 + 2] + bottom[x0 + 2] + bottom[x1 + 2];
        // Sums of four pixels: shift by 18 = 16 fraction bits + divide by 4.
        u[cx] = static_cast<uint8_t>(((128 << 18) + uR * r + uG * g + uB * b + (1 << 17)) >> 18);
        v[cx] = static_cast<uint8_t>(((128 << 18) + vR * r + vG * g + vB * b + (1 << 17)) >> 18);
    }
}

} // namespace

void convertToYuv420BT709(ImageView source, const Yuv420Planes& target) {
    if (source.isEmpty()) return;
    const int chromaRows = (source.height + 1) / 2;
    forEachRowBand(chromaRows, static_cast<int64_t>(source.width) * 2, [&](int c0, int c1) {
        for (int cy = c0; cy < c1; ++cy) {
            const int y = cy * 2;
            const bool pair = y + 1 < source.height;
            convertRowPair(source.row(y), source.row(pair ? y + 1 : y), source.width,
                           target.y + y * target.yStride,
                           pair ? target.y + (y + 1) * target.yStride : nullptr,
                           target.u + cy * target.uStride, target.v + cy * target.vStride);
        }
    });
}

} // namespace vexa::image
