/*
 * Draws small render plans through OverlayCompositor and compares the result with known pixels or
 * with pictures built directly from the scaling and colour functions. Most tests fill a
 * RenderPlan, wrap it with compositorRequest and call render, often changing the same plan between
 * draws to see that nothing stale is shown. Two overlay sources stand in for widgets: one records
 * the times it is asked for, the other holds a draw until told to go on. The last test uses that
 * hold to fix the order in which queued, cancelled and later requests finish.
 */
#include "Render/OverlayCompositor.h"

#include "Render/ColorRendering.h"
#include "Render/OverlayInstruction.h"
#include "platform/image/Compositing.h"
#include "platform/image/Scaling.h"
#include "support/ColorReference.h"
#include "support/RenderLoad.h"

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <tuple>

namespace vexa {
namespace {

using image::Color;
using image::Rect;
using Pixel = std::array<uint8_t, 4>; // B, G, R, A

// Bytes are in memory order, so index 2 is red and index 0 is blue wherever the tests look at a
// single channel.
constexpr Pixel black{0, 0, 0, 255}, red{0, 0, 255, 255}, green{0, 255, 0, 255}, blue{255, 0, 0, 255},
    white{255, 255, 255, 255};

// Reads without a bounds check, so x and y must lie inside the picture.
Pixel at(const image::Image& picture, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), picture.row(y) + x * 4, 4);
    return p;
}

// A grey picture with a 4 × 4 marker in each corner: red top-left, green
// top-right, blue bottom-left, white bottom-right.
std::shared_ptr<const image::Image> markers(int width, int height) {
    // Half grey is stored as 128, the value the tests expect away from the markers.
    auto picture = std::make_shared<image::Image>(image::solidImage(width, height, Color{0.5, 0.5, 0.5}));
    const auto mark = [&](int x, int y, Color c) {
        // The cropped view writes straight into the picture's own memory.
        image::fill(image::mutableView(*picture).cropped({x, y, 4, 4}), c);
    };
    mark(0, 0, Color{1, 0, 0});
    mark(width - 4, 0, Color{0, 1, 0});
    mark(0, height - 4, Color{0, 0, 1});
    mark(width - 4, height - 4, Color{1, 1, 1});
    return picture;
}

// A 96 × 54 opaque picture whose every pixel differs from its neighbours.
std::shared_ptr<const image::Image> pattern() {
    auto picture = std::make_shared<image::Image>(96, 54);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 96; ++x) {
            // Blue alone sets neighbours apart: it moves by 37 per column and 11 per row, modulo
            // 256. Pixel (2, 1) gets blue 85, green 2 and red 3 × 9 = 27.
            uint8_t* p = picture->row(y) + x * 4;
            p[0] = static_cast<uint8_t>((x * 37 + y * 11) % 256), p[1] = static_cast<uint8_t>(x * y % 256);
            p[2] = static_cast<uint8_t>((x ^ y) * 9), p[3] = 255;
        }
    return picture;
}

// Remembers the times it is asked for and draws a 2 × 2 white square.
class RecordingOverlay : public OverlaySource {
  public:
    explicit RecordingOverlay(Rect rect = {0, 0, 2, 2}) : rect_(rect) {}

    std::vector<WidgetImage> render(double time) const override {
        // The draw may run on another thread than the one reading times, and render is const,
        // hence the mutable lock and list.
        std::lock_guard lock(mutex_);
        times_.push_back(time);
        return {{std::make_shared<image::Image>(image::solidImage(2, 2, Color{1, 1, 1})), rect_}};
    }
    // Returns a copy made under the lock, so a later draw can't change what the test compares.
    std::vector<double> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }

  private:
    Rect rect_;
    mutable std::mutex mutex_;
    mutable std::vector<double> times_;
};

using test::compositorRequest;
using test::planLane;

