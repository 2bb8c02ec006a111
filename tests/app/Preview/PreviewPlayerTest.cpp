// The preview player on test-written clips whose frames carry their index, and the
// paused-frame redraw throttle on a fake clock.
#include "app/Preview/PreviewPlayer.h"

#include "IndexedRide.h"
#include "app/Preview/PlayerView.h"
#include "app/Preview/RedrawThrottle.h"
#include "app/Preview/Transport.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

int shownFrameIndex(const PreviewPlayer& player) {
    const auto frame = player.frame();
    return frame ? vexa::test::frameIndexInImage(*frame) : -2;
}

// Waits, with the event loop running, until the shown picture is frame `index`.
bool showsFrame(const PreviewPlayer& player, int index) {
    return QTest::qWaitFor([&] { return shownFrameIndex(player) == index; }, 5000);
}

// Stepping by whole frames from 0 on 29.97 fps footage: the time names frame N and
// the picture is frame N (a 600 timescale would otherwise land in frame N − 1).
TEST(PreviewPlayerTest, FrameStepsOnNtscFootageShowTheNamedFrame) {
    vexa::test::TemporaryFolder folder;
    const media::MediaTime frame{1001, 30000};
    auto ride = vexa::app::test::indexedRide(folder.path(), frame, 90);
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    PreviewPlayer player(PreviewPlayer::Options{.sound = false});
    player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
    ASSERT_TRUE(showsFrame(player, 0));

    double playhead = 0;
    for (int n = 1; n <= 60; ++n) {
        playhead = Transport::stepTarget(playhead, 1, ride->frameRate(), ride->duration());
        ASSERT_EQ(Transport::frameIndex(playhead, ride->frameRate()), n);
        bool arrived = false;
        player.seek(playhead, [&] { arrived = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived; }, 5000)) << n;
        ASSERT_TRUE(showsFrame(player, n)) << "step " << n << " shows " << shownFrameIndex(player);
    }
}

TEST(PreviewPlayerTest, ViewPaintsTheFrameFittedWithBlackBars) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 10);
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    PreviewPlayer player(PreviewPlayer::Options{.sound = false});
    player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
    ASSERT_TRUE(showsFrame(player, 0));

    PlayerView view(&player);
    view.resize(400, 200); // wider than 4:3: bars left and right
    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(5, 100), QColor(Qt::black));
    EXPECT_EQ(PlayerView::fitted({320, 240}, QRectF(0, 0, 400, 200)),
              QRectF(66.6666666666666714, 0, 266.666666666666686, 200));
    // The grey right half of the test picture lies inside the fitted box.
    EXPECT_GT(picture.pixelColor(300, 100).lightness(), 60);
}

TEST(PreviewPlayerTest, AFrameOfTheViewsSizeIsCopiedNotScaled) {
    struct Case {
        QSize picture;
        QRectF bounds;
        qreal ratio;
        std::optional<QPointF> at;
    };
    const Case cases[] = {
        {{640, 360}, {0, 0, 640, 360}, 1, QPointF(0, 0)},
        {{640, 360}, {0, 0, 640, 400}, 1, QPointF(0, 20)},   // bars above and below
        {{640, 360}, {0, 0, 641, 360}, 1, QPointF(1, 0)},    // half a pixel off: rounded
        {{640, 360}, {0, 0, 800, 450}, 1, std::nullopt},     // enlarged
        {{640, 360}, {0, 0, 320, 180}, 1, std::nullopt},     // reduced
        {{1280, 720}, {0, 0, 640, 360}, 2, QPointF(0, 0)},   // two device pixels a unit
        {{1280, 720}, {0, 0, 641, 360}, 2, QPointF(0.5, 0)}, // whole device pixels
        {{640, 360}, {0, 0, 640, 360}, 0, std::nullopt},     // no ratio
        {{0, 0}, {0, 0, 640, 360}, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayerView::unscaledAt(c.picture, c.bounds, c.ratio), c.at)
            << c.picture.width() << "×" << c.picture.height() << " in " << c.bounds.width() << "×"
            << c.bounds.height() << " at " << c.ratio;
}

TEST(PreviewPlayerTest, AShownViewGetsFramesOfItsPixelsAndCopiesThem) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 10); // 320 × 240
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    PreviewPlayer player(PreviewPlayer::Options{.sound = false});
    player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
    ASSERT_TRUE(showsFrame(player, 0));

    PlayerView view(&player);
    view.resize(250, 200);
    view.show();
    const auto frameSize = [&] {
        const auto frame = player.frame();
        return frame ? QSize(frame->width(), frame->height()) : QSize();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return frameSize() == QSize(250, 188); }, 5000)) << frameSize().width();
    EXPECT_TRUE(PlayerView::unscaledAt(frameSize(), view.rect(), view.devicePixelRatioF()));
    view.resize(500, 300);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frameSize() == QSize(400, 300); }, 5000)) << frameSize().width();
}

