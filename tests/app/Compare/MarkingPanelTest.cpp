// The marking panel on a real model and two real players of a test-written
// ride: where the players open, adding, refusing, showing and deleting marks
// with their toasts and chips, and the mark players' transport.
#include "app/Compare/MarkingPanel.h"

#include "CompareTestRide.h"
#include "Core/CountCap.h"
#include "app/Compare/MarkChip.h"
#include "app/Compare/MarkPlayer.h"
#include "app/Core/AppModel.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/support/ModelSeed.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iterator>
#include <stop_token>

namespace vexa::app {
namespace {

class MarkingPanelTest : public vexa::app::test::ComparePairTest {
  protected:
    void SetUp() override {
        choosePair();
        model_.setToastClock([](int, std::function<void()>) {}); // toasts stay for the test to read
    }
    void open() {
        panel_ = std::make_unique<MarkingPanel>(model_);
        panel_->resize(1000, 600);
        panel_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
        panel_->setRides(a_, b_);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return panel_->player(0).hasItem() && panel_->player(1).hasItem(); }, 10000));
    }
    // Where the test ride's frame (30 a second) that shows `seconds` starts.
    static double frameOf(double seconds) { return std::floor(seconds * 30 + 1.0 / 40) / 30; }
    // Waits until both players report the frames of the times they were sent to.
    void waitForTimes(double a, double b) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::abs(panel_->time(0) - frameOf(a)) < 1e-6 &&
                       std::abs(panel_->time(1) - frameOf(b)) < 1e-6;
            },
            10000))
            << panel_->time(0) << " " << panel_->time(1);
    }
    QStringList chipTitles() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList titles;
        for (MarkChip* chip : panel_->chipStrip()->widget()->findChildren<MarkChip*>())
            titles.append(chip->title());
        return titles;
    }

    std::unique_ptr<MarkingPanel> panel_;
};

// The start chip's flag is checkered, unlike the plain flag of every later mark.
TEST(MarkChipTest, TheStartShowsItsOwnFlag) {
    const auto flag = [](size_t index) {
        MarkChip chip(
            index, SyncMark(index + 1.0, index + 2.0), true, [] {}, [] {});
        for (auto* label : chip.findChildren<QLabel*>())
            if (!label->pixmap().isNull()) return label->pixmap().toImage();
        return QImage();
    };
    const QImage start = flag(0), second = flag(1);
    ASSERT_FALSE(start.isNull());
    EXPECT_EQ(flag(2), second);
    EXPECT_NE(start, second);
}

TEST_F(MarkingPanelTest, AnEmptyPairOpensAAtItsInAndBAtTheStart) {
    a_->setClip({2.5, 10});
    open();
    waitForTimes(2.5, 0);
    EXPECT_EQ(panel_->addButton()->text(), "Add Start Mark");
    EXPECT_TRUE(panel_->hint()->text().startsWith("Scrub both videos"));
    EXPECT_FALSE(panel_->chipStrip()->isVisible());
    EXPECT_EQ(panel_->markPlayer(0)->timeText(), "0:02.5");
}

TEST_F(MarkingPanelTest, MarksAreAddedInRideAOrderWithTheirToasts) {
    open();
    panel_->showMark(SyncMark(4, 3));
    waitForTimes(4, 3);
    panel_->addMark();
    EXPECT_EQ(model_.toast(), "Start mark set");
    EXPECT_EQ(panel_->addButton()->text(), "Add Checkpoint");
    EXPECT_TRUE(panel_->chipStrip()->isVisible());
    panel_->showMark(SyncMark(8, 6));
    waitForTimes(8, 6);
    QTest::keyClick(panel_.get(), Qt::Key_M);
    EXPECT_EQ(model_.toast(), "Mark 2 added");
    panel_->showMark(SyncMark(1, 0.5));
    waitForTimes(1, 0.5);
    panel_->addMark();
    EXPECT_EQ(model_.toast(), "Start mark set"); // before the old start
    EXPECT_EQ(chipTitles(), (QStringList{"Start", "Mark 2", "Mark 3"}));
    ASSERT_EQ(model_.compareMarks().size(), 3u);
    EXPECT_NEAR(model_.compareMarks()[1].a, 4, 0.02);
    EXPECT_NEAR(model_.compareMarks()[1].b, 3, 0.02);
}