// Starts without lanes, overlays, logo or fade. The caller keeps a shared, changeable plan, so
// edits made between two draws reach the next one.
std::shared_ptr<RenderPlan> plan(double width, double height) {
    auto plan = std::make_shared<RenderPlan>();
    plan->renderSize = {width, height};
    return plan;
}

TEST(OverlayCompositor, CropsScalesAndTurnsTheLanePicture) {
    OverlayCompositor compositor;
    const auto source = markers(64, 36);

    auto same = plan(64, 36);
    same->lanes = {planLane({0, 0, 64, 36})};
    const auto whole = compositor.render(compositorRequest(same, 0, {{1, source}}));
    for (const auto& [x, y, pixel] : {std::tuple{1, 1, red}, {62, 1, green}, {1, 34, blue}, {62, 34, white}})
        EXPECT_EQ(at(*whole, x, y), pixel);

    // Into a portrait frame: the left edge of the source with x = −1.
    auto portrait = plan(36, 64);
    portrait->lanes = {planLane({0, 0, 36, 64}, 1, {-1, 0, 1})};
    // Filling 64 rows from 36 scales by about 1.78, so the 36 columns show some 20 of the source's
    // 64 and a marker grows to about 7 pixels. Column 33 is already plain grey.
    const auto left = compositor.render(compositorRequest(portrait, 0, {{1, source}}));
    EXPECT_EQ(at(*left, 2, 2), red);
    EXPECT_EQ(at(*left, 2, 61), blue);
    EXPECT_EQ(at(*left, 33, 2), (Pixel{128, 128, 128, 255}));

    // Orientation 6 turns the stored picture clockwise: its top-left corner goes to the top right.
    portrait->lanes = {planLane({0, 0, 36, 64})};
    // Once turned, the 64 × 36 picture is 36 × 64 and fits the frame without a crop, with its blue
    // bottom-left corner at the top left.
    portrait->lanes[0].orientation = 6;
    const auto turned = compositor.render(compositorRequest(portrait, 0, {{1, source}}));
    EXPECT_EQ(at(*turned, 34, 1), red);
    EXPECT_EQ(at(*turned, 1, 1), blue);

    // Halved into a quarter of a 48 × 48 frame (Lanczos), the rest black.
    auto square = plan(48, 48);
    square->lanes = {planLane({24, 24, 24, 24})};
    // The lane covers columns and rows 24 to 47, where a marker shrinks to 2 × 2 pixels; (36, 36)
    // is the middle of the lane.
    const auto small = compositor.render(compositorRequest(square, 0, {{1, markers(48, 48)}}));
    EXPECT_EQ(at(*small, 10, 10), black);
    EXPECT_EQ(at(*small, 36, 36), (Pixel{128, 128, 128, 255}));
    EXPECT_EQ(at(*small, 24, 24)[2], 255);
}

// An export reduces with Lanczos; a preview frame, shown once, mixes
// bilinearly down to half size and averages boxes beyond.
TEST(OverlayCompositor, PreviewFramesAreReducedWithQuickFilters) {
    const auto source = pattern();
    const auto same = [](const image::Image& a, const image::Image& b) {
        // Compares only the visible bytes of each row. The two pictures must have the same size.
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
        return true;
    };
    // Against the 96-pixel source, 64 is a scale of 0.67 and takes bilinear; 32 is 0.33, below
    // half, and takes the box filter.
    for (const auto& [width, height, quick] :
         {std::tuple{64, 36, image::ScaleFilter::bilinear}, std::tuple{32, 18, image::ScaleFilter::box}}) {
        auto p = plan(width, height);
        p->lanes = {planLane({0, 0, double(width), double(height)})};
        auto request = compositorRequest(p, 0, {{1, source}});
        OverlayCompositor compositor;
        EXPECT_TRUE(same(*compositor.render(request),
                         image::scaled(image::view(*source), width, height, image::ScaleFilter::lanczos)));
        // Same compositor and same picture as the export draw above, so reusing that Lanczos
        // result would fail the comparison.
        request.preview = true;
        EXPECT_TRUE(
            same(*compositor.render(request), image::scaled(image::view(*source), width, height, quick)))
            << width;
    }
}

