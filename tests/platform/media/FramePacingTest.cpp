#include "platform/media/FramePacing.h"

#include <gtest/gtest.h>
#include <vector>

namespace vexa::media {

TEST(FramePacing, LateFramesWidenTheGridWhichGoesOnFromTheFrameTakenLast) {
    FramePacing pacing(3);
    pacing.restart(10, 0);
    EXPECT_EQ(pacing.next(10), 10);
    pacing.took(10);
    EXPECT_EQ(pacing.next(11), 11);
    pacing.took(11);

    const uint64_t before = pacing.epoch();
    pacing.late(before, 0.5, 60);
    EXPECT_EQ(pacing.stride(), 2);
    // Frames of the narrower grid still on their way say nothing new.
    pacing.late(before, 0.6, 60);
    EXPECT_EQ(pacing.stride(), 2);

    EXPECT_EQ(pacing.next(12), 13); // one stride past frame 11
    pacing.took(13);
    EXPECT_EQ(pacing.next(14), 15);
    EXPECT_EQ(pacing.next(16), 17);
    // Skipping ahead of the clock lands on the grid too.
    EXPECT_EQ(pacing.next(20), 21);

    pacing.late(pacing.epoch(), 0.7, 60);
    pacing.took(21);
    EXPECT_EQ(pacing.next(22), 24);
    EXPECT_EQ(pacing.next(30), 30); // the clock is past one stride on: start there
}

TEST(FramePacing, ALateFrameWidensTheGridToWhatTheCompositorsAfford) {
    // Three compositors at 0.2 s a frame draw 15 frames a second: a 30 fps
    // movie shows every third, which leaves them some room.
    FramePacing pacing(3);
    pacing.restart(0, 0);
    double now = 0;
    for (int i = 0; i < 20; ++i)
        pacing.drawn(0.01, 0.2, now += 0.1);
    EXPECT_GT(pacing.lead(), 0.2); // fetched ahead by more than a frame takes
    EXPECT_LT(pacing.lead(), 0.4);
    pacing.late(pacing.epoch(), now, 30);
    EXPECT_EQ(pacing.stride(), 3);
    // Frames fetched just before the change come late too, and change nothing.
    pacing.late(pacing.epoch(), now + 0.1, 30);
    EXPECT_EQ(pacing.stride(), 3);
    pacing.late(pacing.epoch(), now + 1, 30);
    EXPECT_EQ(pacing.stride(), 4);
}

TEST(FramePacing, TheClockStartWidensTheGridOnlyWhenEvenTheQuickestFirstDrawAffordsNoMore) {
    struct Case {
        const char* name;
        std::vector<double> draws; // by 3 compositors before the clock starts
        double framesPerSecond;
        int stride;
    };
    const Case cases[] = {
        {"slow first draws filling caches, then a quick one", {0.12, 0.14, 0.01}, 60, 1},
        {"compositors too slow from the first draw on", {0.2, 0.21, 0.2}, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing(3);
        pacing.restart(0, 0);
        double now = 0;
        for (double draw : c.draws)
            pacing.drawn(0.005, draw, now += draw);
        pacing.begin(c.framesPerSecond, now);
        EXPECT_EQ(pacing.stride(), c.stride);
    }
}

TEST(FramePacing, FramesLateJustAfterTheClockStartsKeepTheGridAsAfterAChange) {
    // Compositors with little room at 60 fps draw the pre-roll, and the clock starts a
    // while after playback began filling.
    FramePacing pacing(3);
    pacing.restart(0, 0);
    double now = 0;
    for (int i = 0; i < 4; ++i)
        pacing.drawn(0.003, 0.03, now += 0.03);
    const double start = 0.3;
    pacing.begin(60, start);
    ASSERT_EQ(pacing.stride(), 1);
    pacing.late(pacing.epoch(), start + 0.02, 60);
    EXPECT_EQ(pacing.stride(), 1);
    pacing.late(pacing.epoch(), start + 1, 60);
    EXPECT_EQ(pacing.stride(), 2);
}

TEST(FramePacing, ANarrowerGridIsTriedOnlyWithRoomToSpareAndLessOftenWhenItFails) {
    struct Case {
        double drawSeconds; // each of 3 compositors, 10 frames a second between them at stride 2
        int strideAfterCalm;
    };
    for (const Case c : {Case{0.2, 2}, Case{0.05, 1}}) {
        SCOPED_TRACE(c.drawSeconds);
        FramePacing pacing(3);
        pacing.restart(0, 0);
        pacing.late(pacing.epoch(), 0, 20);
        ASSERT_EQ(pacing.stride(), 2);
        double now = 0;
        while (now < FramePacing::firstCalm + 0.5)
            pacing.drawn(0, c.drawSeconds, now += 0.1);
        EXPECT_EQ(pacing.stride(), c.strideAfterCalm);
    }

    // Failing at once, a narrower grid waits twice as long before the next try.
    FramePacing pacing(3);
    pacing.restart(0, 0);
    pacing.late(pacing.epoch(), 0, 20);
    double now = 0;
    auto drawUntil = [&](double end) {
        while (now < end)
            pacing.drawn(0, 0.05, now += 0.1);
    };
    drawUntil(FramePacing::firstCalm + 0.05);
    ASSERT_EQ(pacing.stride(), 1);
    drawUntil(now + 0.5);
    pacing.late(pacing.epoch(), now, 20);
    ASSERT_EQ(pacing.stride(), 2);
    const double failedAt = now;
    drawUntil(failedAt + FramePacing::firstCalm + 0.5);
    EXPECT_EQ(pacing.stride(), 2);
    drawUntil(failedAt + 2 * FramePacing::firstCalm + 0.5);
    EXPECT_EQ(pacing.stride(), 1);
}

TEST(FramePacing, LateFramesWhileTheCompositorsHaveRoomKeepTheGrid) {
    struct Case {
        const char* name;
        // The fetch, and each of 3 compositors at 60 fps: a draw, and how much of it
        // its thread waited for a core.
        double fetchSeconds, drawSeconds, waitedSeconds;
        int strideAfterFirst, strideAfterSecond;
    };
    const Case cases[] = {
        {"room to spare", 0.003, 0.005, 0, 1, 1},
        {"busy compositors", 0.003, 0.08, 0, 2, 3},
        {"busy compositors that also wait for a core a little", 0.003, 0.09, 0.01, 2, 3},
        {"a slow fetch, which decodes every frame whatever the stride", 0.012, 0.005, 0, 1, 1},
        {"quick draws a busy machine kept waiting for a core", 0.003, 0.08, 0.075, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing(3);
        pacing.restart(0, 0);
        double now = 0;
        while (now < 3)
            pacing.drawn(c.fetchSeconds, c.drawSeconds, now += 1.0 / 60, c.waitedSeconds);
        for (double late : {0.0, 0.05, 0.1})
            pacing.late(pacing.epoch(), now + late, 60);
        EXPECT_EQ(pacing.stride(), c.strideAfterFirst);
        pacing.late(pacing.epoch(), now + 1, 60);
        EXPECT_EQ(pacing.stride(), c.strideAfterSecond);
    }
}

TEST(FramePacing, ColdFirstDrawsSayNothingOfThePace) {
    struct Case {
        const char* name;
        double warmDraw; // by each of 3 compositors at 60 fps, after a cold first draw of 0.15 s
        int strideWhileCold, strideWhenWarm;
    };
    const Case cases[] = {
        {"cold first draws, then quick warm ones", 0.005, 1, 1},
        {"compositors really too slow", 0.08, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing(3);
        pacing.restart(0, 0);
        double now = 0.15;
        for (int compositor = 0; compositor < 3; ++compositor)
            pacing.drawn(0.005, 0.15, now, 0, true);
        pacing.begin(60, now);
        pacing.late(pacing.epoch(), now += 1, 60);
        EXPECT_EQ(pacing.stride(), c.strideWhileCold);
        const double warmFrom = now;
        while (now < warmFrom + 1)
            pacing.drawn(0.005, c.warmDraw, now += 1.0 / 60);
        pacing.late(pacing.epoch(), now, 60);
        EXPECT_EQ(pacing.stride(), c.strideWhenWarm);
    }
}

} // namespace vexa::media
