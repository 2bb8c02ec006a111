/*
 * Checks how ride B is laid against a section of ride A, and what is then read from the result:
 * gaps, summary text, race duration and playback maps. The lists bT and bS pair B's times with
 * positions along A's route. When marks build the alignment, A's elapsed seconds serve as that
 * position; the hand-filled alignments use metres instead. Other tests cover refused marks,
 * unusable steps and the stored form of a mark.
 */
#include "Align/RideAlignment.h"

#include "Core/VexaError.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

// Returns the error text, or "(built)" when the marks are accepted, so both outcomes can be
// compared as strings. It also checks the error kind on the way.
std::string failure(const std::vector<SyncMark>& marks, ClosedRange section, double bDuration) {
    try {
        RideAlignment::manual(marks, section, bDuration);
    } catch (const VexaError& error) {
        EXPECT_EQ(error.kind(), VexaError::Kind::alignmentFailed);
        return error.message();
    }
    return "(built)";
}

TEST(RideAlignment, OneMarkPlacesBWithSlopeOne) {
    const auto alignment = RideAlignment::manual({SyncMark(10, 4)}, {0, 60}, 100);
    EXPECT_EQ(alignment.method, RideAlignment::Method::manual);
    // The mark puts B 6 s behind A's clock, so B's time 0 falls at 6 in A and the section is cut
    // to begin there.
    EXPECT_DOUBLE_EQ(alignment.aStart, 6);
    EXPECT_DOUBLE_EQ(alignment.bStart, 0);
    // The knots are B's start, the mark and the section end: 60 - 6 = 54.
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 4, 54}));
    EXPECT_EQ(alignment.bS, (std::vector<double>{0, 4, 54}));
    EXPECT_DOUBLE_EQ(alignment.routeLength, 54);
    EXPECT_DOUBLE_EQ(alignment.coveredLength, 54);
    // A single mark assumes equal pace, so there is no measured difference to report.
    EXPECT_FALSE(alignment.gap(10));
    EXPECT_EQ(alignment.summary(), "Synced by 1 mark \u00b7 B starts at 0:00.0 \u00b7 add a later mark (a "
                                   "checkpoint) to measure the gap");
}

TEST(RideAlignment, TwoMarksMeasureTheGap) {
    // Given in reverse: the marks are sorted by their time in A.
    const auto alignment = RideAlignment::manual({SyncMark(30, 20), SyncMark(10, 4)}, {0, 60}, 100);
    // Between the marks B needs 16 s for A's 20 s. Outside them the pace is equal, so A's last 30
    // s take B from 20 to 50.
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 4, 20, 50}));
    EXPECT_EQ(alignment.bS, (std::vector<double>{0, 4, 24, 54}));
    EXPECT_DOUBLE_EQ(alignment.marks.front().a, 10);
    // A gap is B's elapsed time less A's: 20 - 24 = -4, and negative means that B is ahead.
    EXPECT_DOUBLE_EQ(*alignment.gap(30), -4);
    EXPECT_DOUBLE_EQ(*alignment.gap(20), (12 - 0) - (20 - 6.0));
    // Past the last mark nothing is measured, so no gap is given.
    EXPECT_FALSE(alignment.gap(31));
    EXPECT_EQ(alignment.summary(),
              "Synced by 2 marks \u00b7 B starts at 0:00.0 \u00b7 at the last mark B is ahead by 4.0 s");
    EXPECT_DOUBLE_EQ(alignment.raceDuration(), 54);
}

TEST(RideAlignment, ShortRideBEndsTheSection) {
    const auto alignment = RideAlignment::manual({SyncMark(10, 4), SyncMark(30, 20)}, {0, 60}, 12);
    // B's footage stops between the marks. From 4 to 12 it rides 8 s, which is 10 s of A at this
    // pace, so it ends at 4 + 10 = 14 along the route.
    EXPECT_EQ(alignment.bT, (std::vector<double>{0, 4, 12}));
    EXPECT_DOUBLE_EQ(alignment.bS.back(), 14);
    EXPECT_DOUBLE_EQ(alignment.coveredLength, 14);
    EXPECT_DOUBLE_EQ(alignment.raceDuration(), 12);
}

TEST(RideAlignment, MarksThatCannotPlaceBAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(failure({}, {0, 60}, 100), "add a sync mark: find the same spot in both videos");
    // Marks with a NaN or infinite time are discarded first, so this list counts as empty.
    EXPECT_EQ(failure({SyncMark(nan, 1), SyncMark(3, INFINITY)}, {0, 60}, 100),
              "add a sync mark: find the same spot in both videos");
    EXPECT_EQ(
        failure({SyncMark(10, 4), SyncMark(30, 3)}, {0, 60}, 100),
        "marks 1 and 2 are in a different order in B than in A \u2014 marks must follow the trail in both "
        "videos");
    // B begins at 8 on A's clock, which leaves 0.3 s of the section and is refused. The 0.6 s left
    // by an end of 8.6 is accepted.
    EXPECT_EQ(failure({SyncMark(10, 2)}, {0, 8.3}, 100),
              "the section on A ends before ride B's footage begins");
    EXPECT_EQ(failure({SyncMark(10, 2)}, {0, 8.6}, 100), "(built)");
    // The section's start at 20 would be 210 s into B, beyond its 100 s.
    EXPECT_EQ(failure({SyncMark(10, 200)}, {20, 60}, 100),
              "the marks put the section after the end of ride B");
    // Equal times in A keep their given order and must rise in B.
    EXPECT_EQ(failure({SyncMark(10, 5), SyncMark(10, 4)}, {0, 60}, 100).substr(0, 12), "marks 1 and ");
    EXPECT_EQ(failure({SyncMark(10, 4), SyncMark(10, 5)}, {0, 60}, 100), "(built)");
}

