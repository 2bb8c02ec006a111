#include "platform/image/ColorChain.h"

#include "platform/image/ColorRows.h"
#include "platform/image/ColorStages.h"
#include "platform/image/RowBands.h"
#include "platform/image/Straightening.h"
#include "platform/image/VectorChoice.h"
#include "platform/image/VectorClones.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vexa::image {

bool ColorChain::changesColor() const {
    return linearLight || highlightShadow || toneCurve || colorMatrix || unsharpMask || colorControls ||
           vibrance || sharpenLuminance || vignette;
}

ColorChainBuffers::ColorChainBuffers() : planes_(std::make_unique<Planes>()) {}
ColorChainBuffers::~ColorChainBuffers() = default;

// Radii of three boxes whose cascade comes closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int smaller = static_cast<int>(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[i] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

std::array<int, 3> reducedBoxRadii(double sigma, int factor) {
    if (factor == 1) return boxRadii(sigma);
    // Variance and fourth cumulant of boxes of `radii` cells of `scale` pixels.
    const auto moments = [](const std::array<int, 3>& radii, double scale) {
        double variance = 0, fourth = 0;
        for (const int r : radii) {
            const double n = 2 * r + 1;
            variance += (n * n - 1) / 12 * scale * scale;
            fourth -= (n * n * n * n - 1) / 120 * std::pow(scale, 4);
        }
        return std::array<double, 2>{variance, fourth};
    };
    const auto [variance, fourth] = moments(boxRadii(sigma), 1);
    const double target = variance - factor * factor / 4.0;
    // Whole cells leave the variance in steps a good part of a cell wide:
    // boxes a little unlike each other come closer, as long as the shape
    // (the fourth cumulant, weighed as it bends a smooth mask) stays near.
    const int near = static_cast<int>(std::lround(std::sqrt(std::max(target, 0.0)) / factor - 0.5));
    constexpr int spread = 4;
    std::array<int, 3> best{};
    double bestMiss = std::numeric_limits<double>::max();
    for (int a = std::max(0, near - spread); a <= near; ++a)
        for (int b = a; b <= a + spread; ++b)
            for (int c = b; c <= a + spread; ++c) {
                const auto [v, k] = moments({a, b, c}, factor);
                const double miss = std::abs(v - target) + std::abs(k - fourth) / (4 * variance);
                if (miss < bestMiss) {
                    bestMiss = miss;
                    best = {a, b, c};
                }
            }
    return best;
}

namespace {

// Rows blurred along at once: each step of a box's running sum waits on the
// last, so sixteen rows' sums side by side do twice the work in that time.
constexpr int lanes = 16;

#if defined(__x86_64__) && defined(__GNUC__)
#define VEXA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// The 8 × 8 block of values in r0...r7 turned about its diagonal (named
// values, not an array: an array of vectors is kept in memory at -O2).
VEXA_AVX2_INLINE void transposeEight(__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4, __m256& r5,
                                     __m256& r6, __m256& r7) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    constexpr int low = _MM_SHUFFLE(1, 0, 1, 0), high = _MM_SHUFFLE(3, 2, 3, 2);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, low), u1 = _mm256_shuffle_ps(t0, t2, high);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, low), u3 = _mm256_shuffle_ps(t1, t3, high);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, low), u5 = _mm256_shuffle_ps(t4, t6, high);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, low), u7 = _mm256_shuffle_ps(t5, t7, high);
    r0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    r1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    r2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    r3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    r4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    r5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    r6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    r7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// interleave's arithmetic for eight of the rows, eight values of each at a
// time; returns where fewer than eight are left.
__attribute__((target("avx2"))) int interleaveAvx2(const float* const* rows, int width, float* out) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        __m256 r0 = _mm256_loadu_ps(rows[0] + x), r1 = _mm256_loadu_ps(rows[1] + x),
               r2 = _mm256_loadu_ps(rows[2] + x), r3 = _mm256_loadu_ps(rows[3] + x),
               r4 = _mm256_loadu_ps(rows[4] + x), r5 = _mm256_loadu_ps(rows[5] + x),
               r6 = _mm256_loadu_ps(rows[6] + x), r7 = _mm256_loadu_ps(rows[7] + x);
        transposeEight(r0, r1, r2, r3, r4, r5, r6, r7);
        float* o = out + static_cast<size_t>(x) * lanes;
        _mm256_storeu_ps(o, r0);
        _mm256_storeu_ps(o + lanes, r1);
        _mm256_storeu_ps(o + 2 * lanes, r2);
        _mm256_storeu_ps(o + 3 * lanes, r3);
        _mm256_storeu_ps(o + 4 * lanes, r4);
        _mm256_storeu_ps(o + 5 * lanes, r5);
        _mm256_storeu_ps(o + 6 * lanes, r6);
        _mm256_storeu_ps(o + 7 * lanes, r7);
    }
    return x;
}