TEST(OverlayCompositor, APlanWithoutLanesDrawsDividersOverlaysLogoAndFade) {
    OverlayCompositor compositor;
    auto p = plan(64, 36);
    p->dividers = {{30.5, 0, 3, 36}};
    auto overlay = std::make_shared<RecordingOverlay>(Rect{10, 10, 2, 2});
    p->overlays = {{overlay, 1.0, 2.0, std::nullopt}};
    // The 4 × 2 logo keeps its shape in the 4 × 4 box and sits at the bottom, filling rows 32 and
    // 33. That is why row 31 stays black below.
    p->logo = RenderPlan::Logo{std::make_shared<image::Image>(image::solidImage(4, 2, Color{0, 1, 0})),
                               {50, 30, 4, 4}}; // lower-left corner at (50, 34)
    const auto frame = compositor.render(compositorRequest(p, 1.0, {}));
    EXPECT_EQ(at(*frame, 5, 5), black);
    EXPECT_EQ(at(*frame, 31, 5), black); // black at 0.85 over black
    EXPECT_EQ(at(*frame, 10, 10), white);
    EXPECT_EQ(at(*frame, 51, 32), green);
    EXPECT_EQ(at(*frame, 51, 31), black);

    compositor.render(compositorRequest(p, 2.0, {})); // until is not drawn
    EXPECT_EQ(overlay->times(), std::vector<double>{1.0});

    // Halfway through the one-second fade green drops from 255 to 128. The logo dims too, so the
    // fade has to be applied after it.
    p->fade = FrameFade(1, 0, 10);
    const auto faded = compositor.render(compositorRequest(p, 0.5, {}));
    EXPECT_EQ(at(*faded, 51, 32), (Pixel{0, 128, 0, 255}));
}

TEST(OverlayCompositor, TheSplitShowsTheUnadjustedPictureOnItsLeft) {
    OverlayCompositor compositor;
    const auto colour = std::make_shared<image::Image>(image::solidImage(64, 36, Color{0.8, 0.2, 0.1}));
    auto p = plan(64, 36);
    p->lanes = {planLane({0, 0, 64, 36}, 1, Framing::centered(),
                         ImageAdjustments({{ImageAdjustments::Key::saturation, -100}}))};
    // Comparing red and blue is enough here: the source has them at about 204 and 26, and full
    // desaturation brings them together.
    const auto isGrey = [](Pixel px) { return std::abs(px[0] - px[2]) <= 1; };
    const struct {
        std::optional<double> split;
        bool leftGrey, rightGrey;
    } cases[] = {{std::nullopt, true, true}, {0.5, false, true}, {0.0, true, true}, {1.0, false, false}};
    // A split of 0.5 falls at column 32 of 64, so 31 is the last unadjusted column and 32 the
    // first adjusted one. At 0 the whole frame is adjusted, at 1 none of it, and without a split
    // all of it.
    for (const auto& c : cases) {
        p->lanes[0].adjust->setSplit(c.split);
        const auto frame = compositor.render(compositorRequest(p, 0, {{1, colour}}));
        EXPECT_EQ(isGrey(at(*frame, 31, 5)), c.leftGrey);
        EXPECT_EQ(isGrey(at(*frame, 32, 5)), c.rightGrey);
    }
    // With nothing to adjust, the side right of the split must equal the source exactly.
    p->lanes[0].adjust->setValue({});
    p->lanes[0].adjust->setSplit(0.5);
    EXPECT_EQ(at(*compositor.render(compositorRequest(p, 0, {{1, colour}})), 50, 5), at(*colour, 50, 5));
}

