// A photo under a slow zoom is reduced once to the size its largest zoom
// shows, then scaled bilinearly per frame: frames within ±2 of reducing the
// whole photo every frame.
#include "Project/Photo.h"
#include "Render/OverlayCompositor.h"
#include "platform/draw/PNGFile.h"
#include "support/Fixtures.h"
#include "support/RenderLoad.h"
#include "support/TestPhotos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <tuple>

namespace vexa {
namespace {

struct Differences {
    int largest = 0;
    double beyondTwo = 0; // share of channel values more than 2 apart
};

Differences differences(const image::Image& a, const image::Image& b) {
    Differences d;
    int beyond = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) {
            const int difference = std::abs(a.row(y)[x] - b.row(y)[x]);
            d.largest = std::max(d.largest, difference);
            beyond += difference > 2;
        }
    d.beyondTwo = static_cast<double>(beyond) / (a.width() * a.height() * 4);
    return d;
}

// A photo of smooth light and colour, as skies, roads and faces mostly are.
void writeSmoothPhoto(const std::filesystem::path& file, int width, int height) {
    image::Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.004 + y * 0.003));
            p[1] = static_cast<uint8_t>(40 + 170 * y / height);
            p[2] = static_cast<uint8_t>(30 + 190 * x / width);
            p[3] = 255;
        }
    draw::writePNG(picture, file);
}

std::shared_ptr<RenderPlan> stillPlan(std::shared_ptr<const Photo> photo, Framing framing,
                                      std::optional<PhotoMotion> motion) {
    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = {320, 180};
    RenderPlan::Lane lane = test::planLane({0, 0, 320, 180}, 1, framing);
    lane.still = RenderPlan::Still{std::move(photo), 1600, motion};
    plan->lanes = {lane};
    return plan;
}

// Against the same crop as a framing zoom, which reduces the whole photo by
// Lanczos: smooth pictures match within ±2; camera grain, resampled twice,
// differs by up to 6 in a few per cent of the values.
TEST(ReducedStill, FramesOfASlowZoomMatchAPhotoReducedEveryFrame) {
    test::TemporaryFolder folder;
    writeSmoothPhoto(folder / "smooth.png", 1600, 1000);
    test::writeCameraJPEG(folder / "camera.jpg", 1600, 1000);
    const PhotoMotion motion{{0, 4}, PhotoMotion::slowZoomEnd};
    for (const auto& [name, largest, share] : {std::tuple{"smooth.png", 2, 0.0}, {"camera.jpg", 6, 0.04}}) {
        const auto photo = Photo::load(folder / name);
        OverlayCompositor zooming, reference;
        for (double t : {0.0, 1.0, 2.5, 4.0}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(t));
            const auto frame =
                zooming.render(test::compositorRequest(stillPlan(photo, Framing::centered(), motion), t, {}));
            const auto expected = reference.render(test::compositorRequest(
                stillPlan(photo, Framing{0, 0, motion.zoom(t)}, std::nullopt), t, {}));
            const Differences d = differences(*frame, *expected);
            EXPECT_LE(d.largest, largest);
            EXPECT_LE(d.beyondTwo, share);
        }
    }
}

} // namespace
} // namespace vexa
