// The player view's floating controls under the offscreen platform, on a test-written
// clip: they float over the picture while the pointer is there, seek through the
// host's playhead, and take the preview full screen until Esc.
#include "app/Preview/PlayerControls.h"

#include "IndexedRide.h"
#include "app/Preview/FullScreenPlayer.h"
#include "app/Preview/JumpSlider.h"
#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/support/QtPrinting.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <vector>

namespace vexa::app {
namespace {

// Searches the whole tree below the widget and returns the first button whose accessible name
// matches exactly, or null. Hidden and disabled buttons are found too, which lets the tests check
// those states. The name follows a button's state, "Play" turning into "Pause", so the tests look
// a button up anew for each click.
QToolButton* buttonNamed(QWidget& in, const QString& name) {
    for (auto* b : in.findChildren<QToolButton*>())
        if (b->accessibleName() == name) return b;
    return nullptr;
}

// One view on one player, with the test standing in for the host: the view hands its seeks to a
// callback, which notes them and moves the player.
class PlayerControlsTest : public testing::Test {
  protected:
    // Ends only once the window is exposed and a first frame has come, so the tests start with a
    // picture and a known length. 300 frames of 1/10 s make the 30 s. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        ride_ = vexa::app::test::indexedRide(folder_.path(), {1, 10}, 300); // 30 s
        built_ = vexa::app::test::plainPreview(ride_);
        player_.replaceItem(std::make_shared<media::PlayerItem>(built_->makePlayerItem()));
        // The view leaves the seeking to this callback. Without the call to the player the list
        // would still fill, but the waits for the new playhead would time out.
        view_.setSeek([this](double t) {
            seeks_.push_back(t);
            player_.seek(t);
        });
        view_.resize(640, 360);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
        ASSERT_TRUE(QTest::qWaitFor([&] { return player_.frame() != nullptr; }, 5000));
    }
    // Two different points, so at least one of them differs from where the pointer was before.
    void hover() {
        QTest::mouseMove(&view_, QPoint(300, 90));
        QTest::mouseMove(&view_, QPoint(320, 100));
    }
    // The event is sent straight to the view and handled before the call returns, so a test can
    // check for hidden controls right after it, without waiting.
    void leave() {
        QEvent left(QEvent::Leave); // the pointer goes elsewhere
        QApplication::sendEvent(&view_, &left);
    }
    // Waits up to 5 s for the state asked for and returns whether it came: playing(false) is true
    // once the player has stopped.
    bool playing(bool on) {
        return QTest::qWaitFor([&] { return player_.isPlaying() == on; }, 5000);
    }

    // The order matters, as members go in reverse: the view before the player it points to, and
    // the folder last, after all that was made from its files.
    vexa::test::TemporaryFolder folder_;
    std::shared_ptr<const Ride> ride_;
    std::optional<BuiltComposition> built_;
    PreviewPlayer player_{PreviewPlayer::Options{.sound = false}};
    PlayerView view_{&player_};
    std::vector<double> seeks_;
};

TEST_F(PlayerControlsTest, FloatOverThePictureWhileThePointerIsThere) {
    PlayerControls* controls = view_.controls();
    // Starts from a known state, wherever the pointer was when the window opened.
    leave();
    EXPECT_FALSE(controls->isVisible());
    hover();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isVisible(); }, 2000));
    EXPECT_EQ(controls->geometry(), PlayerView::controlsRect(view_.size(), controls->height()));
    EXPECT_EQ(controls->width(), 480);
    // 300 less 12 on either side leaves 276 for the width, and 200 - 12 - 60 puts the top at 128.
    EXPECT_EQ(PlayerView::controlsRect({300, 200}, 60), QRect(12, 128, 276, 60)); // narrow: 12 points in
    // No sound here: no volume controls.
    EXPECT_FALSE(buttonNamed(*controls, "Mute")->isVisible());

    QTest::mouseClick(buttonNamed(*controls, "Play"), Qt::LeftButton);
    ASSERT_TRUE(playing(true));
    ASSERT_NE(buttonNamed(*controls, "Pause"), nullptr);
    QTest::mouseClick(buttonNamed(*controls, "Pause"), Qt::LeftButton);
    ASSERT_TRUE(playing(false));

    leave();
    EXPECT_FALSE(controls->isVisible());
}

