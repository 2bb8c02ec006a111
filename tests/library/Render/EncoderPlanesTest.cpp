// A lane without colour work is drawn on the decoder's 4:2:0 planes for an
// export; these tests hold that path to the BGRA one.
#include "Render/CompareComposition.h"
#include "Render/OverlayCompositor.h"
#include "Render/OverlayInstruction.h"
#include "platform/image/Compositing.h"
#include "platform/image/Yuv420Image.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/Asset.h"
#include "platform/media/ExportSession.h"
#include "platform/media/VideoDecoder.h"
#include "support/Fixtures.h"
#include "support/RenderLoad.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using image::Color;
using image::Rect;
using media::MediaTime;

// A picture whose colour changes smoothly everywhere, as camera footage mostly does.
image::Image gradient(int width, int height) {
    image::Image picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = static_cast<uint8_t>(128 + 90 * std::sin(x * 0.05 + y * 0.03));
            p[1] = static_cast<uint8_t>(40 + 170 * y / height);
            p[2] = static_cast<uint8_t>(30 + 190 * x / width);
            p[3] = 255;
        }
    return picture;
}

std::shared_ptr<const image::Yuv420Image> planesOf(const image::Image& picture) {
    auto planes = std::make_shared<image::Yuv420Image>(picture.width(), picture.height());
    image::convertToYuv420BT709(image::view(picture), planes->planes());
    return planes;
}

// Largest difference between two planes of one size.
int largestDifference(const uint8_t* a, std::ptrdiff_t aStride, const uint8_t* b, std::ptrdiff_t bStride,
                      int width, int height) {
    int largest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            largest = std::max(largest, std::abs(a[y * aStride + x] - b[y * bStride + x]));
    return largest;
}

// Largest difference of Y, Cb or Cr between two pictures of one size: what
// a decoder of both movies would read.
int largestDifference(const image::Yuv420Image& a, const image::Yuv420Image& b) {
    const image::Yuv420Planes &p = a.planes(), &q = b.planes();
    return std::max({largestDifference(p.y, p.yStride, q.y, q.yStride, a.width(), a.height()),
                     largestDifference(p.u, p.uStride, q.u, q.uStride, a.chromaWidth(), a.chromaHeight()),
                     largestDifference(p.v, p.vStride, q.v, q.vStride, a.chromaWidth(), a.chromaHeight())});
}

// Largest difference of any channel between two pictures of one size, inside `area`.
int largestDifference(const image::Image& a, const image::Image& b, image::PixelRect area) {
    int largest = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x * 4; x < (area.x + area.width) * 4; ++x)
            largest = std::max(largest, std::abs(a.row(y)[x] - b.row(y)[x]));
    return largest;
}

// Two widgets at odd places (an opaque panel with a translucent rim, a soft
// translucent disc) and nothing else.
class Widgets : public OverlaySource {
  public:
    Widgets() {
        auto panel = std::make_shared<image::Image>(image::solidImage(41, 23, Color{0.1, 0.1, 0.1, 0.5}));
        image::fill(image::mutableView(*panel).cropped({3, 3, 35, 17}), Color{0.95, 0.8, 0.1});
        auto disc = std::make_shared<image::Image>(31, 31);
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 31; ++x) {
                const double d = std::hypot(x - 15, y - 15) / 15;
                image::fill(image::mutableView(*disc).cropped({x, y, 1, 1}),
                            Color{0.2, 0.5, 1.0, std::clamp(1 - d, 0.0, 1.0) * 0.8});
            }
        widgets_ = {{panel, {13, 7, 41, 23}}, {disc, {121, 61, 31, 31}}};
    }
    std::vector<WidgetImage> render(double) const override { return widgets_; }

  private:
    std::vector<WidgetImage> widgets_;
};

std::shared_ptr<RenderPlan> lanePlan(int width, int height, Framing framing, ImageAdjustments adjust) {
    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = {static_cast<double>(width), static_cast<double>(height)};
    plan->lanes = {
        test::planLane({0, 0, static_cast<double>(width), static_cast<double>(height)}, 1, framing, adjust)};
    plan->overlays = {RenderPlan::TimedOverlay::always(std::make_shared<Widgets>())};
    auto logo = std::make_shared<image::Image>(image::solidImage(24, 10, Color{1, 1, 1, 0.6}));
    plan->logo = RenderPlan::Logo{logo, {5, static_cast<double>(height) - 15, 24, 10}};
    return plan;
}