// The players' clocks run on between frames: a mark takes the frames shown,
// as its chip does. So a start mark on ride A's In starts B where the chip
// says, a mark on the section's last frame measures the gap, and a mark past
// the section says so.
TEST_F(MarkingPanelTest, MarksTakeTheFramesShown) {
    model_.setCompareSync(RideAlignment::Method::manual);
    a_->setClip({2, 8});
    open();
    struct Case {
        SyncMark at; // player times between frames
        SyncMark frames;
        QString times;
        QString note;
    };
    const Case cases[] = {
        {SyncMark(2.03, 1), SyncMark(2, 1), "A 0:02.0 \u2194 B 0:01.0", ""},
        {SyncMark(5.02, 4.52), SyncMark(5, 4.5), "A 0:05.0 \u2194 B 0:04.5", ""},
        {SyncMark(8.021, 6.021), SyncMark(8, 6), "A 0:08.0 \u2194 B 0:06.0", ""},
        {SyncMark(10.02, 9.02), SyncMark(10, 9), "A 0:10.0 \u2194 B 0:09.0", "outside the section"},
    };
    for (const Case& c : cases) {
        panel_->showMark(c.at);
        waitForTimes(c.at.a, c.at.b);
        panel_->addMark();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const std::vector<SyncMark> marks = model_.compareMarks();
    const QList<MarkChip*> chips = panel_->chipStrip()->widget()->findChildren<MarkChip*>();
    ASSERT_EQ(marks.size(), std::size(cases));
    ASSERT_EQ(chips.size(), static_cast<qsizetype>(std::size(cases)));
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_DOUBLE_EQ(marks[i].a, cases[i].frames.a) << i;
        EXPECT_DOUBLE_EQ(marks[i].b, cases[i].frames.b) << i;
        EXPECT_EQ(chips[static_cast<qsizetype>(i)]->times(), cases[i].times) << i;
        EXPECT_EQ(chips[static_cast<qsizetype>(i)]->note(), cases[i].note) << i;
    }
    EXPECT_EQ(panel_->markPlayer(0)->timeText(), "0:10.0");
    const RideAlignment alignment = model_.compareAlignment()(std::stop_token());
    EXPECT_EQ(alignment.summary(),
              "Synced by 4 marks \u00b7 B starts at 0:01.0 \u00b7 at the last mark B is ahead by 1.0 s");
    // Moving Out before the third mark leaves it out too.
    a_->setClip({2, 7});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList notes;
    for (MarkChip* chip : panel_->chipStrip()->widget()->findChildren<MarkChip*>())
        notes.append(chip->note());
    EXPECT_EQ(notes, (QStringList{"", "", "outside the section", "outside the section"}));
}

TEST_F(MarkingPanelTest, TheChipStripStaysAsTallAsItsChips) {
    open();
    for (const SyncMark& at : {SyncMark(2, 1), SyncMark(5, 4), SyncMark(8, 7)}) {
        panel_->showMark(at);
        waitForTimes(at.a, at.b);
        panel_->addMark();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        auto* strip = panel_->chipStrip();
        for (MarkChip* chip : strip->widget()->findChildren<MarkChip*>()) {
            EXPECT_GE(chip->height(), chip->sizeHint().height()) << chip->title().toStdString();
            EXPECT_GE(strip->viewport()->height(), chip->geometry().bottom() + 1)
                << chip->title().toStdString() << " strip " << strip->height() << " max "
                << strip->maximumHeight() << " panel " << panel_->height() << " bar "
                << strip->horizontalScrollBar()->isVisible() << " y " << chip->geometry().y();
        }
    }
}

// Three marks in the panel of the smallest window: the chips wrap rather than
// scroll sideways, every chip and its buttons in view.
TEST_F(MarkingPanelTest, ChipsTooManyForOneRowWrapWhole) {
    model_.setCompareMarks({SyncMark(2, 2.5), SyncMark(6, 6.4), SyncMark(9, 9.3)});
    open();
    panel_->resize(680, 600);
    QTest::qWait(1); // layouts run from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollArea* strip = panel_->chipStrip();
    const QList<MarkChip*> chips = strip->widget()->findChildren<MarkChip*>();
    ASSERT_EQ(chips.size(), 3);
    for (MarkChip* chip : chips) {
        const QRect inView(chip->mapTo(strip->viewport(), QPoint()), chip->size());
        EXPECT_TRUE(strip->viewport()->rect().contains(inView)) << chip->title().toStdString();
        EXPECT_TRUE(chip->deleteButton()->isVisibleTo(panel_.get()));
    }
}