// deinterleave's arithmetic for eight of the rows, eight values of each at a
// time.
__attribute__((target("avx2"))) int deinterleaveAvx2(const float* in, int width, float* const* rows) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const float* i = in + static_cast<size_t>(x) * lanes;
        __m256 r0 = _mm256_loadu_ps(i), r1 = _mm256_loadu_ps(i + lanes), r2 = _mm256_loadu_ps(i + 2 * lanes),
               r3 = _mm256_loadu_ps(i + 3 * lanes), r4 = _mm256_loadu_ps(i + 4 * lanes),
               r5 = _mm256_loadu_ps(i + 5 * lanes), r6 = _mm256_loadu_ps(i + 6 * lanes),
               r7 = _mm256_loadu_ps(i + 7 * lanes);
        transposeEight(r0, r1, r2, r3, r4, r5, r6, r7);
        _mm256_storeu_ps(rows[0] + x, r0);
        _mm256_storeu_ps(rows[1] + x, r1);
        _mm256_storeu_ps(rows[2] + x, r2);
        _mm256_storeu_ps(rows[3] + x, r3);
        _mm256_storeu_ps(rows[4] + x, r4);
        _mm256_storeu_ps(rows[5] + x, r5);
        _mm256_storeu_ps(rows[6] + x, r6);
        _mm256_storeu_ps(rows[7] + x, r7);
    }
    return x;
}
#endif

// Value x of row j of `rows` into out[x × lanes + j], each row widened by
// `reach` repeats of its edge values on either side.
void interleave(const float* const* rows, int width, int reach, float* out) {
    for (int x = 0; x < reach; ++x)
        for (int j = 0; j < lanes; ++j) {
            out[static_cast<size_t>(x) * lanes + j] = rows[j][0];
            out[static_cast<size_t>(reach + width + x) * lanes + j] = rows[j][width - 1];
        }
    float* inside = out + static_cast<size_t>(reach) * lanes;
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2Loops())
        for (int j = 0; j < lanes; j += 8)
            x = interleaveAvx2(rows + j, width, inside + j);
#endif
    for (; x < width; ++x)
        for (int j = 0; j < lanes; ++j)
            inside[static_cast<size_t>(x) * lanes + j] = rows[j][x];
}

// The other way: in[x × lanes + j] into value x of row j, for the first `count` rows.
void deinterleave(const float* in, int width, int count, float* const* rows) {
    for (int j = 0; j < count;) {
        // Eight rows at a time where there are eight, each row's rest after.
        int x = 0, end = j + 1;
#if defined(__x86_64__) && defined(__GNUC__)
        if (j + 8 <= count && avx2Loops()) {
            x = deinterleaveAvx2(in + j, width, rows + j);
            end = j + 8;
        }
#endif
        for (; j < end; ++j)
            for (int i = x; i < width; ++i)
                rows[j][i] = in[static_cast<size_t>(i) * lanes + j];
    }
}

// A box blur along `lanes` rows at once, interleaved (value x of row j at
// in[x × lanes + j]), so each step of the running sums is one vector add.
VEXA_VECTOR_CLONES void boxRows(const float* in, float* __restrict out, int width, int radius) {
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const int last = width - 1;
    const auto at = [&](int x) { return in + static_cast<size_t>(x) * lanes; };
    float sum[lanes];
    for (int j = 0; j < lanes; ++j)
        sum[j] = in[j] * static_cast<float>(radius + 1);
    for (int k = 1; k <= radius; ++k)
        for (int j = 0; j < lanes; ++j)
            sum[j] += at(std::min(k, last))[j];
    const auto step = [&](int x, const float* add, const float* drop) {
        for (int j = 0; j < lanes; ++j) {
            out[static_cast<size_t>(x) * lanes + j] = sum[j] * scale;
            sum[j] += add[j] - drop[j];
        }
    };
    // Only the ends reach past the row; the middle needs no clamping.
    const int middle = std::clamp(radius, 0, width), end = std::max(middle, width - radius - 1);
    for (int x = 0; x < middle; ++x)
        step(x, at(std::min(x + radius + 1, last)), at(std::max(x - radius, 0)));
    for (int x = middle; x < end; ++x)
        step(x, at(x + radius + 1), at(x - radius));
    for (int x = end; x < width; ++x)
        step(x, at(std::min(x + radius + 1, last)), at(std::max(x - radius, 0)));
}

// The running sum of a box moved down one row: `add` enters, `drop`
// leaves, and the mean is written to `out`.
VEXA_VECTOR_CLONES void slideDown(float* __restrict sum, const float* add, const float* drop, float scale,
                                  float* __restrict out, int count) {
    for (int x = 0; x < count; ++x) {
        sum[x] += add[x] - drop[x];
        out[x] = sum[x] * scale;
    }
}

