// The trim strip's gestures and Trim mode under the offscreen platform, on a
// two-minute test ride.
#include "app/Preview/TrimStrip.h"

#include "IndexedRide.h"
#include "app/Preview/DataLanesView.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/TrimStripLayout.h"
#include "app/Preview/TrimViewport.h"
#include "support/Fixtures.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

using TrimGeometry::handleWidth;
using trimstrip::markerHeight;
using trimstrip::markerTop;
using trimstrip::topRoom;

// Fixture that turns the strip's callbacks into records: each callback appends to its own vector,
// so a test reads what a gesture did, and in which order, from ranges, scrubs, handleDrags and
// taps. GoogleTest builds a new fixture object for each test, so the vectors start empty, while
// the folder and the ride are static and shared by the whole suite.
class TrimStripTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new vexa::test::TemporaryFolder;
        ride_ = vexa::app::test::indexedRide(folder_->path(), {1, 1}, 120); // 120 s at 1 fps
    }
    static void TearDownTestSuite() {
        // The suite's hold on the ride goes before the folder object whose path it was built from.
        ride_.reset();
        delete folder_;
    }

    // A strip 1000 points wide on the whole ride with the clip `range`.
    std::unique_ptr<TrimStrip> makeStrip(ClosedRange range, TrimViewport* viewport = nullptr,
                                         bool startZoomed = false) {
        // The callbacks capture the fixture, so a strip must not outlive the test that made it.
        TrimStrip::Callbacks callbacks{
            .setRange = [this](ClosedRange r) { ranges.push_back(r); },
            .onScrub = [this](double t) { scrubs.push_back(t); },
            .onHandleDrag = [this](bool on) { handleDrags.push_back(on); },
            .onUsedTap = [this](const UUID& id) { taps.push_back(id); },
        };
        auto strip = std::make_unique<TrimStrip>(viewport, startZoomed, callbacks);
        // Inputs and size are set before the strip is shown, because a strip that starts zoomed
        // fits its window to the clip when first shown.
        strip->setInputs({.ride = ride_, .range = range});
        strip->resize(1000, 200);
        strip->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
        return strip;
    }

    static QWidget* filmstrip(TrimStrip& strip) {
        return strip.findChild<QWidget*>(QStringLiteral("filmstrip"));
    }
    // Widget point of a ride time on the filmstrip.
    static QPoint at(TrimStrip& strip, double time, double dx = 0) {
        // Reads the window at the moment of the call, so a point worked out before a zoom or a
        // page no longer matches its time afterwards. With the window on 0–120 s, time 30 lies a
        // quarter of the filmstrip's width past handleWidth; dx then shifts the point by that many
        // points, whatever the zoom.
        const ClosedRange w = strip.window();
        const double x = strip.filmstripWidth() * (time - w.lower) / (w.upper - w.lower);
        return {static_cast<int>(std::lround(handleWidth + x + dx)), 40};
    }

    std::vector<ClosedRange> ranges;
    std::vector<double> scrubs;
    std::vector<bool> handleDrags;
    std::vector<UUID> taps;
    static inline vexa::test::TemporaryFolder* folder_ = nullptr;
    static inline std::shared_ptr<const Ride> ride_;
};

TEST_F(TrimStripTest, AClickInsideTheClipScrubsWithoutTouchingIt) {
    auto strip = makeStrip({30, 90});
    QTest::mouseClick(filmstrip(*strip), Qt::LeftButton, {}, at(*strip, 60));
    ASSERT_EQ(scrubs.size(), 1u);
    // The point is rounded to a whole pixel. Across nearly 1000 points a pixel is worth a little
    // over 0.12 s, so 0.2 s leaves room for the rounding.
    EXPECT_NEAR(scrubs[0], 60, 0.2);
    EXPECT_TRUE(ranges.empty());
    EXPECT_TRUE(handleDrags.empty());
    EXPECT_FALSE(strip->isTrimming());
}

