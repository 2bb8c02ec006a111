#include "platform/image/Compositing.h"
#include "platform/image/Transitions.h"
#include "platform/image/YuvCompositing.h"
#include "platform/image/YuvConversion.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vexa::image;

namespace {

// A picture changing smoothly, as camera footage mostly does: where a widget's
// edge splits a 2 × 2 block, the planes keep the block's chroma as one value.
Image background(int width, int height) {
    Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = static_cast<uint8_t>(20 + x * 3);
            p[1] = static_cast<uint8_t>(200 - y * 3);
            p[2] = static_cast<uint8_t>(60 + x + y);
            p[3] = 255;
        }
    return picture;
}

// A widget as they come: clear margins and gaps, a translucent backdrop, an
// opaque panel, single lit pixels beside clear ones.
Image widget() {
    Image picture(29, 17);
    fill(mutableView(picture).cropped({3, 2, 22, 12}), Color{0, 0, 0, 0.45});
    fill(mutableView(picture).cropped({6, 4, 9, 7}), Color{0.9, 0.7, 0.1, 1});
    for (int x = 17; x < 24; x += 2)
        fill(mutableView(picture).cropped({x, 9, 1, 1}), Color{1, 1, 1, 1});
    fill(mutableView(picture).cropped({26, 15, 1, 1}), Color{0.2, 0.4, 1, 0.8});
    return picture;
}

int largestDifference(const Yuv420Image& a, const Yuv420Image& b) {
    int largest = 0;
    const auto compare = [&](const uint8_t* p, std::ptrdiff_t ps, const uint8_t* q, std::ptrdiff_t qs, int w,
                             int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                largest = std::max(largest, std::abs(p[y * ps + x] - q[y * qs + x]));
    };
    const Yuv420Planes &p = a.planes(), &q = b.planes();
    compare(p.y, p.yStride, q.y, q.yStride, a.width(), a.height());
    compare(p.u, p.uStride, q.u, q.uStride, a.chromaWidth(), a.chromaHeight());
    compare(p.v, p.vStride, q.v, q.vStride, a.chromaWidth(), a.chromaHeight());
    return largest;
}

} // namespace

// Laying a widget on the planes gives what laying it on the picture and then
// converting gives, wherever it lands: odd corners, past any edge, on
// pictures of odd sizes, at part opacity.
TEST(YuvCompositing, MatchesLayingOverThePictureThenConverting) {
    const struct {
        const char* name;
        int width, height, x, y;
        double opacity;
    } cases[] = {
        {"even corner", 48, 32, 6, 4, 1},
        {"odd corner", 48, 32, 7, 5, 1},
        {"past the left and top", 48, 32, -5, -3, 1},
        {"past the right and bottom", 48, 32, 33, 21, 1},
        {"odd picture size, past its last column and row", 37, 23, 12, 9, 1},
        {"part opacity", 48, 32, 9, 6, 0.6},
        {"entirely outside", 48, 32, 60, 2, 1},
    };
    const Image laid = widget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image under = background(c.width, c.height);
        Yuv420Image planes(c.width, c.height);
        convertToYuv420BT709(view(under), planes.planes());
        sourceOver(planes, view(laid), c.x, c.y, c.opacity);

        Image picture = under;
        sourceOver(mutableView(picture), view(laid), c.x, c.y, c.opacity);
        Yuv420Image expected(c.width, c.height);
        convertToYuv420BT709(view(picture), expected.planes());
        EXPECT_LE(largestDifference(planes, expected), 1);
    }
}

// Wide widgets are laid several pixels at a time, narrow ones pixel by pixel:
// both give the same planes to the last bit. Laid two columns at a time, each
// strip covers its own chroma samples, so it goes pixel by pixel.
TEST(YuvCompositing, WideRunsGiveWhatPixelByPixelGives) {
    Image widget(40, 13);
    uint32_t seed = 12345;
    const auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
    for (int y = 0; y < widget.height(); ++y)
        for (int x = 0; x < widget.width(); ++x) {
            uint8_t* p = widget.row(y) + x * 4;
            const uint32_t kind = next() % 4;
            p[3] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(next() % 256);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(p[3] ? next() % (p[3] + 1u) : 0);
        }
    widget.row(4)[9 * 4 + 2] = 200; // colour under alpha 0 counts for nothing
    widget.row(4)[9 * 4 + 3] = 0;
    for (const double opacity : {1.0, 0.6}) {
        SCOPED_TRACE(opacity);
        const Image under = background(61, 25);
        Yuv420Image whole(61, 25), strips(61, 25);
        convertToYuv420BT709(view(under), whole.planes());
        convertToYuv420BT709(view(under), strips.planes());
        sourceOver(whole, view(widget), 14, 12, opacity);
        for (int x = 0; x < widget.width(); x += 2)
            sourceOver(strips, view(widget).cropped({x, 0, 2, widget.height()}), 14 + x, 12, opacity);
        EXPECT_EQ(largestDifference(whole, strips), 0);
    }
}

// Fading a band of the planes towards black gives what fading those pixels
// and then converting gives, where the band splits 2 × 2 blocks too.
TEST(YuvCompositing, FadingTowardsBlackMatchesFadingThePictureThenConverting) {
    const struct {
        const char* name;
        int width, height;
        PixelRect area;
        double amount;
    } cases[] = {
        {"whole blocks", 48, 32, {0, 14, 48, 4}, 0.85},
        {"a divider splitting blocks", 48, 32, {0, 15, 48, 3}, 0.85},
        {"an upright divider", 48, 32, {23, 0, 3, 32}, 0.85},
        {"odd picture size, at its last column and row", 37, 23, {30, 20, 9, 9}, 0.5},
        {"past every edge", 48, 32, {-4, -4, 60, 40}, 1},
        {"nothing", 48, 32, {10, 10, 8, 8}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image under = background(c.width, c.height);
        Yuv420Image planes(c.width, c.height);
        convertToYuv420BT709(view(under), planes.planes());
        fadeTowardsBlack(planes, c.area, c.amount);

        Image picture = under;
        fadeTowards(mutableView(picture).cropped(c.area), Color::black(), c.amount);
        Yuv420Image expected(c.width, c.height);
        convertToYuv420BT709(view(picture), expected.planes());
        EXPECT_LE(largestDifference(planes, expected), 1);
    }
}