// The boxes of `radii` one after another down the columns [x0, x1) of a plane
// with its edges repeated without end, in one sweep: each box keeps a
// running sum and a ring of the rows the next box still reads, so the plane
// is read once and `out` written once, and each column comes out the same
// however the columns are split. Row y of `out` is its row y & `outRows`
// (all of the plane's rows, or a ring of a power of two of them), `outStride`
// values apart, and `madeRow` (when given) hears of each as it is made.
void boxesDown(const float* plane, int width, int height, int x0, int x1, const std::vector<int>& radii,
               float* out, size_t outStride, int outRows = -1,
               const std::function<void(int y)>& madeRow = {}) {
    const int boxes = static_cast<int>(radii.size()), count = x1 - x0;
    const size_t rowFloats = static_cast<size_t>(count);
    // Box i makes rows [−after[i], height + after[i]): those the boxes after it reach.
    std::array<int, 3> after{}, slots{};
    for (int i = boxes - 2; i >= 0; --i)
        after[i] = after[i + 1] + radii[i + 1];
    // The sums and rings start each row on a cache line, so no wide load or
    // store of theirs splits across two; each is written before it is read.
    const size_t stride = (rowFloats + 15) / 16 * 16;
    size_t floats = stride * boxes;
    for (int i = 0; i + 1 < boxes; ++i) {
        // A power of two, so a row's place is a mask even above the plane.
        slots[i] = static_cast<int>(std::bit_ceil(static_cast<unsigned>(2 * radii[i + 1] + 2)));
        floats += stride * slots[i];
    }
    const RowPixels::Floats memory = RowPixels::floats(static_cast<int>(floats));
    std::array<float*, 3> sums{}, rings{};
    float* next = memory.get();
    for (int i = 0; i < boxes; ++i) {
        sums[i] = next;
        next += stride;
        rings[i] = next;
        next += stride * slots[i];
    }
    const auto ringRow = [&](int i, int y) {
        return rings[i] + static_cast<size_t>(y & (slots[i] - 1)) * stride;
    };
    const auto input = [&](int i, int y) -> const float* {
        if (i > 0) return ringRow(i - 1, y);
        return plane + static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + x0;
    };
    // Step t: box i makes row t + after[i], once box i − 1 has made the rows it reads.
    for (int t = -2 * after[0]; t < height; ++t)
        for (int i = 0; i < boxes; ++i) {
            const int y = t + after[i], radius = radii[i];
            if (y < -after[i]) continue;
            const float scale = 1.0f / static_cast<float>(2 * radius + 1);
            float* sum = sums[i];
            float* made =
                i + 1 < boxes ? ringRow(i, y) : out + static_cast<size_t>(y & outRows) * outStride + x0;
            if (y > -after[i]) {
                // The plane's row the first box adds next is fetched a step ahead.
                if (i == 0) fetchFloats(input(0, y + radius + 1), rowFloats);
                slideDown(sum, input(i, y + radius), input(i, y - radius - 1), scale, made, count);
                if (i + 1 == boxes && madeRow) madeRow(y);
                continue;
            }
            std::fill(sum, sum + count, 0.0f);
            for (int k = -radius; k <= radius; ++k) {
                const float* in = input(i, y + k);
                for (int x = 0; x < count; ++x)
                    sum[x] += in[x];
            }
            for (int x = 0; x < count; ++x)
                made[x] = sum[x] * scale;
            if (i + 1 == boxes && madeRow) madeRow(y);
        }
}

} // namespace

void gaussianBlur(float* plane, int width, int height, double sigma, std::vector<float>& scratch) {
    if (sigma > 0) blurBoxes(plane, width, height, boxRadii(sigma), scratch);
}