TEST_F(PlayerControlsTest, SkipsAndTheScrubberSeekThroughTheHost) {
    hover();
    PlayerControls* controls = view_.controls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isVisible(); }, 2000));
    QTest::mouseClick(buttonNamed(*controls, "Forward 10 seconds"), Qt::LeftButton);
    ASSERT_EQ(seeks_.size(), 1u);
    EXPECT_NEAR(seeks_.back(), 10, 0.01);
    // The seek lands later, so the test waits for the playhead to reach 10 before stepping back
    // from it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(player_.player().currentTime().seconds() - 10) < 0.01; }, 5000));
    QTest::mouseClick(buttonNamed(*controls, "Back 10 seconds"), Qt::LeftButton);
    // Two steps back from 10 would end at -10; the seek asked for last must be 0.
    QTest::mouseClick(buttonNamed(*controls, "Back 10 seconds"), Qt::LeftButton);
    EXPECT_NEAR(seeks_.back(), 0, 0.01); // never before the start

    // A click on the scrubber's track goes straight to that place.
    auto* scrubber = controls->findChild<JumpSlider*>(QStringLiteral("scrubber"));
    ASSERT_NE(scrubber, nullptr);
    // Drops the skips' seeks, so that the last entry below can only come from the scrubber.
    seeks_.clear();
    QTest::mouseClick(scrubber, Qt::LeftButton, {},
                      QPoint(scrubber->width() * 3 / 4, scrubber->height() / 2));
    ASSERT_FALSE(seeks_.empty());
    // Three quarters of 30 s is 22.5 s. The tolerance of 1.5 s is a twentieth of the track.
    EXPECT_NEAR(seeks_.back(), 22.5, 1.5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::abs(player_.player().currentTime().seconds() - seeks_.back()) < 0.1; }, 5000));
    // The first label found is the time played and the second the time left; the time test below
    // relies on the same order.
    const auto* played = controls->findChildren<QLabel*>().front();
    ASSERT_TRUE(QTest::qWaitFor([&] { return played->text() != QStringLiteral("0:00"); }, 5000));
}

TEST_F(PlayerControlsTest, FullScreenShowsThePreviewUntilEscape) {
    hover();
    PlayerControls* controls = view_.controls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controls->isVisible(); }, 2000));
    QTest::mouseClick(buttonNamed(*controls, "Full Screen"), Qt::LeftButton);
    // A QPointer turns null when its window is destroyed, which is how the test sees that full
    // screen has ended rather than merely been hidden.
    QPointer<FullScreenPlayer> full = view_.fullScreenPlayer();
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->windowState() & Qt::WindowFullScreen);
    // Both views share one player, so position and playback carry over into full screen.
    EXPECT_EQ(full->view()->player(), &player_);
    // Its own controls leave full screen; its seeks still move the host's playhead.
    PlayerControls* fullControls = full->view()->controls();
    EXPECT_NE(buttonNamed(*fullControls, "Exit Full Screen (Esc)"), nullptr);
    seeks_.clear();
    QTest::mouseClick(buttonNamed(*fullControls, "Forward 10 seconds"), Qt::LeftButton);
    EXPECT_EQ(seeks_.size(), 1u);

    QTest::keyClick(full.data(), Qt::Key_Space);
    EXPECT_TRUE(playing(true));
    QTest::keyClick(full.data(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return full.isNull(); }, 2000));

    // The toggle opens it again; the view that opened it takes it along when it goes.
    view_.toggleFullScreen();
    // The pointer went null with the first window, so the new one has to be fetched.
    full = view_.fullScreenPlayer();
    ASSERT_TRUE(full);
    QTest::mouseClick(buttonNamed(*full->view()->controls(), "Exit Full Screen (Esc)"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return full.isNull(); }, 2000));
}

