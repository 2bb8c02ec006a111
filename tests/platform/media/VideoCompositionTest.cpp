#include "platform/media/VideoComposition.h"

#include "platform/media/Compositor.h"

#include <gtest/gtest.h>

namespace vexa::media {
namespace {

std::shared_ptr<const VideoInstruction> instruction(MediaTime start, MediaTime duration) {
    return std::make_shared<VideoInstruction>(TimeRange{start, duration}, std::vector<int32_t>{1});
}

// Returns a new image of the requested size without drawing into it, since no test here looks at
// the pixels.
struct Black final : Compositor {
    std::shared_ptr<const image::Image> render(const CompositionRequest& r) override {
        return std::make_shared<image::Image>(r.renderSize.width, r.renderSize.height);
    }
};

CompositorFactory black() {
    return [] { return std::make_unique<Black>(); };
}

} // namespace

TEST(VideoComposition, FindsInstructionsAndCountsNtscFrames) {
    const MediaTime frame(1001, 30000);
    const VideoComposition video(
        {1280, 720}, frame, {instruction(MediaTime::zero(), frame * 10), instruction(frame * 10, frame * 20)},
        black());
    EXPECT_EQ(video.duration(), frame * 30);
    // An instruction holds its start but not its end: 1/90000 s before the boundary still finds
    // the first one, the boundary itself the second.
    EXPECT_EQ(video.instructionAt(frame * 10 - MediaTime(1, 90000)), video.instructions()[0]);
    EXPECT_EQ(video.instructionAt(frame * 10), video.instructions()[1]);
    // Times outside the composition take the nearest instruction. The whole lasts 30 frames, about
    // 1 s, so 100 s gives the last and -1 s the first.
    EXPECT_EQ(video.instructionAt(MediaTime(100, 1)), video.instructions()[1]);
    EXPECT_EQ(video.instructionAt(MediaTime(-1, 1)), video.instructions()[0]);
    EXPECT_EQ(video.frameCount(frame * 30), 30);
    // A begun frame counts as a whole one, so 30 frames and a sliver make 31, while frameIndex
    // rounds down and keeps 17 frames and a sliver at 17.
    EXPECT_EQ(video.frameCount(frame * 30 + MediaTime(1, 90000)), 31);
    EXPECT_EQ(video.frameCount(MediaTime::zero()), 0);
    EXPECT_EQ(video.frameIndex(frame * 17 + MediaTime(1, 90000)), 17);
    EXPECT_EQ(video.frameTime(17), frame * 17);
    ASSERT_NE(video.makeCompositor(), nullptr);
}

TEST(VideoComposition, RefusesGapsOverlapsAndBadSizes) {
    const MediaTime second(1, 1);
    struct Case {
        const char* what;
        RenderSize size;
        MediaTime frame;
        std::vector<std::shared_ptr<const VideoInstruction>> instructions;
    };
    // Instructions must start at zero and meet exactly. In the gap case the first ends at 1 s and
    // the next starts at 2 s; in the overlap case the first ends at 2 s and the next starts at 1
    // s.
    const std::vector<Case> cases{
        {"gap", {64, 64}, {1, 30}, {instruction(MediaTime::zero(), second), instruction(second * 2, second)}},
        {"overlap",
         {64, 64},
         {1, 30},
         {instruction(MediaTime::zero(), second * 2), instruction(second, second)}},
        {"late start", {64, 64}, {1, 30}, {instruction(second, second)}},
        {"empty instruction", {64, 64}, {1, 30}, {instruction(MediaTime::zero(), MediaTime::zero())}},
        {"zero width", {0, 64}, {1, 30}, {}},
        {"huge", {100000, 64}, {1, 30}, {}},
        {"zero frame", {64, 64}, MediaTime::zero(), {}},
        {"invalid frame", {64, 64}, {1, 0}, {}},
    };
    for (const Case& c : cases)
        EXPECT_THROW(VideoComposition(c.size, c.frame, c.instructions, black()), std::invalid_argument)
            << c.what;
    // A null factory is refused on construction, before makeCompositor could call it.
    EXPECT_THROW(VideoComposition({64, 64}, {1, 30}, {}, nullptr), std::invalid_argument);
}

} // namespace vexa::media