void blurBoxes(float* plane, int width, int height, const std::array<int, 3>& boxes,
               std::vector<float>& scratch) {
    if (width <= 0 || height <= 0) return;
    std::vector<int> radii;
    for (const int radius : boxes)
        if (radius > 0) radii.push_back(radius);
    if (radii.empty()) return;
    // Down the columns into `scratch`, in strips of columns. The sweep waits
    // on memory: split among threads below half a million cells a band, it
    // costs more in caches handing the plane between them than it saves.
    const size_t cells = static_cast<size_t>(width) * height;
    constexpr int stripWidth = 256;
    constexpr int64_t sweptCellsPerBand = 512 * 1024;
    const int strips = (width + stripWidth - 1) / stripWidth;
    // Along the rows, all boxes per group of rows while it is in cache, back
    // into `plane`. Each row is widened by as far as the boxes reach, filled
    // with its edges, so every box sees the edges repeated without end; a
    // group past the last row repeats it.
    int reach = 0;
    for (const int radius : radii)
        reach += radius;
    const int wide = width + 2 * reach;
    // A plane swept in one band is blurred along each group of rows as the
    // sweep finishes it, from a ring of a group's rows that stays in cache,
    // into rows of the plane the sweep no longer reads: the first box has
    // moved past them once the later boxes reach further than it.
    const int later = reach - radii.front();
    const bool asSwept = static_cast<int64_t>(cells) < 2 * sweptCellsPerBand && later > radii.front();
    // Swept in one band, the rows down the columns go to a ring of a group's
    // rows, each on a cache line.
    const size_t downStride = asSwept ? (static_cast<size_t>(width) + 15) / 16 * 16 : width;
    RowPixels::Floats ring(nullptr, RowPixels::FreeAligned{});
    if (asSwept)
        ring = RowPixels::floats(static_cast<int>(downStride * lanes));
    else
        scratch.resize(std::max(scratch.size(), cells));
    float* const down = asSwept ? ring.get() : scratch.data();
    struct Across {
        // Written whole before they are read: not cleared first. On cache
        // lines, so each value's sixteen rows are one line.
        RowPixels::Floats a, b;
        explicit Across(int wide) : a(RowPixels::floats(wide * lanes)), b(RowPixels::floats(wide * lanes)) {}
    };
    // Rows [y, y + rows), read from row y & `downRows` of `down` on.
    const auto blurAcross = [&](int y, int rows, int downRows, Across& buffers) {
        std::array<const float*, lanes> in{};
        std::array<float*, lanes> out{};
        for (int j = 0; j < lanes; ++j) {
            // A group past the last row reads and names the last row; only
            // the group's own rows are written.
            const int row = y + std::min(j, rows - 1);
            in[j] = down + static_cast<size_t>(row & downRows) * downStride;
            out[j] = plane + static_cast<size_t>(row) * width;
        }
        interleave(in.data(), width, reach, buffers.a.get());
        for (const int radius : radii) {
            boxRows(buffers.a.get(), buffers.b.get(), wide, radius);
            std::swap(buffers.a, buffers.b);
        }
        deinterleave(buffers.a.get() + static_cast<size_t>(reach) * lanes, width, rows, out.data());
    };
    if (asSwept) {
        Across buffers(wide);
        boxesDown(plane, width, height, 0, width, radii, down, downStride, lanes - 1, [&](int y) {
            if ((y + 1) % lanes == 0 || y == height - 1)
                blurAcross(y / lanes * lanes, y % lanes + 1, lanes - 1, buffers);
        });
        return;
    }
    forEachRowBand(
        strips, static_cast<int64_t>(stripWidth) * height,
        [&](int s0, int s1) {
            boxesDown(plane, width, height, s0 * stripWidth, std::min(width, s1 * stripWidth), radii, down,
                      downStride);
        },
        sweptCellsPerBand);
    // In bands as large as the sweep's for the same reason.
    forEachRowBand(
        height, wide,
        [&](int y0, int y1) {
            Across buffers(wide);
            for (int y = y0; y < y1; y += lanes)
                blurAcross(y, std::min(lanes, y1 - y), -1, buffers);
        },
        sweptCellsPerBand);
}

void applyColorChain(ImageView source, MutableImageView target, const ColorChain& chain,
                     ColorChainBuffers& buffers) {
    if (source.width != target.width || source.height != target.height)
        throw std::invalid_argument("applyColorChain: source and target differ in size");
    if (target.isEmpty()) return;
    if (source.data == target.data && source.stride == target.stride)
        applyColorChain(target, chain, buffers);
    else if (chain.changesColor())
        runColorStages(source, target, chain, buffers.planes());
    else if (chain.straighten)
        straighten(source, target, *chain.straighten);
    else
        copyPixels(source, target);
}

void applyColorChain(MutableImageView picture, const ColorChain& chain, ColorChainBuffers& buffers) {
    if (picture.isEmpty()) return;
    auto& planes = buffers.planes();
    if (!chain.straighten) {
        runColorStages(picture, picture, chain, planes);
        return;
    }
    // The colour stages read the picture turned, row by row, from a copy:
    // turning in place would read rows already written.
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    planes.turned.resize(rowBytes * picture.height);
    const MutableImageView copy{planes.turned.data(), static_cast<std::ptrdiff_t>(rowBytes), picture.width,
                                picture.height};
    copyPixels(picture, copy);
    applyColorChain(copy, picture, chain, buffers);
}

void applyColorChain(MutableImageView picture, const ColorChain& chain) {
    ColorChainBuffers buffers;
    applyColorChain(picture, chain, buffers);
}

} // namespace vexa::image