// The times beside the scrubber count from the frame on screen: a ride of whole
// seconds shows all of them left at its start.
TEST(PlayerControlsTimeTest, TheTimeLeftCountsFromTheFrameShown) {
    struct Case {
        media::MediaTime frame;
        int frames;
        double seekTo;
        QString played, left;
    };
    // The length is frames times frame duration: 600 at 1/10 s give 1:00, 450 at 1/30 s give 0:15,
    // and a start at 5 s leaves 0:10 of that. 450 frames of 1001/30000 s last 15.015 s and still
    // show 0:15.
    const Case cases[] = {
        {{1, 10}, 600, 0, QStringLiteral("0:00"), QStringLiteral("-1:00")},
        {{1, 10}, 450, 0, QStringLiteral("0:00"), QStringLiteral("-0:45")},
        {{1, 30}, 450, 0, QStringLiteral("0:00"), QStringLiteral("-0:15")},
        {{1, 30}, 450, 5, QStringLiteral("0:05"), QStringLiteral("-0:10")},
        {{1001, 30000}, 450, 0, QStringLiteral("0:00"), QStringLiteral("-0:15")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames of " << c.frame.value << "/"
                                        << c.frame.timescale << " s from " << c.seekTo);
        vexa::test::TemporaryFolder folder;
        const BuiltComposition built = vexa::app::test::plainPreview(
            vexa::app::test::indexedRide(folder.path(), c.frame, c.frames, 0, 64, 48));
        PreviewPlayer player(PreviewPlayer::Options{.sound = false});
        PlayerView view(&player);
        view.resize(640, 360);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()), c.seekTo);
        QTest::mouseMove(&view, QPoint(320, 100));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.controls()->isVisible(); }, 2000));
        const QList<QLabel*> labels = view.controls()->findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 2);
        // No case expects "-0:00", so any other text means that the item's length has reached the
        // labels.
        ASSERT_TRUE(QTest::qWaitFor([&] { return labels[1]->text() != QStringLiteral("-0:00"); }, 5000));
        EXPECT_EQ(labels[0]->text(), c.played);
        EXPECT_EQ(labels[1]->text(), c.left);
    }
}

// The view is shown and hovered before the player has any item, so the controls must change their
// state while already on screen.
TEST(PlayerControlsEmptyTest, APlayerWithoutAnItemShowsItsControlsDisabledUntilItsFirstFrame) {
    PreviewPlayer player(PreviewPlayer::Options{.sound = false});
    PlayerView view(&player);
    view.resize(640, 360);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QTest::mouseMove(&view, QPoint(320, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.controls()->isVisible(); }, 2000));
    EXPECT_FALSE(buttonNamed(*view.controls(), "Play")->isEnabled());
    // Full screen needs no item, unlike playing.
    EXPECT_TRUE(buttonNamed(*view.controls(), "Full Screen")->isEnabled());

    // A first composition lands under the shown controls: they work at once.
    vexa::test::TemporaryFolder folder;
    const BuiltComposition built =
        vexa::app::test::plainPreview(vexa::app::test::indexedRide(folder.path(), {1, 10}, 30));
    player.replaceItem(std::make_shared<media::PlayerItem>(built.makePlayerItem()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.frame() != nullptr; }, 5000));
    // No further pointer move is sent, so the controls have to enable themselves. The clip lasts 3
    // s, yet the 10 second skip is enabled.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return buttonNamed(*view.controls(), "Forward 10 seconds")->isEnabled(); }, 5000));
    EXPECT_TRUE(view.controls()->findChild<JumpSlider*>(QStringLiteral("scrubber"))->isEnabled());
}

} // namespace
} // namespace vexa::app