TEST(RideAlignment, StartOfBFootageFromMarksStraddlingZero) {
    // B's first mark lies before B's start: B's footage begins between marks.
    const auto alignment = RideAlignment::manual({SyncMark(10, -2), SyncMark(20, 8)}, {0, 60}, 100);
    // The marks are 10 s apart in both rides, so B's zero comes 2 s after the first mark, at 10 +
    // 2 = 12.
    EXPECT_DOUBLE_EQ(alignment.aStart, 12);
    EXPECT_DOUBLE_EQ(alignment.bStart, 0);
}

TEST(RideAlignment, PositionLockedMapsHoldBAtAsPlace) {
    RideAlignment alignment;
    alignment.aStart = 0;
    alignment.aEnd = 10;
    alignment.bStart = 5;
    alignment.bAvailableEnd = 30;
    alignment.routeLength = alignment.coveredLength = 100;
    // A rides at an even 10 m/s, so its place in metres is ten times its time.
    alignment.aT = {0, 10};
    alignment.aS = {0, 100};
    // B stops for two seconds at 40 m, then rides on.
    alignment.bT = {5, 9, 11, 15};
    alignment.bS = {0, 40, 40, 100};
    const auto [a, b] = alignment.positionLockedMaps(0.5);
    // A plays at its own pace, so two knots are enough.
    EXPECT_EQ(a.comp().size(), 2u);
    EXPECT_DOUBLE_EQ(a.duration(), 10);
    EXPECT_DOUBLE_EQ(a.source(3), 3);
    // 10 s in steps of 0.5 s gives 20 intervals and so 21 knots.
    ASSERT_EQ(b.comp().size(), 21u);
    EXPECT_DOUBLE_EQ(b.source(0), 5);
    EXPECT_DOUBLE_EQ(b.source(4), 9); // first time B reached 40 m
    EXPECT_DOUBLE_EQ(b.source(10), 15);
    for (size_t i = 1; i < b.src().size(); ++i)
        EXPECT_GE(b.src()[i], b.src()[i - 1]);
    // B first reaches 40 m after 9 - 5 = 4 s, just as A does; the stop that follows does not count
    // yet.
    EXPECT_DOUBLE_EQ(*alignment.gap(4), 0);
    // At 60 m: B took 7 1/3 s from its start, A 6 s.
    EXPECT_NEAR(*alignment.gap(6), 4.0 / 3, 1e-12);
}

TEST(RideAlignment, BadStepsGiveTheFallbackMaps) {
    const auto alignment = RideAlignment::manual({SyncMark(10, 4), SyncMark(30, 20)}, {0, 60}, 100);
    // The last step is positive and finite, but dividing 54 s by it would ask for an impossible
    // number of knots, so it must be refused too.
    for (double step : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e-300}) {
        const auto [a, b] = alignment.positionLockedMaps(step);
        // The fallback is a 1 ms map starting at each ride's own start, 6 in A and 0 in B.
        EXPECT_EQ(a.comp(), (std::vector<double>{0, 0.001})) << step;
        EXPECT_EQ(a.src(), (std::vector<double>{6, 6.001})) << step;
        EXPECT_EQ(b.src(), (std::vector<double>{0, 0.001})) << step;
    }
    const auto [a, b] = alignment.positionLockedMaps(0.5);
    EXPECT_DOUBLE_EQ(a.duration(), 54);
    // 24 s in, A is at 30, the second mark, where B's time is 20.
    EXPECT_DOUBLE_EQ(b.source(24), 20);
}

TEST(RideAlignment, GPSSummaryAndRaceDuration) {
    // The method is left at its default, which has to select the GPS wording of the summary.
    RideAlignment alignment;
    alignment.bStart = 83.45;
    alignment.startOffsetMeters = 4.26;
    alignment.routeLength = 2500;
    alignment.coveredLength = 1250;
    EXPECT_EQ(alignment.summary(),
              "B crosses A's start at 1:23.4 (4.3 m away). Route 2.50 km, B on route for 1.25 km (50%).");
    // A route of no length must give 0% and not a division by zero.
    alignment.routeLength = 0;
    EXPECT_NE(alignment.summary().find("(0%)"), std::string::npos);
    // B's footage now ends before its start at 83.45, and the duration must be 0 rather than
    // negative.
    alignment.bAvailableEnd = 50;
    EXPECT_EQ(alignment.raceDuration(), 0);
}

TEST(SyncMark, StoredFormKeepsTimesButNotIdentity) {
    const SyncMark mark(12.5, 3.25);
    const JSON json = mark.toJSON();
    EXPECT_EQ(json, JSON::parse(R"({"a": 12.5, "b": 3.25})"));
    const auto read = SyncMark::fromJSON(json, "");
    EXPECT_DOUBLE_EQ(read.a, 12.5);
    EXPECT_DOUBLE_EQ(read.b, 3.25);
    // The id is not stored, so reading makes a new one. Equality includes the id, hence a mark
    // read back differs from its source even with the same times.
    EXPECT_NE(read.id, mark.id);
    EXPECT_NE(read, mark);
    // Both times are required and must be numbers; a missing one and a quoted one are refused
    // alike.
    EXPECT_THROW(SyncMark::fromJSON(JSON::parse(R"({"a": 1})"), ""), JSONDecodeError);
    EXPECT_THROW(SyncMark::fromJSON(JSON::parse(R"({"a": 1, "b": "2"})"), ""), JSONDecodeError);
}

} // namespace
} // namespace vexa
