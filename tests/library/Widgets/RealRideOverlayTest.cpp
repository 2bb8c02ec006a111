// Draws the whole overlay of a real ride over a picture and writes PNGs, so a
// person can look at them: set VEXA_KEEP_PNG to a folder to keep them there.
#include "platform/draw/Canvas.h"
#include "platform/draw/PNGFile.h"
#include "platform/image/Compositing.h"
#include "platform/image/ImageView.h"
#include "support/Fixtures.h"
#include "support/RideOverlay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace vexa {
namespace {

// A stand-in for video: sky over a road, so panels are judged against light and dark.
image::Image backdrop(int width, int height) {
    auto canvas = draw::Canvas::make(width, height, draw::Canvas::Origin::topLeft);
    canvas->fill(draw::Path::rect({0, 0, double(width), double(height)}), {0, 0}, {0, double(height)},
                 {{0, {0.55, 0.72, 0.92, 1}},
                  {0.55, {0.85, 0.88, 0.9, 1}},
                  {0.56, {0.3, 0.36, 0.25, 1}},
                  {1, {0.18, 0.2, 0.2, 1}}});
    return canvas->takeImage();
}

TEST(RealRideOverlay, EveryWidgetDrawsInsideTheFrame) {
    test::TemporaryFolder scratch;
    const char* keep = std::getenv("VEXA_KEEP_PNG");
    const std::filesystem::path folder = keep && *keep ? std::filesystem::path(keep) : scratch.path();
    std::filesystem::create_directories(folder);

    struct Output {
        int width, height;
        const char* name;
    };
    for (const Output& output : {Output{1920, 1080, "1080p"}, Output{3840, 2160, "4k"}}) {
        const auto overlay = test::realRideOverlay(output.width, output.height, 1200, 600);
        for (double t : {0.0, 300.0}) {
            const auto widgets = overlay.renderer->render(t);
            EXPECT_EQ(widgets.size(), widgetKindCount) << output.name << " every kind has data";
            auto frame = backdrop(output.width, output.height);
            for (const auto& widget : widgets) {
                EXPECT_GE(widget.rect.minX(), 0);
                EXPECT_GE(widget.rect.minY(), 0);
                EXPECT_LE(widget.rect.maxX(), output.width);
                EXPECT_LE(widget.rect.maxY(), output.height);
                // The layout gives the rider label no width of its own; its picture has one.
                if (widget.rect.width > 0) {
                    EXPECT_EQ(widget.image->width(), static_cast<int>(widget.rect.width));
                }
                image::sourceOver(image::mutableView(frame), image::view(*widget.image),
                                  static_cast<int>(widget.rect.x), static_cast<int>(widget.rect.y));
            }
            const auto file =
                folder / (std::string("overlay-") + output.name + "-" + std::to_string(int(t)) + ".png");
            draw::writePNG(frame, file);
            EXPECT_GT(std::filesystem::file_size(file), 10000u);
        }
    }
}

} // namespace
} // namespace vexa
