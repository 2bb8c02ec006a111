// The strip's clip times held against the montage the export builds: clips whose
// ride or photo is gone and a clip of 0.1 s are not in the video, so every time
// that points into it (card seeks and progress, the video's length, chapters)
// skips them, while "Length" still counts them.
#include "Publish/PublishPost.h"
#include "Render/MontageComposition.h"
#include "app/Core/AppModel.h"
#include "app/Timeline/TimelinePlayback.h"
#include "app/Timeline/TimelineText.h"
#include "app/Timeline/TimelineView.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <QTest>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(TimelineTimingTest, TheStripsTimesAreTheBuiltMontages) {
    vexa::test::TemporaryFolder folder;
    vexa::test::TestMovie movie;
    movie.width = 160;
    movie.height = 90;
    movie.frameDuration = {1, 10};
    movie.frameCount = 120; // 12 s
    vexa::test::writeTestMovie(folder.path() / "ride.mp4", movie);
    AppModel model;
    auto* ride = new RideItem(Ride::load({folder.path() / "ride.mp4"}), &model);
    vexa::app::test::ModelSeed::setRides(model, {ride});
    OverlayConfig overlay;
    overlay.widgets.clear();
    model.setOverlay(overlay);

    const ClipTransition dissolve = ClipTransition::make(TransitionKind::dissolve, 1);
    const auto clip = [](UUID source, double start, double end, std::optional<ClipTransition> into = {}) {
        return TimelineClip{UUID::random(), source, start, end, {}, false, into};
    };
    // A stand-in id names the entry of a ride or photo whose file is gone.
    const std::vector<TimelineClip> clips{
        clip(ride->id(), 0, 12),           // 1: kept
        clip(UUID::random(), 0, 12),       // 2: a ride whose file is gone
        clip(UUID::random(), 0, 12),       // 3: a photo whose file is gone
        clip(ride->id(), 5, 5.1),          // 4: 0.1 s
        clip(ride->id(), 1, 12, dissolve), // 5: kept, dissolving in from clip 1
        clip(ride->id(), 0, 11),           // 6: kept
    };
    vexa::app::test::ModelSeed::setTimeline(model, clips);

    const MontageClipTiming timing = timeline::clipTiming(model);
    const std::vector<std::optional<double>> expectedStarts{0, std::nullopt, std::nullopt, std::nullopt, 11,
                                                            22};
    for (size_t i = 0; i < clips.size(); ++i)
        EXPECT_EQ(timing.start(i), expectedStarts[i]) << "clip " << i + 1;
    EXPECT_DOUBLE_EQ(timing.duration(), 33);
    EXPECT_NEAR(model.timelineLength(), 58.1, 1e-9); // "Length" counts every clip

    // The export's own montage puts the same clips at the same times.
    const BuiltComposition built = CompositionFactory::montage(
        {.segments = model.montageRecipe().request(ExportPreset::all().front(), 160, 90).segments,
         .overlay = overlay,
         .renderSize = {160, 90}});
    EXPECT_NEAR(built.duration, timing.duration(), 1e-3);
    ASSERT_EQ(built.lanes.size(), timing.keptClips.size());
    for (size_t k = 0; k < built.lanes.size(); ++k) {
        ASSERT_TRUE(built.lanes[k].timeRange);
        EXPECT_NEAR(built.lanes[k].timeRange->lower, timing.kept.starts[k], 1e-3) << "lane " << k;
    }

    // Card progress and --select-clip find clip 5 where the video has it.
    EXPECT_EQ(timeline::cardProgress(timing, 4, 16.5), 0.5);
    EXPECT_EQ(timeline::cardProgress(timing, 1, 16.5), std::nullopt);
    EXPECT_EQ(timeline::selectClipTime(timing, 5), 12.5);
    EXPECT_EQ(timeline::selectClipTime(timing, 2), std::nullopt);

    // The video's length and its chapters: a clip the video leaves out has none.
    PublishPost post("Chapters", PublishPlatform::youtube, PublishPost::Source::timeline());
    EXPECT_EQ(model.posts().videoLength(post.source), 33);
    const auto chapters = model.posts().timelineChapters(post);
    ASSERT_TRUE(chapters);
    ASSERT_EQ(chapters->size(), 3u);
    EXPECT_EQ((*chapters)[1].start, 11);
    EXPECT_EQ((*chapters)[1].title, "Part 5");
    EXPECT_EQ((*chapters)[2].start, 22);

    // A card click seeks to where the clip plays in the video.
    TimelineView view(model);
    view.resize(1280, 760);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.built() && !view.builder().building(); }, 20000));
    view.pick(clips[4].id);
    EXPECT_EQ(view.playhead(), 11);
    view.pick(clips[1].id); // not in the video: selected, the picture stays
    EXPECT_EQ(model.selectedClipID(), clips[1].id);
    EXPECT_EQ(view.playhead(), 11);
}

} // namespace
} // namespace vexa::app
