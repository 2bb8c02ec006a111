#include "platform/image/BoxReduction.h"
#include "platform/image/Image.h"
#include "platform/image/VectorChoice.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace vexa::image;

namespace {

// Premultiplied pixels of every level, no two neighbours alike.
Image noisyPicture(int width, int height) {
    Image image(width, height);
    uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t* p = image.row(y) + x * 4;
            p[3] = static_cast<uint8_t>(state >> 24);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(((state >> (8 * c)) & 0xff) * p[3] / 255);
        }
    return image;
}

// The share of the pixel cell [i, i + 1) inside [a, b).
double overlap(int i, double a, double b) {
    return std::max(0.0, std::min(b, i + 1.0) - std::max(a, double(i)));
}

// Channel `c` of target pixel (x, y): the mean over the area it covers, pixels
// beyond the edges repeating the outer ones, in double.
double exactMean(const Image& source, Rect r, int width, int height, int x, int y, int c) {
    const double w = r.width / width, h = r.height / height;
    const double ax = r.x + x * w, bx = ax + w, ay = r.y + y * h, by = ay + h;
    double sum = 0;
    for (int j = int(std::floor(ay)); j < int(std::ceil(by)); ++j)
        for (int i = int(std::floor(ax)); i < int(std::ceil(bx)); ++i) {
            const int sx = std::clamp(i, 0, source.width() - 1), sy = std::clamp(j, 0, source.height() - 1);
            sum += overlap(i, ax, bx) * overlap(j, ay, by) * source.row(sy)[sx * 4 + c];
        }
    return sum / (w * h);
}

} // namespace

TEST(BoxReduction, EveryPixelIsTheMeanOfItsAreaOnBothKernels) {
    struct Case {
        int sourceWidth, sourceHeight;
        Rect rect;
        int width, height;
    };
    const Case cases[] = {
        {384, 216, {0, 0, 384, 216}, 128, 72},          // a third, whole pixels
        {384, 216, {0, 0, 384, 216}, 101, 57},          // no whole ratio
        {400, 300, {10.5, 7.25, 240.3, 170.1}, 61, 37}, // a fractional crop
        {200, 150, {-20, -10, 240, 180}, 50, 41},       // beyond the edges
        {333, 97, {0, 0, 333, 97}, 45, 90},             // reduced across, enlarged down
        {480, 64, {0, 0, 480, 64}, 60, 8},              // an eighth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " from " << c.sourceWidth);
        const Image source = noisyPicture(c.sourceWidth, c.sourceHeight);
        Image plain(c.width, c.height), widest(c.width, c.height);
        preferPlainLoops(true);
        boxReduce(view(source), c.rect, mutableView(plain));
        preferPlainLoops(false);
        boxReduce(view(source), c.rect, mutableView(widest));
        for (int y = 0; y < c.height; ++y) {
            ASSERT_EQ(std::memcmp(plain.row(y), widest.row(y), size_t(c.width) * 4), 0) << "row " << y;
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = plain.row(y) + x * 4;
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_NEAR(p[ch], exactMean(source, c.rect, c.width, c.height, x, y, ch), 1.0)
                        << "pixel " << x << "," << y << " channel " << ch;
                ASSERT_LE(std::max({p[0], p[1], p[2]}), p[3]) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(BoxReduction, RefusesWhatCannotBeScaled) {
    const Image source = noisyPicture(8, 8);
    Image target(4, 4);
    EXPECT_THROW(boxReduce(view(source), {0, 0, 0, 8}, mutableView(target)), std::invalid_argument);
    EXPECT_THROW(boxReduce(view(source), {0, 0, NAN, 8}, mutableView(target)), std::invalid_argument);
    EXPECT_THROW(boxReduce(ImageView{}, {0, 0, 8, 8}, mutableView(target)), std::invalid_argument);
}