TEST(PreviewPlayerTest, SeekCompletionNeverReachesADestroyedPlayer) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 30);
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    bool called = false;
    {
        PreviewPlayer player(PreviewPlayer::Options{.sound = false});
        player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
        player.seek(0.5, [&] { called = true; });
    }
    // The player's threads ended with it: whatever they reported is already queued.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

// A rebuilt item plays on at the old rate, unless the person played or paused
// while its first seek was on its way.
TEST(PreviewPlayerTest, ARebuiltItemKeepsTheRateUnlessPlayOrPauseCameBetween) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 60);
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    struct Case {
        double rateBefore;
        std::function<void(PreviewPlayer&)> between;
        double rateAfter;
    };
    const Case cases[] = {
        {1.0, [](PreviewPlayer&) {}, 1.0},
        {0.5, [](PreviewPlayer&) {}, 0.5},
        {0.0, [](PreviewPlayer&) {}, 0.0},
        {1.0, [](PreviewPlayer& p) { p.pause(); }, 0.0},
        {0.0, [](PreviewPlayer& p) { p.play(); }, 1.0},
        {1.0, [](PreviewPlayer& p) { p.setRate(2.0); }, 2.0},
    };
    for (const Case& c : cases) {
        PreviewPlayer player(PreviewPlayer::Options{.sound = false});
        player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
        player.setRate(c.rateBefore);
        const auto resume =
            player.replaceItemKeepingRate(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
        EXPECT_EQ(player.rate(), 0.0);
        c.between(player);
        resume();
        EXPECT_EQ(player.rate(), c.rateAfter) << c.rateBefore << " → " << c.rateAfter;
        player.pause();
    }
}

// A pause that lands just after the clock thread reported playing leaves the
// player shown as paused, whatever order the two reports arrive in.
TEST(PreviewPlayerTest, PlayThenPauseAtOnceEndsShownAsPaused) {
    vexa::test::TemporaryFolder folder;
    auto ride = vexa::app::test::indexedRide(folder.path(), {1, 30}, 60);
    const BuiltComposition built = vexa::app::test::plainPreview(ride);
    PreviewPlayer player(PreviewPlayer::Options{.sound = false});
    player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
    for (int i = 0; i < 20; ++i) {
        player.play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, 5000));
        player.pause();
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !player.isPlaying(); }, 5000));
        // Reports still on their way read the player as it is now.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(player.isPlaying()) << i;
    }
}

// The throttle on a clock the test moves: at most one redraw per 1/30 s, one trailing
// redraw for any burst, and it draws the values current when it fires.
TEST(RedrawThrottleTest, ThrottlesToThirtyASecondWithATrailingRedraw) {
    double now = 100;
    int value = 0;
    std::vector<int> drawn;
    RedrawThrottle throttle([&] { drawn.push_back(value); }, nullptr, [&] { return now; });

    throttle.request();
    EXPECT_EQ(drawn, std::vector<int>{0}); // the first call redraws at once
    now += 0.010;
    for (value = 1; value <= 5; ++value)
        throttle.request(); // a burst within 1/30 s
    value = 5;
    EXPECT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(throttle.isPending());
    now += 0.030;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !throttle.isPending(); }, 1000));
    EXPECT_EQ(drawn, (std::vector<int>{0, 5})); // the last change is drawn

    now += 0.04;
    value = 6;
    throttle.request(); // 1/30 s or more after the last: at once
    EXPECT_EQ(drawn.back(), 6);
}

TEST(RedrawThrottleTest, DestroyedThrottleDropsItsTrailingRedraw) {
    double now = 0;
    int redraws = 0;
    auto* throttle = new RedrawThrottle([&] { ++redraws; }, nullptr, [&] { return now; });
    throttle->request();
    throttle->request();
    delete throttle;
    // A throttle whose trailing redraw falls due after the deleted one's would have.
    int witnessed = 0;
    RedrawThrottle witness([&] { ++witnessed; });
    witness.request();
    witness.request();
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessed == 2; }, 5000));
    EXPECT_EQ(redraws, 1);
}

} // namespace
} // namespace vexa::app