TEST(OverlayCompositor, RedrawsOfOneFrameFollowNewColourCropsAndFrames) {
    OverlayCompositor compositor;
    const auto first = markers(96, 54);
    auto p = plan(64, 36); // a reduction below 0.75: the costly filter a paused preview keeps
    p->lanes = {planLane({0, 0, 64, 36})};
    // Repeated draws give the compositor a chance to keep work from one to the next. Each step
    // below then changes one input, and the change must show at once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(at(*compositor.render(compositorRequest(p, 0, {{1, first}})), 1, 1)[2], 255);
    p->lanes[0].adjust->setValue(ImageAdjustments({{ImageAdjustments::Key::exposure, -2}}));
    EXPECT_LT(at(*compositor.render(compositorRequest(p, 0, {{1, first}})), 1, 1)[2], 200);
    p->lanes[0].adjust->setValue({});
    p->lanes[0].framing->setValue({-1, 0, 2}); // the left half of the picture, doubled
    // The crop is 48 source columns wide, so column 60 reads from about 60 × 48 / 64 = 45, clear
    // of the markers. The value 128 also shows that the lowered exposure is gone.
    EXPECT_EQ(at(*compositor.render(compositorRequest(p, 0, {{1, first}})), 60, 30),
              (Pixel{128, 128, 128, 255}));
    // Time, track and size stay the same and only the picture differs, so none of those three can
    // stand for it when deciding what to reuse.
    const auto second = std::make_shared<image::Image>(image::solidImage(96, 54, Color{0, 1, 0}));
    EXPECT_EQ(at(*compositor.render(compositorRequest(p, 0, {{1, second}})), 1, 1), green);
}

