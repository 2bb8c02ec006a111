#include "platform/image/Image.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vexa::image;

// Every new picture is transparent, whether its pixels come fresh from the system
// or from a picture drawn on and freed before.
TEST(Image, ANewPictureIsTransparentWhereverItsPixelsComeFrom) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {
        {"small, from the heap", 64, 48},
        {"a frame, recycled", 640, 480},
        {"a frame of huge pages", 1280, 720},
        {"a frame whose tail is not rounded to a huge page", 720, 720},
    };
    const auto transparent = [](const Image& image) {
        return std::all_of(image.data(), image.data() + image.byteCount(), [](uint8_t b) { return b == 0; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 3; ++round) {
            Image image(c.width, c.height);
            ASSERT_TRUE(transparent(image));
            std::fill(image.data(), image.data() + image.byteCount(), uint8_t{0xa5});
            const Image copy = image;
            EXPECT_EQ(copy.row(c.height - 1)[c.width * 4 - 1], 0xa5);
        }
    }
}