TEST_F(TrimStripTest, GripZonesReachSixPointsBeyondTheGrip) {
    auto strip = makeStrip({30, 90});
    // Negative offsets go outwards from the clip's start. The grip's zone ends somewhere between
    // 15 and 20 points out: the first click falls beyond it and the second inside.
    QTest::mouseClick(filmstrip(*strip), Qt::LeftButton, {}, at(*strip, 30, -20)); // scrubs
    EXPECT_TRUE(handleDrags.empty());
    QTest::mouseClick(filmstrip(*strip), Qt::LeftButton, {}, at(*strip, 30, -15)); // moves In
    // A press and release without a move still reports a drag begun and ended, and Trim mode stays
    // on after the release.
    EXPECT_EQ(handleDrags, (std::vector<bool>{true, false}));
    EXPECT_TRUE(strip->isTrimming());
}

TEST_F(TrimStripTest, DraggedGripsKeepHalfASecondAndStayInTheRide) {
    auto strip = makeStrip({30, 90});
    QWidget* film = filmstrip(*strip);
    // In is pulled past Out, from 30 to 100, and stops half a second short of it: 90 - 0.5 = 89.5.
    // The limit sets the result, not the pixel, so the range can be compared exactly.
    QTest::mousePress(film, Qt::LeftButton, {}, at(*strip, 30));
    QTest::mouseMove(film, at(*strip, 100));
    QTest::mouseRelease(film, Qt::LeftButton, {}, at(*strip, 100));
    EXPECT_EQ(strip->inputs().range, (ClosedRange{89.5, 90}));

    // The second drag starts from the clip the first one left, {89.5, 90}. It ends 50 points
    // beyond the widget's right edge, where the time would lie past the ride, and Out stops at the
    // ride's duration.
    QTest::mousePress(film, Qt::LeftButton, {}, at(*strip, 90));
    QTest::mouseMove(film, QPoint(film->width() + 50, 40));
    QTest::mouseRelease(film, Qt::LeftButton, {}, QPoint(film->width() + 50, 40));
    EXPECT_DOUBLE_EQ(strip->inputs().range.upper, ride_->duration());
    EXPECT_EQ(scrubs.back(), ride_->duration()); // the playhead follows the grip
}

// The strip as its own workspace: Return and Esc reach its trim mode.
TEST_F(TrimStripTest, EscapeRestoresAndReturnKeepsAfterAGripDrag) {
    auto strip = makeStrip({30, 90});
    addModeKeys(*strip, {strip->trimMode()});
    strip->setFocusPolicy(Qt::StrongFocus);
    strip->setFocus();
    QWidget* film = filmstrip(*strip);
    QTest::mousePress(film, Qt::LeftButton, {}, at(*strip, 90));
    QTest::mouseMove(film, at(*strip, 60));
    QTest::mouseRelease(film, Qt::LeftButton, {}, at(*strip, 60));
    ASSERT_TRUE(strip->isTrimming());
    // The release left Out near 60 with Trim mode still on. Escape therefore has to undo a
    // finished drag, going back to the clip as it was when the mode began.
    QTest::keyClick(strip.get(), Qt::Key_Escape);
    EXPECT_EQ(strip->inputs().range, (ClosedRange{30, 90}));
    EXPECT_FALSE(strip->isTrimming());

    QTest::mousePress(film, Qt::LeftButton, {}, at(*strip, 30));
    QTest::mouseMove(film, at(*strip, 40));
    QTest::mouseRelease(film, Qt::LeftButton, {}, at(*strip, 40));
    // Taken from the strip rather than written as 40, since the pixel lands only close to that
    // time. Return must leave the last scrub exactly on this In.
    const double in = strip->inputs().range.lower;
    QTest::keyClick(strip.get(), Qt::Key_Return);
    EXPECT_FALSE(strip->isTrimming());
    EXPECT_DOUBLE_EQ(scrubs.back(), in);
    EXPECT_NEAR(in, 40, 0.2);
}