// However the lane is scaled and wherever the chain reads it from, a frame
// drawn again is the frame drawn first; where the chain turns the scaled
// picture, that frame is the picture scaled, then run through the chain.
TEST(OverlayCompositor, RedrawnTurnedAndColouredLanesKeepTheirBytes) {
    const auto source = pattern();
    using Key = ImageAdjustments::Key;
    const ImageAdjustments coloured({{Key::exposure, 0.5}, {Key::saturation, 20}, {Key::sharpness, 40}});
    ImageAdjustments turned = coloured;
    // Straightening moves pixels, unlike the exposure and saturation changes, so its order
    // relative to scaling affects the bytes.
    turned.set(Key::straighten, 3);
    const struct {
        int width, height;
        bool preview;
        std::optional<double> split;
        ImageAdjustments adjust;
        std::optional<image::ScaleFilter> chainTurns; // the filter scaling before the chain
    } cases[] = {
        {64, 36, false, std::nullopt, turned, image::ScaleFilter::lanczos},
        {32, 18, true, std::nullopt, turned, image::ScaleFilter::box},
        {64, 36, true, 0.5, turned, image::ScaleFilter::bilinear},
        {64, 36, true, std::nullopt, turned, std::nullopt}, // turned while scaling
        {64, 36, true, std::nullopt, coloured, std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = plan(c.width, c.height);
        p->lanes = {planLane({0, 0, double(c.width), double(c.height)}, 1, Framing::centered(), c.adjust)};
        p->lanes[0].adjust->setSplit(c.split);
        auto request = compositorRequest(p, 0, {{1, source}});
        request.preview = c.preview;
        OverlayCompositor compositor;
        // Copies the picture, so the redraws are compared with the first result even if the
        // compositor were to reuse its memory.
        const image::Image first = *compositor.render(request);
        for (int again = 0; again < 2; ++again)
            EXPECT_EQ(test::largestDifference(image::view(*compositor.render(request)), image::view(first)),
                      0)
                << c.width << (c.preview ? " preview" : "") << ", again " << again;
        // The remaining cases are checked only for giving the same bytes on every redraw.
        if (!c.chainTurns) continue;
        const image::Image scaled = image::scaled(image::view(*source), c.width, c.height, *c.chainTurns);
        // The chain works in place, so it runs on a copy. The scaled picture stays as it was,
        // because a split case takes its left half back from it.
        image::Image expected = scaled;
        image::applyColorChain(image::mutableView(expected),
                               colorChain(c.adjust, {double(c.width), double(c.height)}));
        if (c.split)
            image::copyPixels(image::view(scaled).cropped({0, 0, c.width / 2, c.height}),
                              image::mutableView(expected).cropped({0, 0, c.width / 2, c.height}));
        EXPECT_EQ(test::largestDifference(image::view(first), image::view(expected)), 0)
            << c.width << (c.preview ? " preview" : "");
    }
}

TEST(OverlayCompositor, LanesWithoutPicturesOrAreaAreSkippedAndTransitionsRunOnTheirRange) {
    OverlayCompositor compositor;
    const auto a = std::make_shared<image::Image>(image::solidImage(64, 36, Color{1, 0, 0}));
    const auto b = std::make_shared<image::Image>(image::solidImage(64, 36, Color{0, 0, 1}));
    auto p = plan(64, 36);
    p->lanes = {planLane({0, 0, 64, 36}, 1), planLane({0, 0, 64, 36}, 2)};
    // The transition belongs to the incoming lane and runs from 10 to 12 s, so at 11 s red and
    // blue are mixed half and half.
    p->lanes[1].transition = RenderPlan::LaneTransition{TransitionKind::dissolve, {10, 12}};
    const auto mid = compositor.render(compositorRequest(p, 11, {{1, a}, {2, b}}));
    EXPECT_NEAR(at(*mid, 5, 5)[0], 128, 1);
    EXPECT_NEAR(at(*mid, 5, 5)[2], 128, 1);
    EXPECT_EQ(at(*compositor.render(compositorRequest(p, 11, {{1, a}, {2, nullptr}})), 5, 5),
              red); // no frame: no transition

    // A range without width has no halfway point to compute; the incoming lane simply shows in
    // full.
    p->lanes[1].transition->range = {11, 11}; // no width: finished
    EXPECT_EQ(at(*compositor.render(compositorRequest(p, 11, {{1, a}, {2, b}})), 5, 5), blue);

    // No width, a negative width, a NaN width and a place right of the 64-pixel frame: each leaves
    // the frame black instead of failing.
    for (const Rect bad :
         {Rect{0, 0, 0, 36}, Rect{10, 0, -20, 36}, Rect{0, 0, NAN, 36}, Rect{100, 0, 10, 10}}) {
        p->lanes = {planLane(bad, 1)};
        EXPECT_EQ(at(*compositor.render(compositorRequest(p, 0, {{1, a}})), 5, 5), black);
    }
}

TEST(OverlayCompositor, OverlaysFadeWithTheirTransition) {
    OverlayCompositor compositor;
    auto p = plan(16, 16);
    auto outgoing = std::make_shared<RecordingOverlay>(), incoming = std::make_shared<RecordingOverlay>();
    const RenderPlan::LaneTransition dissolve{TransitionKind::dissolve, {0, 1}};
    // The flag marks the incoming side. Both overlays draw in the same corner, so their opacities
    // show in one pixel.
    p->overlays = {{outgoing, 0, 1, RenderPlan::OverlayTransition{dissolve, false}},
                   {incoming, 0, 1, RenderPlan::OverlayTransition{dissolve, true}}};
    // The incoming side doesn't rise in a straight line: at 0.2 it is still at 0, yet at 0.5 it
    // has reached one half.
    compositor.render(compositorRequest(p, 0.2, {}));
    EXPECT_EQ(outgoing->times().size(), 1u);
    EXPECT_TRUE(incoming->times().empty()); // opacity 0: not asked
    const auto mid = compositor.render(compositorRequest(p, 0.5, {}));
    EXPECT_EQ(incoming->times().size(), 1u);
    EXPECT_NEAR(at(*mid, 0, 0)[1], 191, 1); // white at ½, then white at ½ over it
}

TEST(OverlayCompositor, RejectsOtherInstructions) {
    OverlayCompositor compositor;
    // A plain VideoInstruction carries no render plan, so there is nothing to draw from. The error
    // comes straight out of render.
    media::CompositionRequest other{
        media::MediaTime::zero(),
        std::make_shared<media::VideoInstruction>(
            media::TimeRange{media::MediaTime::zero(), media::MediaTime{1, 1}}, std::vector<int32_t>{}),
        {16, 16},
        {}};
    EXPECT_THROW(compositor.render(other), std::runtime_error);
}

// Holds the compositor's queue until released.
class BlockingOverlay : public OverlaySource {
  public:
    std::vector<WidgetImage> render(double) const override {
        // A promise can be set only once, so each instance serves a single draw; the test makes a
        // new one for its second round.
        started.set_value();
        release.wait();
        return {};
    }
    mutable std::promise<void> started;
    // Must be assigned before the first draw, since waiting on an empty future is undefined.
    std::shared_future<void> release;
};

TEST(OverlayCompositor, CancellingFinishesQueuedRequestsAndLaterOnesDraw) {
    // Held by pointer so that the test can destroy it while requests are still queued.
    auto compositor = std::make_unique<OverlayCompositor>();
    std::promise<void> release;
    auto blocking = std::make_shared<BlockingOverlay>();
    blocking->release = release.get_future().share();
    auto blocked = plan(16, 16);
    // Endless bounds make the overlay active at whatever time is requested.
    blocked->overlays = {{blocking, -INFINITY, INFINITY, std::nullopt}};
    auto plain = plan(16, 16);

    std::mutex mutex;
    std::vector<std::pair<int, bool>> finished; // request number, drawn
    const auto start = [&](std::shared_ptr<RenderPlan> p, int number) {
        // The number is captured by value because the callback can run after start has returned.
        // The list and its lock are captured by reference and must outlive every request.
        compositor->startRequest(compositorRequest(p, 0, {}), [&, number](media::CompositionResult result) {
            EXPECT_FALSE(result.error);
            std::lock_guard lock(mutex);
            // A cancelled request still calls back, with neither a frame nor an error.
            finished.emplace_back(number, result.frame != nullptr);
        });
    };
    start(blocked, 1);
    // Waits until request 1 is being drawn. If it were still queued, the cancel below would take
    // it as well.
    blocking->started.get_future().wait();
    start(plain, 2);
    start(plain, 3);
    // Takes the waiting requests 2 and 3. Request 1 is already under way and completes, and 4,
    // started afterwards, draws as usual.
    compositor->cancelAllPendingRequests();
    start(plain, 4);
    release.set_value();
    std::promise<void> done;
    // Requests finish in the order they were started, so once this last one calls back the four
    // before it are in the list.
    compositor->startRequest(compositorRequest(plain, 0, {}),
                             [&](media::CompositionResult) { done.set_value(); });
    done.get_future().wait();
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {3, false}, {4, true}}));

    // Requests still queued when the compositor goes finish as cancelled.
    std::promise<void> releaseAgain;
    blocking = std::make_shared<BlockingOverlay>();
    blocking->release = releaseAgain.get_future().share();
    blocked->overlays = {{blocking, -INFINITY, INFINITY, std::nullopt}};
    finished.clear();
    start(blocked, 5);
    blocking->started.get_future().wait();
    start(plain, 6);
    // Destroying the compositor waits for request 5, which can't end before releaseAgain is set.
    // On this thread the two would wait for each other forever.
    std::thread destroy([&] { compositor.reset(); });
    // Gives the destruction time to begin while 5 still holds the queue; released sooner, 6 could
    // be drawn before it is cancelled.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    releaseAgain.set_value();
    destroy.join();
    // By the time the compositor is gone both callbacks have run: the draw under way was completed
    // and the queued one was cancelled.
    EXPECT_EQ(finished, (std::vector<std::pair<int, bool>>{{5, true}, {6, false}}));
}

} // namespace
} // namespace vexa