TEST(EncoderPlanes, ALaneDrawnOnPlanesMatchesTheBGRAPathAfterDecoding) {
    const int width = 192, height = 108;
    // One camera picture, as planes and as BGRA: one conversion apart.
    const auto sourcePicture = std::make_shared<const image::Image>(gradient(width, height));
    const auto sourcePlanes = planesOf(*sourcePicture);
    using Key = ImageAdjustments::Key;
    const struct {
        const char* name;
        Framing framing;
        ImageAdjustments adjust;
    } cases[] = {
        {"as it is", Framing::centered(), {}},
        {"zoomed 1.2 off centre", Framing{0.3, -0.2, 1.2}, {}},
        {"cropped and straightened", Framing{-0.1, 0.1, 1.35}, ImageAdjustments({{Key::straighten, 2.5}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = lanePlan(width, height, c.framing, c.adjust);
        auto onPlanes = test::compositorRequest(plan, 1.0, {});
        onPlanes.sourcePlanes = {{1, sourcePlanes}};
        OverlayCompositor compositor;
        const auto planar = compositor.renderForEncoder(onPlanes);
        ASSERT_TRUE(planar.planes) << "the frame left its planes";
        const auto bgra = compositor.render(test::compositorRequest(plan, 1.0, {{1, sourcePicture}}));
        EXPECT_LE(largestDifference(*planar.planes, *planesOf(*bgra)), 3);
    }
}

// Two rides in the lanes of a comparison, the divider between them splitting
// chroma samples: drawn on planes, as in BGRA. A ride with no frame at that
// time leaves its lane black.
std::shared_ptr<RenderPlan> comparePlan(int width, int height, CompareLayout layout) {
    auto plan = lanePlan(width, height, Framing::centered(), {});
    const auto lanes =
        CompositionFactory::compareLanes({static_cast<double>(width), static_cast<double>(height)}, layout);
    plan->lanes = {test::planLane(lanes.lanes[0], 1, Framing{0.2, 0, 1.1}),
                   test::planLane(lanes.lanes[1], 2, Framing::centered())};
    plan->dividers = {lanes.divider};
    return plan;
}

TEST(EncoderPlanes, ComparedLanesDrawnOnPlanesMatchTheBGRAPath) {
    const int width = 192, height = 108;
    const auto a = std::make_shared<const image::Image>(gradient(width, height));
    const auto b = std::make_shared<const image::Image>(gradient(height, width));
    const struct {
        const char* name;
        int width, height;
        CompareLayout layout;
        bool bHasFrame;
    } cases[] = {
        {"side by side", width, height, CompareLayout::sideBySide, true},
        {"stacked, portrait", height, width, CompareLayout::stacked, true},
        {"stacked, landscape", width, height, CompareLayout::stacked, true},
        {"ride B not started", width, height, CompareLayout::sideBySide, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = comparePlan(c.width, c.height, c.layout);
        auto onPlanes = test::compositorRequest(plan, 1.0, {{2, nullptr}});
        onPlanes.sourcePlanes = {{1, planesOf(*a)}};
        if (c.bHasFrame) onPlanes.sourcePlanes.emplace_back(2, planesOf(*b));
        OverlayCompositor compositor;
        const auto planar = compositor.renderForEncoder(onPlanes);
        ASSERT_TRUE(planar.planes) << "the frame left its planes";
        const auto bgra =
            compositor.render(test::compositorRequest(plan, 1.0, {{1, a}, {2, c.bHasFrame ? b : nullptr}}));
        EXPECT_LE(largestDifference(*planar.planes, *planesOf(*bgra)), 3);
    }
}

TEST(EncoderPlanes, FramesThatNeedColourOrLeaveBlackAreDrawnInBGRA) {
    const int width = 96, height = 54;
    const auto sourcePlanes = planesOf(gradient(width, height));
    using Key = ImageAdjustments::Key;
    auto coloured = lanePlan(width, height, Framing::centered(), ImageAdjustments({{Key::exposure, 0.5}}));
    auto inset = lanePlan(width, height, Framing::centered(), {});
    inset->lanes[0].rect = {8, 0, 80, 54};
    auto fading = lanePlan(width, height, Framing::centered(), {});
    fading->fade = FrameFade{2, 0, 10};
    auto splitting = comparePlan(width, height, CompareLayout::sideBySide);
    splitting->lanes[0].rect = {0, 0, 47, 54};
    splitting->lanes[1].rect = {47, 0, 49, 54};
    for (const auto& plan : {coloured, inset, fading, splitting}) {
        auto request = test::compositorRequest(plan, 1.0, {});
        request.sourcePlanes = {{1, sourcePlanes}};
        OverlayCompositor compositor;
        const auto drawn = compositor.renderForEncoder(request);
        EXPECT_FALSE(drawn.planes);
        ASSERT_TRUE(drawn.picture);
        EXPECT_EQ(drawn.picture->width(), width);
    }
}

// An export of a still camera picture whose second half gets a vignette: the
// first half stays on planes, the second is drawn in BGRA, and the middle of
// the picture, which the vignette leaves alone, must not jump at the switch.
TEST(EncoderPlanes, AnExportSwitchingPathsShowsNoJumpWhereNothingChanged) {
    test::TemporaryFolder folder;
    const auto movie = folder / "still.mp4";
    test::TestMovie clip;
    clip.width = 320;
    clip.height = 180;
    clip.frameCount = 20;
    test::writeTestMovie(movie, clip);

    const auto asset = media::Asset::open(movie);
    const auto track = *asset->firstTrack(media::MediaType::video);
    auto composition = std::make_shared<media::Composition>();
    composition->addTrack(media::MediaType::video)
        .insertTimeRange(track.timeRange, movie, track.trackID, MediaTime::zero());
    const MediaTime half{10, 25}, whole{20, 25};
    const auto plain = lanePlan(320, 180, Framing{0, 0, 1.2}, {});
    const auto vignetted =
        lanePlan(320, 180, Framing{0, 0, 1.2}, ImageAdjustments({{ImageAdjustments::Key::vignette, 60}}));
    const auto instruction = [&](MediaTime from, MediaTime until, std::shared_ptr<const RenderPlan> plan) {
        return std::make_shared<OverlayInstruction>(media::TimeRange{from, until - from}, std::move(plan));
    };
    const auto first = instruction(MediaTime::zero(), half, plain);
    const auto second = instruction(half, whole, vignetted);
    EXPECT_TRUE(first->mayKeepPlanes(MediaTime::zero()));
    EXPECT_FALSE(second->mayKeepPlanes(half));
    media::ExportSession::Settings settings;
    settings.composition = composition;
    settings.videoComposition = std::make_shared<media::VideoComposition>(
        media::RenderSize{320, 180}, MediaTime{1, 25},
        std::vector<std::shared_ptr<const media::VideoInstruction>>{first, second},
        [] { return std::make_unique<OverlayCompositor>(); });
    settings.duration = whole;
    settings.audio = std::nullopt;
    settings.video.bitrate = 8'000'000;
    media::ExportSession(settings).run(folder / "out.mp4");

    media::VideoDecoder decoder(folder / "out.mp4");
    std::vector<std::shared_ptr<const image::Image>> frames;
    while (auto frame = decoder.nextFrame())
        frames.push_back(std::make_shared<image::Image>(*frame->image));
    ASSERT_EQ(frames.size(), 20u);
    // Still grey in the test movie's right half, and within the vignette's untouched middle.
    const image::PixelRect untouched{166, 65, 44, 50};
    const int across = largestDifference(*frames[9], *frames[10], untouched);
    const int within = largestDifference(*frames[8], *frames[9], untouched);
    EXPECT_LE(across, 3);
    EXPECT_LE(across, within + 3);
}

// A player hands the decoder's planes to the compositor, which scales them in
// place of a full-size BGRA frame: what it shows stays the BGRA path's picture.
TEST(PreviewPlanes, LanesDrawnFromPlanesMatchTheFrameConvertedFirst) {
    const int width = 192, height = 108;
    const auto sourcePlanes = planesOf(gradient(width, height));
    auto converted = std::make_shared<image::Image>(width, height);
    image::convertFromYuv420(*sourcePlanes, image::mutableView(*converted));
    using Key = ImageAdjustments::Key;
    auto reduced = lanePlan(128, 72, Framing::centered(), {});
    auto coloured =
        lanePlan(width, height, Framing{0.3, -0.2, 1.2}, ImageAdjustments({{Key::exposure, 0.4}}));
    auto straightened =
        lanePlan(width, height, Framing{-0.1, 0.1, 1.35}, ImageAdjustments({{Key::straighten, 2.5}}));
    auto small = lanePlan(64, 36, Framing::centered(), {}); // under half size: box filtered from a frame
    auto oddSides = comparePlan(width - 1, height - 1, CompareLayout::sideBySide);
    oddSides->lanes[0].rect = {0, 0, 47, 107};
    oddSides->lanes[1].rect = {47, 0, 144, 107};
    oddSides->lanes[1].trackID = 1;
    const struct {
        const char* name;
        std::shared_ptr<RenderPlan> plan;
    } cases[] = {{"reduced to two thirds", reduced},
                 {"zoomed with colour", coloured},
                 {"straightened", straightened},
                 {"reduced under half", small},
                 {"odd lane sides", oddSides}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fromPlanes = test::compositorRequest(c.plan, 1.0, {});
        fromPlanes.sourcePlanes = {{1, sourcePlanes}};
        fromPlanes.preview = true;
        auto fromFrame = test::compositorRequest(c.plan, 1.0, {{1, converted}});
        fromFrame.preview = true;
        OverlayCompositor compositor;
        EXPECT_TRUE(compositor.drawsPlanes());
        const auto planar = compositor.render(fromPlanes);
        const auto bgra = compositor.render(fromFrame);
        ASSERT_TRUE(planar && bgra);
        ASSERT_EQ(planar->width(), bgra->width());
        ASSERT_EQ(planar->height(), bgra->height());
        // Chroma is mixed before conversion instead of repeated over 2 × 2 pixels: a few levels
        // apart on this steep gradient; a chroma plane one sample off is more than twice that.
        EXPECT_LE(largestDifference(*planar, *bgra, {0, 0, bgra->width(), bgra->height()}), 12);
    }
}

} // namespace
} // namespace vexa