TEST_F(TrimStripTest, TheWindowHoldsStillDuringAGripDrag) {
    TrimViewport viewport;
    viewport.setSpan(20, 50, ride_->duration());
    auto strip = makeStrip({45, 55}, &viewport);
    const ClosedRange before = strip->window();
    QWidget* film = filmstrip(*strip);
    // The button stays down while the new playhead arrives. If the window paged now, the same
    // pointer position would stand for another time and the grip would jump.
    QTest::mousePress(film, Qt::LeftButton, {}, at(*strip, 55));
    auto inputs = strip->inputs();
    inputs.playhead = 110; // far outside the window
    strip->setInputs(inputs);
    EXPECT_EQ(strip->window(), before);
    QTest::mouseRelease(film, Qt::LeftButton, {}, at(*strip, 55));
    // Read again after the release, so that setInputs hands back the strip's present clip with
    // nothing but the playhead changed.
    inputs = strip->inputs();
    inputs.playhead = 111;
    strip->setInputs(inputs);
    EXPECT_GT(strip->window().lower, before.lower); // the next playhead change pages
}

TEST_F(TrimStripTest, BeginZoomsOnlyOnShortClipsOfAWholeRide) {
    struct Case {
        ClosedRange clip;
        std::optional<double> span;
    };
    // The 10 s clip gets a 15 s window, one and a half times its length. The 24 s clip stays on
    // the whole ride, which the viewport expresses as no span. Trim mode starts in both cases, and
    // a new strip per case keeps one zoom from reaching the next.
    for (const Case& c : {Case{{50, 60}, 15}, Case{{40, 64}, std::nullopt}}) {
        auto strip = makeStrip(c.clip);
        strip->begin();
        EXPECT_EQ(strip->viewport().span(), c.span);
        EXPECT_TRUE(strip->isTrimming());
    }
}

TEST_F(TrimStripTest, StartZoomedFitsTheClipWhenFirstShown) {
    auto strip = makeStrip({50, 54}, nullptr, true);
    // One and a half times the 4 s clip would be 6 s, but the window comes out at 10 s. It is
    // centred on the clip's middle, 52, so it starts at 52 - 5 = 47.
    EXPECT_EQ(strip->viewport().span(), 10);
    EXPECT_DOUBLE_EQ(strip->window().lower, 47);
}

TEST_F(TrimStripTest, PinchAndPan) {
    auto strip = makeStrip({0, 10});
    // A pinch of scale 2 about the middle halves the 120 s in view to 60 s and keeps the middle,
    // 60 s, in place, which gives 30 to 90.
    strip->pinch(0.5, 2);
    strip->pinchEnded();
    EXPECT_EQ(strip->window(), (ClosedRange{30, 90}));
    strip->pinch(0.5, 0.5); // back to 120 s or more: the whole ride
    strip->pinchEnded();
    EXPECT_EQ(strip->viewport().span(), std::nullopt);

    QWidget* ruler = strip->findChild<QWidget*>(QStringLiteral("ruler"));
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(500, 5));
    QTest::mouseMove(ruler, QPoint(200, 5));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(strip->viewport().span(), std::nullopt); // nothing to pan

    strip->viewport().setSpan(20, 0, ride_->duration());
    const double width = strip->filmstripWidth();
    // The ruler's content follows the pointer, so a drag to the left shows later times. Moving by
    // the filmstrip's full width shifts the 20 s window by its whole span, from 0 to 20.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(static_cast<int>(handleWidth + width), 5));
    QTest::mouseMove(ruler, QPoint(static_cast<int>(handleWidth), 5));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(static_cast<int>(handleWidth), 5));
    EXPECT_NEAR(strip->viewport().start(), 20, 0.01); // one span later
}

