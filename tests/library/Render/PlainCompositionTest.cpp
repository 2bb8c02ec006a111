/*
 * Builds the plain composition of a ride and checks which chapter file, and which time within it,
 * plays at given times. The fixture writes small movies to a temporary folder and loads them as
 * one ride; the tests then look up segments by composition time. Times are compared as exact
 * fractions, so a join that is off by a fraction of a frame fails.
 */
#include "Render/PlainComposition.h"

#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using media::MediaTime;

// Two chapters of 2 s and 1 s at 25 fps, filmed turned a quarter; only the
// second has sound.
struct TurnedRide {
    // Declared before the files, whose paths are made from it: members are initialised in the
    // order they are declared.
    test::TemporaryFolder folder;
    std::vector<std::filesystem::path> files{folder / "GX010001.MP4", folder / "GX020001.MP4"};
    std::shared_ptr<const Ride> ride;

    TurnedRide() {
        for (int chapter = 0; chapter < 2; ++chapter) {
            test::TestMovie movie;
            movie.width = 160;
            movie.height = 90;
            movie.frameCount = chapter == 0 ? 50 : 25;
            movie.audio = chapter == 1;
            movie.rotationDegrees = 90;
            test::writeTestMovie(files[size_t(chapter)], movie);
        }
        // Loaded last, once both movies are on disk.
        ride = Ride::load(files);
    }
};

TEST(PlainComposition, LaysEveryChapterBackToBackTurnedAsFilmed) {
    TurnedRide fixture;
    const auto composition = CompositionFactory::plain(*fixture.ride);

    const auto video = composition->tracks(media::MediaType::video);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]->timeRange().duration, MediaTime(3, 1));
    EXPECT_EQ(video[0]->preferredTransform(), fixture.ride->preferredTransform());
    EXPECT_NE(video[0]->preferredTransform(), media::AffineTransform::identity());

    // The last frame of the first chapter, then the second chapter's first.
    const MediaTime beforeJoin(48, 25), atJoin(2, 1);
    const media::CompositionSegment* before = video[0]->segmentAt(beforeJoin);
    const media::CompositionSegment* after = video[0]->segmentAt(atJoin);
    // Stops the test here when a segment or its source is missing, as the lines below dereference
    // them.
    ASSERT_TRUE(before && after && before->source && after->source);
    EXPECT_EQ(before->source->file, fixture.files[0]);
    EXPECT_EQ(*before->sourceTime(beforeJoin), MediaTime(48, 25));
    EXPECT_EQ(after->source->file, fixture.files[1]);
    // Source time restarts with each file: 2 s in the composition is 0 s in the second chapter.
    EXPECT_EQ(*after->sourceTime(atJoin), MediaTime::zero());

    // One sound track, silent over the first chapter, which has none.
    const auto audio = composition->tracks(media::MediaType::audio);
    ASSERT_EQ(audio.size(), 1u);
    // The empty segment holds the first 2 s, so the second chapter's sound still starts with its
    // picture.
    EXPECT_TRUE(audio[0]->segmentAt(MediaTime(1, 1))->isEmpty());
    EXPECT_EQ(audio[0]->segmentAt(atJoin)->source->file, fixture.files[1]);
}

TEST(PlainComposition, ARideWithoutSoundHasNoSoundTrack) {
    test::TemporaryFolder folder;
    test::TestMovie movie;
    movie.width = 160;
    movie.height = 90;
    movie.frameCount = 10;
    test::writeTestMovie(folder / "clip.mp4", movie);
    const auto composition = CompositionFactory::plain(*Ride::load({folder / "clip.mp4"}));
    EXPECT_EQ(composition->tracks(media::MediaType::video).size(), 1u);
    EXPECT_TRUE(composition->tracks(media::MediaType::audio).empty());
    // 10 frames at 25 fps are 2/5 s.
    EXPECT_EQ(composition->duration(), MediaTime(2, 5));
}

} // namespace
} // namespace vexa
