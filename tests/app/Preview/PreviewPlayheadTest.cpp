// The playhead a workspace holds over a player whose seeks land late: rebuilds,
// steps and nudges made before a seek lands start from the playhead, never from
// the player's older position.
#include "app/Preview/PreviewPlayhead.h"

#include "app/Preview/Transport.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vexa::app {
namespace {

// A player that holds each seek until told to land it, and keeps reporting where it was.
struct HeldSeekPlayer {
    double time = 0;
    bool playing = false;
    std::vector<std::pair<double, std::function<void()>>> pending;

    PreviewPlayhead::Seek seek() {
        return [this](double seconds, std::function<void()> done) { pending.emplace_back(seconds, done); };
    }
    void landAll() {
        for (auto& [seconds, done] : pending) {
            time = seconds;
            done();
        }
        pending.clear();
    }
};

TEST(PreviewPlayhead, TwoRebuildsWhileASeekIsHeldResumeAtThePlayhead) {
    HeldSeekPlayer player;
    PreviewPlayhead playhead(player.seek());
    playhead.seek(12.5);
    // A rebuild resumes from where it stands and seeks there again, still held.
    const double first = playhead.resumeTime(player.time, player.playing);
    EXPECT_EQ(first, 12.5);
    playhead.seek(first);
    EXPECT_EQ(playhead.resumeTime(player.time, player.playing), 12.5);
    EXPECT_FALSE(playhead.follow(player.time)); // the player's report of 0 is older
    EXPECT_EQ(playhead.value(), 12.5);
    player.landAll();
    EXPECT_FALSE(playhead.isSeeking());
    EXPECT_TRUE(playhead.follow(13));
    EXPECT_EQ(playhead.value(), 13);
}

// Eight one-second nudges while every seek is still on its way move eight seconds,
// whatever rebuilds happen between them.
TEST(PreviewPlayhead, NudgesWhileSeeksAreHeldAddUp) {
    HeldSeekPlayer player;
    PreviewPlayhead playhead(player.seek());
    playhead.seek(10);
    for (int n = 0; n < 8; ++n) {
        playhead.seek(Transport::nudgeTarget(playhead.value(), 1, 600));
        if (n % 3 == 0) playhead.seek(playhead.resumeTime(player.time, player.playing)); // a rebuild
    }
    EXPECT_EQ(playhead.value(), 18);
    player.landAll();
    EXPECT_EQ(player.time, 18);
}

TEST(PreviewPlayhead, APlayingPlayerWithNoSeekOnItsWayIsFollowed) {
    HeldSeekPlayer player;
    PreviewPlayhead playhead(player.seek());
    playhead.seek(3);
    player.landAll();
    player.playing = true;
    player.time = 4.2;
    EXPECT_EQ(playhead.resumeTime(player.time, player.playing), 4.2);
    EXPECT_EQ(playhead.resumeTime(std::numeric_limits<double>::quiet_NaN(), true), 3);
    playhead.reset(0);
    EXPECT_FALSE(playhead.isSeeking());
    EXPECT_EQ(playhead.value(), 0);
}

// Only the newest seek's landing ends the wait: an older one landing late does not.
TEST(PreviewPlayhead, AnOlderSeekLandingLeavesTheNewerOnePending) {
    HeldSeekPlayer player;
    PreviewPlayhead playhead(player.seek());
    playhead.seek(1);
    playhead.seek(2);
    auto older = player.pending.front().second;
    older();
    EXPECT_TRUE(playhead.isSeeking());
    EXPECT_FALSE(playhead.follow(1));
    player.pending.back().second();
    EXPECT_FALSE(playhead.isSeeking());
}

TEST(PreviewPlayhead, ARebuildResumesWhereItWasNoLaterThanTheNewEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool had;
        double current, end, expected;
    };
    for (const Case& c : {Case{true, 8, 20, 8}, Case{true, 12, 10, 10}, Case{true, 10, 10, 10},
                          Case{false, 8, 20, 0}, Case{true, nan, 20, 0}}) {
        EXPECT_EQ(resumeTime(c.had, c.current, c.end), c.expected) << c.current << " of " << c.end;
    }
    EXPECT_EQ(observedTime(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(observedTime(nan), 0);
    EXPECT_EQ(observedTime(3.2), 3.2);
}

} // namespace
} // namespace vexa::app