TEST_F(TrimStripTest, TilesAreAskedForWhenTheWindowMovesNotWhenThePictureIsPainted) {
    FilmstripMemory memory;
    // The strip gets a plain pointer to the cache, so the cache and its memory are declared first:
    // locals are destroyed in reverse order, and the strip goes before them.
    FilmstripCache cache(ride_, nullptr, memory);
    auto strip = makeStrip({30, 90});
    strip->setInputs({.ride = ride_, .filmstrip = &cache, .range = {30, 90}});
    const int shown = cache.batchesStarted();
    EXPECT_EQ(shown, 1);
    strip->viewport().setSpan(20, 60, ride_->duration());
    EXPECT_EQ(cache.batchesStarted(), shown + 1); // at once, before anything is painted
    // repaint draws at once instead of queueing a paint, so a batch started by painting would
    // already show in the next count.
    filmstrip(*strip)->repaint();
    EXPECT_EQ(cache.batchesStarted(), shown + 1);
}

} // namespace
} // namespace vexa::app

namespace vexa::app {
namespace {

// Every lane in a short panel: the lanes scroll in the room left to them and stay
// as wide as the filmstrip, so times line up; a tall panel shows them all.
TEST_F(TrimStripTest, LanesThatDoNotFitScrollUnderTheFilmstrip) {
    auto strip = makeStrip({30, 90});
    // The same strip goes from the short panel to the tall one, so the second round also shows
    // that the scroll bar goes away again.
    for (const auto& [fill, scrolls] : std::vector<std::pair<double, bool>>{{250, true}, {900, false}}) {
        auto inputs = strip->inputs();
        inputs.laneKinds.assign(allDataLaneKinds.begin(), allDataLaneKinds.end());
        inputs.fillHeight = fill;
        strip->setInputs(inputs);
        // Lets the layout run for the new inputs; the sizes and the scroll bar read below are
        // settled by it.
        QCoreApplication::processEvents();
        auto* lanes = strip->findChild<DataLanesView*>();
        auto* box = strip->findChild<QScrollArea*>();
        ASSERT_TRUE(lanes && box);
        EXPECT_EQ(box->verticalScrollBar()->isVisible(), scrolls) << fill;
        EXPECT_LE(strip->height(), static_cast<int>(fill) + 30) << fill;
        // In the short panel this also means that the scroll bar takes no width from the lanes. A
        // narrower lane would put the same time at a different x than the filmstrip does.
        EXPECT_NEAR(lanes->width(), strip->filmstripWidth(), 1) << fill;
    }
}

// The first row of a picture with a pixel that `is` picks; -1 when there is none.
int firstRowWith(const QImage& picture, const std::function<bool(QColor)>& is) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (is(picture.pixelColor(x, y))) return y;
    return -1;
}

// Whether a column of a picture is one colour: no ink in it.
bool columnIsBlank(const QImage& picture, int x) {
    // Compares with the column's top pixel, so the background colour need not be known. A column
    // filled from top to bottom with one ink counts as blank too.
    for (int y = 0; y < picture.height(); ++y)
        if (picture.pixel(x, y) != picture.pixel(x, 0)) return false;
    return true;
}

// The add button and a timeline-use marker act as buttons do: on a release over
// them, never on the press, so a press that moves away does nothing.
TEST_F(TrimStripTest, TheAddButtonAndTheMarkersActOnRelease) {
    int adds = 0;
    TrimClipActions actions;
    actions.add = [&] { ++adds; };
    const UUID use = UUID::random();
    auto strip = makeStrip({30, 90});
    strip->setInputs(
        {.ride = ride_, .range = {30, 90}, .used = {{use, 2, {10, 20}}}, .clipActions = actions});
    QWidget* film = filmstrip(*strip);
    const int markerY = static_cast<int>(topRoom + markerTop + markerHeight / 2);
    const QPoint addButton(at(*strip, 90, -17).x(), static_cast<int>(topRoom) + 16);
    // Time 15 is the middle of the use at 10–20 and lies outside the clip, so neither grip is near
    // the marker.
    const QPoint marker(at(*strip, 15).x(), markerY);
    // Both counts are compared together, so each check also shows that the other target did not
    // act.
    const auto acted = [&] { return std::pair(adds, taps.size()); };
    for (const auto& [target, once] :
         {std::pair(addButton, std::pair(1, size_t(0))), std::pair(marker, std::pair(0, size_t(1)))}) {
        adds = 0;
        taps.clear();
        QTest::mouseMove(film, target); // the add button shows under the pointer
        QTest::mousePress(film, Qt::LeftButton, {}, target);
        EXPECT_EQ(acted(), std::pair(0, size_t(0)));
        // The pointer leaves the target with the button down and is released in the middle of the
        // clip: the press alone must not have armed anything that the release carries out.
        QTest::mouseMove(film, at(*strip, 60));
        QTest::mouseRelease(film, Qt::LeftButton, {}, at(*strip, 60));
        EXPECT_EQ(acted(), std::pair(0, size_t(0)));
        QTest::mouseMove(film, target);
        QTest::mouseClick(film, Qt::LeftButton, {}, target);
        EXPECT_EQ(acted(), once);
    }
    // taps is cleared at the start of each round and the marker comes last, so the one tap left
    // here is the marker's.
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], use);
    EXPECT_TRUE(ranges.empty());
}

