#include "platform/image/YuvCompositing.h"

#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vexa::image {
namespace {

// The BT.709 limited-range coefficients of convertToYuv420BT709, in 16.16 fixed point.
constexpr int32_t yR = 11966, yG = 40255, yB = 4064;
constexpr int32_t uR = -6596, uG = -22189, uB = 28785;
constexpr int32_t vR = 28785, vG = -26145, vB = -2640;
// 16 × 65536 / 255 and 128 × 65536 / 255: what one step of alpha adds of the offsets.
constexpr int32_t lumaOffsetPerAlpha = 4112, chromaOffsetPerAlpha = 32897;

inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline uint8_t toByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// A source pixel with opacity applied; clear outside the source.
struct Pixel {
    uint32_t b = 0, g = 0, r = 0, a = 0;
};

} // namespace

void sourceOver(Yuv420Image& target, ImageView source, int x, int y, double opacity) {
    const PixelRect placed =
        PixelRect{x, y, source.width, source.height}.intersection({0, 0, target.width(), target.height()});
    if (placed.isEmpty() || source.isEmpty()) return;
    const double clamped = opacity > 0 ? std::min(opacity, 1.0) : 0.0;
    const uint32_t o = static_cast<uint32_t>(std::lround(clamped * 255));
    if (o == 0) return;
    const Yuv420Planes& planes = target.planes();
    const auto fetch = [&](int px, int py) {
        Pixel p;
        if (px < placed.x || px >= placed.x + placed.width || py < placed.y || py >= placed.y + placed.height)
            return p;
        const uint8_t* s = source.row(py - y) + (px - x) * 4;
        if (s[3] == 0) return p;
        if (o == 255) return Pixel{s[0], s[1], s[2], s[3]};
        return Pixel{div255(s[0] * o), div255(s[1] * o), div255(s[2] * o), div255(s[3] * o)};
    };
    const auto blendLuma = [&](const Pixel& p, uint8_t& luma) {
        if (p.a == 0) return;
        const int32_t own =
            (yR * static_cast<int32_t>(p.r) + yG * static_cast<int32_t>(p.g) +
             yB * static_cast<int32_t>(p.b) + lumaOffsetPerAlpha * static_cast<int32_t>(p.a) + 32768) >>
            16;
        luma = toByte(own + static_cast<int32_t>(div255(luma * (255 - p.a))));
    };
    const int cx0 = placed.x / 2, cx1 = (placed.x + placed.width + 1) / 2;
    const int cy0 = placed.y / 2, cy1 = (placed.y + placed.height + 1) / 2;
    forEachRowBand(cy1 - cy0, static_cast<int64_t>(cx1 - cx0) * 8, [&](int b0, int b1) {
        for (int cy = cy0 + b0; cy < cy0 + b1; ++cy) {
            const int top = cy * 2, bottom = std::min(cy * 2 + 1, target.height() - 1);
            uint8_t* yTop = planes.y + top * planes.yStride;
            uint8_t* yBottom = planes.y + bottom * planes.yStride;
            uint8_t* u = planes.u + cy * planes.uStride;
            uint8_t* v = planes.v + cy * planes.vStride;
            for (int cx = cx0; cx < cx1; ++cx) {
                const int left = cx * 2, right = std::min(cx * 2 + 1, target.width() - 1);
                const Pixel p[4] = {fetch(left, top), fetch(right, top), fetch(left, bottom),
                                    fetch(right, bottom)};
                const int32_t alphas = static_cast<int32_t>(p[0].a + p[1].a + p[2].a + p[3].a);
                if (alphas == 0) continue;
                blendLuma(p[0], yTop[left]);
                if (right != left) blendLuma(p[1], yTop[right]);
                if (bottom != top) {
                    blendLuma(p[2], yBottom[left]);
                    if (right != left) blendLuma(p[3], yBottom[right]);
                }
                const int32_t r = static_cast<int32_t>(p[0].r + p[1].r + p[2].r + p[3].r);
                const int32_t g = static_cast<int32_t>(p[0].g + p[1].g + p[2].g + p[3].g);
                const int32_t b = static_cast<int32_t>(p[0].b + p[1].b + p[2].b + p[3].b);
                // Sums of four pixels, kept as the 4:2:0 conversion keeps them:
                // 16 fraction bits and a division by 4. What shows of the chroma
                // below is (1020 − alphas) / 1020 of it, 257 / 2^18 per step.
                const int32_t keep = (1020 - alphas) * 257;
                u[cx] = toByte(
                    (uR * r + uG * g + uB * b + chromaOffsetPerAlpha * alphas + u[cx] * keep + (1 << 17)) >>
                    18);
                v[cx] = toByte(
                    (vR * r + vG * g + vB * b + chromaOffsetPerAlpha * alphas + v[cx] * keep + (1 << 17)) >>
                    18);
            }
        }
    });
}

} // namespace vexa::image
