/*
 * Checks the edits on a composition track: inserting, removing and scaling time ranges, and the
 * order in which a composition numbers its tracks. A track is a row of segments that each map a
 * stretch of composition time to a stretch of a source file, or to nothing for a gap. The tests
 * make a few edits, then ask which source time is shown at given moments, so both the cuts and the
 * shifting of later segments are covered. Times are fractions, which lets the NTSC test compare
 * for equality.
 */
#include "platform/media/Composition.h"

#include <gtest/gtest.h>

namespace vexa::media {
namespace {

MediaTime s(int64_t seconds) {
    return {seconds, 1};
}
TimeRange range(MediaTime start, MediaTime duration) {
    return {start, duration};
}

// Source time shown at each composition time, or -1 for a gap.
double shown(const CompositionTrack& track, MediaTime t) {
    // segmentAt gives null past the end and an empty segment inside a gap. Both become -1 here, so
    // a test that must tell them apart asks segmentAt directly.
    const CompositionSegment* segment = track.segmentAt(t);
    if (!segment || segment->isEmpty()) return -1;
    return segment->sourceTime(t)->seconds();
}

} // namespace

TEST(Composition, TrackIDsFollowTheOrderOfAddingAndDurationIsTheLongestTrack) {
    Composition composition;
    CompositionTrack& video = composition.addTrack(MediaType::video);
    CompositionTrack& audio = composition.addTrack(MediaType::audio);
    CompositionTrack& second = composition.addTrack(MediaType::video);
    EXPECT_EQ(video.trackID(), 1);
    EXPECT_EQ(audio.trackID(), 2);
    EXPECT_EQ(second.trackID(), 3);
    EXPECT_EQ(composition.tracks(MediaType::video).size(), 2u);
    // IDs count from 1 in the order of adding, across media types, so 0 and 4 find nothing.
    EXPECT_EQ(composition.track(2), &audio);
    EXPECT_EQ(composition.track(0), nullptr);
    EXPECT_EQ(composition.track(4), nullptr);

    video.insertTimeRange(range(s(0), s(4)), "a.mp4", 1, s(0));
    audio.insertTimeRange(range(s(0), s(6)), "a.mp4", 2, s(0));
    // The video ends at 4 s and the audio at 6 s; the longer one decides.
    EXPECT_EQ(composition.duration(), s(6));
    // The track reference stays valid after more tracks are added.
    composition.addTrack(MediaType::audio);
    EXPECT_EQ(video.timeRange().endExclusive(), s(4));
}

TEST(Composition, InsertingPastTheEndLeavesAGapAndInsertingInsideShiftsLaterSegments) {
    CompositionTrack track(1, MediaType::video);
    track.insertTimeRange(range(s(10), s(4)), "a.mp4", 1, s(0)); // a 10..14 at 0..4
    track.insertTimeRange(range(s(0), s(2)), "b.mp4", 1, s(6));  // gap 4..6, b 0..2 at 6..8
    track.insertTimeRange(range(s(50), s(1)), "c.mp4", 1, s(2)); // splits a at 2

    // The pieces are now a 10..12 at 0..2, c 50..51 at 2..3, a 12..14 at 3..5, the gap at 5..7 and
    // b 0..2 at 7..9.
    ASSERT_EQ(track.segments().size(), 5u);
    EXPECT_EQ(track.timeRange().endExclusive(), s(9));
    struct Case {
        double t;
        double source;
    };
    // Segments include their start but not their end: time 2 already shows c, and time 5 is
    // already in the gap.
    for (const Case c : {Case{0, 10},
                         {1.5, 11.5},
                         {2, 50},
                         {2.5, 50.5},
                         {3, 12},
                         {4.9, 13.9},
                         {5, -1},
                         {6.9, -1},
                         {7, 0},
                         {8.5, 1.5}}) {
        EXPECT_DOUBLE_EQ(shown(track, *MediaTime::fromSeconds(c.t)), c.source) << "at " << c.t;
    }
    EXPECT_EQ(track.segmentAt(s(9)), nullptr);
    // The gap is a segment of its own, and the insertion moved it whole from 4..6 to 5..7.
    EXPECT_EQ(track.segments()[3].target, range(s(5), s(2)));
    EXPECT_TRUE(track.segments()[3].isEmpty());
}

TEST(Composition, RemovingCutsSegmentsAndClosesTheHole) {
    CompositionTrack track(1, MediaType::video);
    track.insertTimeRange(range(s(0), s(4)), "a.mp4", 1, s(0));
    track.insertTimeRange(range(s(0), s(4)), "b.mp4", 1, s(4));
    track.removeTimeRange(range(s(3), s(2))); // a 3..4 and b 0..1 go
    // What remains is a 0..3 at 0..3 and b 1..4 at 3..6, so time 3 shows second 1 of b.
    EXPECT_EQ(track.timeRange().endExclusive(), s(6));
    EXPECT_DOUBLE_EQ(shown(track, s(2)), 2);
    EXPECT_DOUBLE_EQ(shown(track, s(3)), 1);
    EXPECT_EQ(track.segmentAt(s(3))->source->file, "b.mp4");
    // Trimming past the end cuts only what is there.
    track.removeTimeRange(range(s(5), s(100)));
    // Only 5..6 existed to be cut, which shortens b's source from 1..4 to 1..3.
    EXPECT_EQ(track.timeRange().endExclusive(), s(5));
    EXPECT_EQ(track.segments().back().source->range, range(s(1), s(2)));
}

TEST(Composition, ScalingRetimesWithinTheRangeAndMovesLaterSegments) {
    CompositionTrack track(1, MediaType::video);
    track.insertTimeRange(range(s(0), s(10)), "a.mp4", 1, s(0));
    // Seconds 2..4 play over 4 s (half speed); 4..10 follow from 6 on.
    track.scaleTimeRange(range(s(2), s(2)), s(4));
    // The range grows from 2 s to 4 s, so the end moves from 10 to 12. Time 3 is a quarter of the
    // way through the stretched part and shows 2 + 2/4 = 2.5.
    EXPECT_EQ(track.timeRange().endExclusive(), s(12));
    ASSERT_EQ(track.segments().size(), 3u);
    EXPECT_EQ(track.segments()[1].target, range(s(2), s(4)));
    EXPECT_EQ(track.segments()[1].source->range, range(s(2), s(2)));
    for (auto [t, source] :
         {std::pair{1.0, 1.0}, {2.0, 2.0}, {3.0, 2.5}, {5.0, 3.5}, {6.0, 4.0}, {11.0, 9.0}})
        EXPECT_DOUBLE_EQ(shown(track, *MediaTime::fromSeconds(t)), source) << "at " << t;
}

TEST(Composition, NtscTimesStayExact) {
    const MediaTime frame(1001, 30000);
    CompositionTrack track(1, MediaType::video);
    // Starting at frame 7 of an empty track puts a gap in frames 0..7, which makes a segment 1 and
    // b segment 2. Frame 123 therefore shows 100 + (123 - 7) = 216.
    track.insertTimeRange(range(frame * 100, frame * 300), "a.mp4", 1, frame * 7);
    track.insertTimeRange(range(MediaTime::zero(), frame * 50), "b.mp4", 1, frame * 307);
    // Frame 123 of the composition shows source frame 216 of a, exactly.
    const CompositionSegment* segment = track.segmentAt(frame * 123);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(*segment->sourceTime(frame * 123), frame * 216);
    EXPECT_EQ(*track.segmentAt(frame * 307)->sourceTime(frame * 307), MediaTime::zero());
    // One 90 kHz tick before the cut still belongs to a.
    EXPECT_EQ(track.segmentAt(frame * 307 - MediaTime(1, 90000))->source->file, "a.mp4");

    // Slowed by 1001/1000 over an NTSC range: the edges land exactly.
    track.scaleTimeRange(range(frame * 7, frame * 300), MediaTime(1001 * 1001 * 300, 30'000'000));
    // 300 frames last 10.01 s, and 1001/1000 of that is 10.02001 s. The product 1001 * 1001 * 300
    // is computed as int and fits at 300600300, but a count above 2143 frames would overflow.
    const MediaTime end = frame * 7 + MediaTime(1001 * 1001 * 300, 30'000'000);
    EXPECT_EQ(track.segments()[1].target.endExclusive(), end);
    EXPECT_EQ(*track.segmentAt(end)->sourceTime(end), MediaTime::zero());
    // Half of the stretched length is half of the source: frame 100 + 150 = 250.
    const MediaTime middle = frame * 7 + MediaTime(1001 * 1001 * 150, 30'000'000);
    EXPECT_EQ(*track.segmentAt(middle)->sourceTime(middle), frame * 250);
}

TEST(Composition, RejectsInvalidEditsAndIgnoresEmptyOnes) {
    CompositionTrack track(1, MediaType::audio);
    EXPECT_THROW(track.insertTimeRange(range(s(0), s(-1)), "a.mp4", 1, s(0)), std::invalid_argument);
    EXPECT_THROW(track.insertTimeRange(range(s(0), s(1)), "a.mp4", 1, MediaTime(0, 0)),
                 std::invalid_argument);
    EXPECT_THROW(track.insertTimeRange(range(s(0), s(1)), "a.mp4", 1, s(-1)), std::invalid_argument);
    // The track is still empty, yet a zero target length throws, while the same range with a valid
    // length below does nothing.
    EXPECT_THROW(track.scaleTimeRange(range(s(0), s(1)), s(0)), std::invalid_argument);
    // An empty insertion at 3 s adds no gap before it either.
    track.insertTimeRange(range(s(0), s(0)), "a.mp4", 1, s(3));
    EXPECT_TRUE(track.segments().empty());
    track.scaleTimeRange(range(s(0), s(1)), s(2)); // nothing to scale
    track.removeTimeRange(range(s(0), s(1)));
    EXPECT_TRUE(track.segments().empty());
}

} // namespace vexa::media