TEST_F(TrimStripTest, MarkersTheLengthLabelAndTheRulersEndLabelsAreDrawnWhole) {
    TrimViewport viewport;
    viewport.setSpanValue(3); // half-second ticks, labelled with tenths
    viewport.setStart(0);
    auto strip = makeStrip({0.5, 2.5}, &viewport);
    TrimStrip::Inputs inputs = strip->inputs();
    inputs.used = {{UUID::random(), 3, {1, 2}}};
    strip->setInputs(inputs);
    strip->begin(); // shows the length label

    const QImage film = filmstrip(*strip)->grab().toImage();
    const QColor accent = filmstrip(*strip)->palette().color(QPalette::Highlight);
    const int badgeTop = firstRowWith(film, [&](QColor c) { return c.rgb() == accent.rgb(); });
    const int labelTop = firstRowWith(film, [](QColor c) { return c.rgb() == trimYellow().rgb(); });
    // Both reach up into the room above the filmstrip, with room to spare.
    EXPECT_GT(badgeTop, 0);
    // Row 0 would mean that the drawing touches the top edge and may be cut there. firstRowWith
    // gives -1 when the colour is missing, so these checks also fail if nothing was drawn.
    EXPECT_GT(labelTop, 0);
    EXPECT_LT(labelTop, badgeTop);

    QWidget* ruler = strip->findChild<QWidget*>(QStringLiteral("ruler"));
    const QImage ticks = ruler->grab().toImage();
    // A label cut off at the edge would leave ink in the outermost column.
    EXPECT_TRUE(columnIsBlank(ticks, 0));
    EXPECT_TRUE(columnIsBlank(ticks, ticks.width() - 1));
    // A ruler that dropped its first label would also have a blank edge, so some ink must turn up
    // within the first 40 columns.
    bool firstLabelInk = false;
    for (int x = 0; x < 40; ++x)
        firstLabelInk = firstLabelInk || !columnIsBlank(ticks, x);
    EXPECT_TRUE(firstLabelInk);
}

// The clip menu does not hold the event loop, and the strip takes it along if
// the workspace is rebuilt while it is open.
TEST_F(TrimStripTest, TheClipMenuGoesWithTheStripWhileItIsOpen) {
    auto strip = makeStrip({30, 90});
    strip->setInputs({.ride = ride_, .range = {30, 90}, .clipActions = TrimClipActions{}});
    QWidget* film = filmstrip(*strip);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at(*strip, 60), film->mapToGlobal(at(*strip, 60)));
    QApplication::sendEvent(film, &event);
    // The menu is a child of the filmstrip, which is how it is found here and why it is destroyed
    // with the strip. QPointer turns null when its object is deleted, so it can be asked about the
    // menu afterwards.
    QPointer<QMenu> menu = film->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    // No events are processed between this and the check, so the menu must be deleted at once and
    // not by a deferred delete.
    strip.reset();
    EXPECT_TRUE(menu.isNull());
}

} // namespace
} // namespace vexa::app
