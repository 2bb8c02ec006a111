#include "platform/image/PlaneScaling.h"

#include "platform/image/BilinearSamples.h"
#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace vexa::image {
namespace {

void checkRect(PlaneView source, Rect sourceRect) {
    if (source.width <= 0 || source.height <= 0) throw std::invalid_argument("cannot scale an empty plane");
    const bool finite = std::isfinite(sourceRect.x) && std::isfinite(sourceRect.y) &&
                        std::isfinite(sourceRect.width) && std::isfinite(sourceRect.height);
    if (!finite || sourceRect.isEmpty())
        throw std::invalid_argument("cannot scale from an empty or unbounded rectangle");
}

// One source row sampled across, in 1/256 steps.
void acrossRow(const uint8_t* in, const std::vector<BilinearSample>& across, uint16_t* out) {
    const size_t width = across.size();
    for (size_t x = 0; x < width; ++x) {
        const BilinearSample& s = across[x];
        out[x] = static_cast<uint16_t>(in[s.first] * (256 - s.weight) + in[s.second] * s.weight);
    }
}

} // namespace

void scalePlane(PlaneView source, Rect sourceRect, MutablePlaneView target) {
    if (target.width <= 0 || target.height <= 0) return;
    checkRect(source, sourceRect);
    const auto across = bilinearSamples(source.width, sourceRect.x, sourceRect.width, target.width);
    const auto down = bilinearSamples(source.height, sourceRect.y, sourceRect.height, target.height);
    forEachRowBand(target.height, target.width / 4, [&](int y0, int y1) {
        // The two filtered source rows the output row falls between, reused while it does.
        std::vector<uint16_t> rows[2] = {std::vector<uint16_t>(static_cast<size_t>(target.width)),
                                         std::vector<uint16_t>(static_cast<size_t>(target.width))};
        int held[2] = {-1, -1};
        for (int y = y0; y < y1; ++y) {
            const BilinearSample& s = down[y];
            if (held[0] != s.first) {
                if (held[1] == s.first) {
                    std::swap(rows[0], rows[1]);
                    std::swap(held[0], held[1]);
                } else {
                    acrossRow(source.row(s.first), across, rows[0].data());
                    held[0] = s.first;
                }
            }
            if (held[1] != s.second) {
                acrossRow(source.row(s.second), across, rows[1].data());
                held[1] = s.second;
            }
            uint8_t* out = target.row(y);
            const uint16_t* a = rows[0].data();
            const uint16_t* b = rows[1].data();
            const uint32_t w = s.weight, keep = 256 - w;
            const int width = target.width;
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<uint8_t>((a[x] * keep + b[x] * w + 32768) >> 16);
        }
    });
}

void scalePlaneTurned(PlaneView source, Rect sourceRect, MutablePlaneView target, double degrees,
                      double zoom) {
    if (target.width <= 0 || target.height <= 0) return;
    checkRect(source, sourceRect);
    const double theta = degrees * std::numbers::pi / 180;
    const double z = zoom > 0 && std::isfinite(zoom) ? zoom : 1;
    // As scaleTurned: target p shows target point mid + R(−θ)(p − mid) / zoom,
    // in 1/65536 source pixel.
    const double kx = sourceRect.width / target.width, ky = sourceRect.height / target.height;
    const double c = std::cos(theta) / z, s = std::sin(theta) / z;
    const double midX = target.width / 2.0, midY = target.height / 2.0;
    const int64_t stepX = std::llround(c * kx * 65536), stepY = std::llround(-s * ky * 65536);
    const int64_t lastX = source.width - 1, lastY = source.height - 1;
    forEachRowBand(target.height, target.width, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = target.row(y);
            const double dy = y + 0.5 - midY, dx = 0.5 - midX;
            int64_t sx = std::llround((sourceRect.x + (midX + c * dx + s * dy) * kx - 0.5) * 65536);
            int64_t sy = std::llround((sourceRect.y + (midY - s * dx + c * dy) * ky - 0.5) * 65536);
            for (int x = 0; x < target.width; ++x, sx += stepX, sy += stepY) {
                const int64_t fx = sx >> 16, fy = sy >> 16;
                const uint32_t tx = static_cast<uint32_t>((sx >> 8) & 0xff),
                               ty = static_cast<uint32_t>((sy >> 8) & 0xff);
                const int x0 = static_cast<int>(std::clamp<int64_t>(fx, 0, lastX));
                const int x1 = static_cast<int>(std::clamp<int64_t>(fx + 1, 0, lastX));
                const uint8_t* r0 = source.row(static_cast<int>(std::clamp<int64_t>(fy, 0, lastY)));
                const uint8_t* r1 = source.row(static_cast<int>(std::clamp<int64_t>(fy + 1, 0, lastY)));
                const uint32_t top = r0[x0] * (256 - tx) + r0[x1] * tx;
                const uint32_t bottom = r1[x0] * (256 - tx) + r1[x1] * tx;
                out[x] = static_cast<uint8_t>((top * (256 - ty) + bottom * ty + 32768) >> 16);
            }
        }
    });
}

} // namespace vexa::image