// The most marks make only the chips in view: the strip scrolls to the last.
TEST_F(MarkingPanelTest, TheMostMarksMakeOnlyTheChipsInView) {
    std::vector<SyncMark> marks;
    for (size_t i = 0; i < mostMarks; ++i)
        marks.emplace_back(0.005 * double(i), 0.005 * double(i));
    model_.setCompareMarks(marks);
    open();
    const auto chips = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel_->chipStrip()->widget()->findChildren<MarkChip*>();
    };
    EXPECT_GT(chips().size(), 0);
    EXPECT_LT(chips().size(), 100);
    QScrollBar* bar = panel_->chipStrip()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const QList<MarkChip*> shown = chips();
    EXPECT_TRUE(std::ranges::any_of(shown, [](MarkChip* chip) { return chip->title() == "Mark 10000"; }));
    EXPECT_LT(shown.size(), 100);
}

TEST_F(MarkingPanelTest, AMarkTooCloseInRideAIsRefused) {
    model_.setCompareMarks({SyncMark(5.02, 1)});
    open();
    waitForTimes(5.02, 1); // the pair's last mark
    panel_->showMark(SyncMark(5.0, 9));
    waitForTimes(5.0, 9);
    panel_->addMark();
    EXPECT_EQ(model_.toast(), "There's already a mark at this point in A");
    EXPECT_EQ(model_.compareMarks().size(), 1u);
}

TEST_F(MarkingPanelTest, DeletingTheOnlyMarkReturnsTheStartStateSilently) {
    const SyncMark mark(3, 2);
    model_.setCompareMarks({mark});
    open();
    ASSERT_TRUE(panel_->chipStrip()->isVisible());
    model_.setToast(std::nullopt);
    panel_->deleteMark(model_.compareMarks().front().id);
    EXPECT_TRUE(model_.compareMarks().empty());
    EXPECT_FALSE(model_.toast());
    EXPECT_EQ(panel_->addButton()->text(), "Add Start Mark");
    EXPECT_FALSE(panel_->chipStrip()->isVisible());
}

TEST_F(MarkingPanelTest, ChangingOnlyRideBKeepsRideAsPlace) {
    RideItem* c = new RideItem(a_->ride(), &model_);
    vexa::app::test::ModelSeed::setRides(model_, {a_, b_, c});
    open();
    panel_->showMark(SyncMark(6, 6));
    waitForTimes(6, 6);
    model_.setCompareBID(c->id());
    panel_->setRides(a_, c);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->time(1) < 0.01; }, 10000));
    // Whatever the new pair asked of A's player has been done.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel_->player(0).seeksSettled() && panel_->player(0).redrawsSettled(); }, 10000));
    QCoreApplication::sendPostedEvents();
    EXPECT_NEAR(panel_->time(0), 6, 0.02);
}

TEST_F(MarkingPanelTest, SecondStepsStopAtZeroAndLandExactly) {
    open();
    MarkPlayer* player = panel_->markPlayer(0);
    panel_->showMark(SyncMark(0.4, 10));
    waitForTimes(0.4, 10);
    player->button(MarkPlayer::Button::back)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->time(0) < 0.01; }, 10000)) << panel_->time(0);
    panel_->markPlayer(1)->button(MarkPlayer::Button::forward)->click();
    waitForTimes(0, 11);
    panel_->markPlayer(1)->button(MarkPlayer::Button::nextFrame)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel_->time(1) > 11.02; }, 10000));
    EXPECT_NEAR(panel_->time(1), 11 + 1.0 / 30, 0.005);
}

TEST_F(MarkingPanelTest, AFrameStepWithoutAVideoDoesNothing) {
    PreviewPlayer empty(PreviewPlayer::Options{.sound = false});
    MarkPlayer player(empty);
    player.stepFrames(1);
    player.stepSeconds(1);
    EXPECT_FALSE(empty.hasItem());
    EXPECT_EQ(player.button(MarkPlayer::Button::playPause)->toolTip(), "");
    EXPECT_EQ(player.button(MarkPlayer::Button::back)->toolTip(), "Back 1 s");
}

// The time changes every frame while playing: its label keeps its size, so the
// window is not laid out again for each new text, and the longest time still fits.
TEST_F(MarkingPanelTest, ANewTimeLaysNothingOutAgainAndFits) {
    PreviewPlayer empty(PreviewPlayer::Options{.sound = false});
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* player = new MarkPlayer(empty);
    layout->addWidget(player);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct LayoutWatch : QObject {
        int requests = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            requests += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } watch;
    QCoreApplication::sendPostedEvents();
    window.installEventFilter(&watch);
    for (double seconds : {1.5, 65.0, 3599.9, 35999.9}) {
        player->setTime(seconds);
        QLabel* time = nullptr;
        for (auto* label : player->findChildren<QLabel*>())
            if (label->text() == player->timeText()) time = label;
        ASSERT_TRUE(time);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(watch.requests, 0) << seconds;
        EXPECT_LE(time->sizeHint().width(), time->width()) << seconds;
    }
}

} // namespace
} // namespace vexa::app
