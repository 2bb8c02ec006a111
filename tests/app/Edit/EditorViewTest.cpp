// The Edit workspace on a real model and a test-written ride: the first build, keys
// for marks, transport and modes, live crop without a rebuild, and frame stepping.
#include "app/Edit/EditorView.h"

#include "IndexedRide.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/RideItem.h"
#include "app/Edit/ClipAutoAdjust.h"
#include "app/Edit/ClipBar.h"
#include "app/Files/ElidedLabel.h"
#include "app/Inspect/ExportSheet.h"
#include "app/Preview/DataLanesView.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/TrimStrip.h"
#include "app/Preview/TrimViewport.h"
#include "app/support/ModelSeed.h"
#include "app/support/TaskDrain.h"
#include "support/Fixtures.h"
#include "support/TestMedia.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

class EditorViewTest : public testing::Test {
  protected:
    void open(media::MediaTime frame, int frames) {
        ride_ =
            vexa::app::test::indexedRide(folder_.path(), frame, frames, 0, 320, 180); // the preview's 16:9
        item_ = new RideItem(ride_, &model_);
        vexa::app::test::ModelSeed::setRides(model_, {item_});
        model_.setSelectedRideID(item_->id());
        OverlayConfig overlay;
        overlay.widgets.clear(); // keep the frame index readable
        model_.setOverlay(overlay);
        view_ = std::make_unique<EditorView>(model_, vexa::app::test::engineTabStandIn);
        view_->resize(1280, 760);
        view_->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
        view_->setFocus(); // the workspace's keys work while focus is inside it
        ASSERT_TRUE(QTest::qWaitFor([&] { return view_->built() != nullptr; }, 10000));
    }
    int shownFrame() const {
        const auto frame = view_->player().frame();
        return frame ? vexa::test::frameIndexInImage(*frame) : -2;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(view_.get(), key, modifiers);
    }

    vexa::test::TemporaryFolder folder_;
    AppModel model_;
    std::shared_ptr<const Ride> ride_;
    RideItem* item_ = nullptr;
    std::unique_ptr<EditorView> view_;
};

TEST_F(EditorViewTest, FirstBuildShowsTheInPointPaused) {
    open({1, 30}, 90);
    EXPECT_FALSE(view_->player().isPlaying());
    EXPECT_EQ(view_->built()->renderSize, (image::Size{1280, 720})); // the default preset, scaled
    EXPECT_FALSE(view_->builder().error().has_value());
}

// The ride goes before its editor's deferred delete: keys reach nothing.
// However narrow the workspace, the tools drop their texts before the ride's name
// is cut short.
TEST_F(EditorViewTest, TheToolsGiveUpTheirTextsBeforeTheRidesName) {
    open(media::MediaTime(1, 30), 30);
    auto* title = view_->findChild<ElidedLabel*>(QStringLiteral("rideTitle"));
    ASSERT_NE(title, nullptr);
    ASSERT_FALSE(title->fullText().isEmpty());
    for (int width = 1400; width >= 500; width -= 25) {
        view_->resize(width, 760);
        QApplication::processEvents();
        EXPECT_EQ(title->text(), title->fullText()) << width;
    }
}

TEST_F(EditorViewTest, ARemovedRidesEditorActsOnNothing) {
    open({1, 30}, 30);
    vexa::app::test::ModelSeed::setRides(model_, {});
    delete item_;
    for (QAction* action : view_->findChildren<QAction*>())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    for (Qt::Key key : {Qt::Key_I, Qt::Key_O, Qt::Key_Right, Qt::Key_Space, Qt::Key_C})
        press(key);
}

// Right presses on 29.97 fps footage: the readout's frame and the picture agree.
TEST_F(EditorViewTest, RightPressesOnNtscFootageShowEachFrame) {
    open({1001, 30000}, 60);
    for (int n = 1; n <= 12; ++n) {
        press(Qt::Key_Right);
        EXPECT_NEAR(view_->playhead(), n * 1001.0 / 30000, 1e-6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == n; }, 5000))
            << n << " shows " << shownFrame();
    }
    press(Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == 11; }, 5000));
}

// Clicks in the trim strip fall inside frames, anywhere between their starts and
// ends: the readout names the frame the picture shows, and → shows the next one.
class TrimStripClickTest : public EditorViewTest, public testing::WithParamInterface<media::MediaTime> {};

TEST_P(TrimStripClickTest, ShowsTheFrameTheReadoutNames) {
    open(GetParam(), 90);
    QWidget* film = view_->findChild<TrimStrip*>()->findChild<QWidget*>(QStringLiteral("filmstrip"));
    QLabel* readout = nullptr; // the labels whose tooltip names the frame of the ride
    for (auto* label : view_->findChildren<QLabel*>())
        if (label->toolTip().startsWith(QStringLiteral("Frame "))) readout = label;
    ASSERT_TRUE(film && readout);
    const auto readoutFrame = [&] { return readout->toolTip().section(QLatin1Char(' '), 1, 1).toInt(); };
    const auto settledOn = [&](int n) {
        return QTest::qWaitFor([&] { return view_->preview().isSettled() && shownFrame() == n; }, 5000);
    };
    for (int x = film->width() / 7; x < film->width() * 6 / 7; x += film->width() / 9) {
        QTest::mouseClick(film, Qt::LeftButton, {}, QPoint(x, film->height() / 2));
        const int named = readoutFrame();
        ASSERT_TRUE(settledOn(named)) << x << " shows " << shownFrame() << ", the readout names " << named;
        press(Qt::Key_Right);
        EXPECT_EQ(readoutFrame(), named + 1) << x;
        ASSERT_TRUE(settledOn(named + 1)) << x << " shows " << shownFrame();
    }
}

INSTANTIATE_TEST_SUITE_P(FrameRates, TrimStripClickTest,
                         testing::Values(media::MediaTime{1001, 30000}, media::MediaTime{1, 30}),
                         [](const testing::TestParamInfo<media::MediaTime>& info) {
                             return info.param.value == 1 ? "Thirty" : "Ntsc";
                         });

// A 30 fps preset previews every other frame of a 60 fps ride: → shows the next of them.
TEST_F(EditorViewTest, RightPressesStepTheFramesAHalfRatePreviewShows) {
    model_.setPresetID("instagram-reel");
    open({1, 60}, 60);
    for (int n = 1; n <= 4; ++n) {
        press(Qt::Key_Right);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == 2 * n; }, 5000))
            << n << " shows " << shownFrame();
    }
}

// A reading of an hour has lanes of megabytes: the strip shows the item's own
// lanes, and a refresh (each move of In or Out) copies none of them.
TEST_F(EditorViewTest, TheStripSharesTheReadingsLanesWithTheRide) {
    open({1, 30}, 90);
    model_.setVisibleLanes({DataLaneKind::rpm});
    auto reading = std::make_shared<EngineAnalysis>();
    reading->duration = 3;
    reading->rate = 10;
    reading->rpm.assign(30, 5000);
    reading->source.assign(30, 1);
    item_->setEngine(std::move(reading));
    vexa::app::test::drainTasks();
    ASSERT_TRUE(item_->engineLanes().contains(DataLaneKind::rpm));
    const DataLane* own = &item_->engineLanes().at(DataLaneKind::rpm);
    item_->setClipEnd(2);
    auto* strip = view_->findChild<TrimStrip*>();
    auto* lanes = view_->findChild<DataLanesView*>();
    ASSERT_TRUE(strip && lanes);
    EXPECT_EQ(strip->inputs().lanes.at(DataLaneKind::rpm).get(), own);
    EXPECT_EQ(lanes->inputs().lanes.at(DataLaneKind::rpm).get(), own);
}

TEST_F(EditorViewTest, InAndOutFromThePlayheadStayInsideTheRide) {
    open({1, 30}, 90); // 3 s
    item_->setClipEnd(2.0);
    view_->seek(2.5);
    press(Qt::Key_I);
    EXPECT_DOUBLE_EQ(item_->clipStart(), 1.0); // 1 s before Out
    view_->seek(2.9);
    press(Qt::Key_O);
    EXPECT_DOUBLE_EQ(item_->clipEnd(), 2.9);
    item_->setClipStart(2.5);
    press(Qt::Key_O);
    EXPECT_DOUBLE_EQ(item_->clipEnd(), ride_->duration()); // In + 1 lies past the end
}

TEST_F(EditorViewTest, SetInAfterOutLandsOneSecondBeforeIt) {
    open({1, 1}, 45); // 45 s at 1 fps
    item_->setClipEnd(30);
    view_->seek(40);
    press(Qt::Key_I);
    EXPECT_DOUBLE_EQ(item_->clipStart(), 29.0);
    EXPECT_EQ(view_->findChild<ClipBar*>()->inText(), "0:29.0");
}

TEST_F(EditorViewTest, AutoAdjustDeliversOnlyWhileItsCallerLives) {
    open({1, 30}, 60);
    std::optional<std::optional<ImageAdjustments>> result;
    QObject caller;
    autoAdjustClip(
        *item_, &caller, [&](std::optional<ImageAdjustments> r) { result = r; }, 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->has_value());    // five frames were read
    EXPECT_EQ((*result)->straighten, 0); // a movie without a gravity stream

    bool delivered = false;
    auto* gone = new QObject;
    autoAdjustClip(
        *item_, gone, [&](std::optional<ImageAdjustments>) { delivered = true; }, 2000);
    delete gone;
    test::drainTasks();
    EXPECT_FALSE(delivered);
}

TEST_F(EditorViewTest, LettersTypedInATextFieldStayThere) {
    open({1, 1}, 45);
    view_->seek(20);
    auto* field = new QLineEdit(view_.get());
    field->show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    QTest::keyClicks(field, QStringLiteral("icow"));
    EXPECT_EQ(field->text(), "icow");
    EXPECT_DOUBLE_EQ(item_->clipStart(), 0);
    EXPECT_FALSE(view_->isCropping());
    EXPECT_FALSE(view_->isMovingWidgets());
}

TEST_F(EditorViewTest, ModesExcludeEachOther) {
    open({1, 30}, 30);
    press(Qt::Key_C);
    EXPECT_TRUE(view_->isCropping());
    press(Qt::Key_W);
    EXPECT_TRUE(view_->isMovingWidgets());
    EXPECT_FALSE(view_->isCropping());
    press(Qt::Key_W);
    EXPECT_FALSE(view_->isMovingWidgets());
}

// A crop change on a paused frame reaches the picture through the lane's box and a
// redraw: same player item, stored framing, a different picture.
TEST_F(EditorViewTest, CropChangesTheShownFrameWithoutANewItem) {
    open({1, 30}, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == 0; }, 5000));
    const auto item = view_->player().player().currentItem();
    const auto before = view_->player().frame();
    view_->setFraming(0, Framing{1, 0, 2});
    EXPECT_EQ(item_->framings().framing(1920, 1080), (Framing{1, 0, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().frame() != before; }, 5000));
    EXPECT_EQ(view_->player().player().currentItem(), item);
    test::drainTasks();
    EXPECT_TRUE(view_->builder().idle()); // no rebuild waits either
    EXPECT_EQ(view_->builder().runsStarted(), 1);
}

// A drag's stream of crop changes on a paused frame: at most 30 redraws a second,
// and the trailing redraw draws the last change.
TEST_F(EditorViewTest, CropRedrawsAreThrottledAndTheLastChangeIsDrawn) {
    open({1, 30}, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownFrame() == 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().redrawsSettled(); }, 5000));
    const auto before = view_->player().player().statistics().framesRendered;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 60; ++i) {
        view_->setFraming(0, Framing{i / 60.0, 0, 1.5});
        QTest::qWait(5);
    }
    const double seconds = clock.elapsed() / 1000.0;
    const auto burst = view_->player().player().statistics().framesRendered - before;
    EXPECT_LE(burst, static_cast<int64_t>(std::ceil(seconds * 30)) + 1);
    // Once settled, the picture is the one the final framing gives: drawing it again changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().redrawsSettled(); }, 10000));
    const auto settled = view_->player().frame();
    view_->player().redrawCurrentFrame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->player().frame() != settled; }, 2000));
    const auto again = view_->player().frame();
    ASSERT_EQ(settled->byteCount(), again->byteCount());
    EXPECT_EQ(std::memcmp(settled->data(), again->data(), settled->byteCount()), 0);
}

TEST_F(EditorViewTest, ZoomLaunchOptionTakesFiniteNumbersOnly) {
    struct Case {
        QStringList arguments;
        std::optional<double> zoom;
    };
    for (const Case& c :
         {Case{{"--zoom=20"}, 20}, Case{{"--zoom=nan"}, std::nullopt}, Case{{"--zoom=inf"}, std::nullopt},
          Case{{"--zoom=abc", "--zoom=5"}, std::nullopt}, Case{{"--trim"}, std::nullopt}}) {
        EXPECT_EQ(zoomLaunchOption(c.arguments), c.zoom) << c.arguments.join(' ').toStdString();
    }
}

// An unsaved project's export goes where the sidebar lists its exports.
TEST_F(EditorViewTest, AnUnsavedProjectExportsIntoTheUntitledExportsFolder) {
    open({1, 30}, 30);
    model_.settings().setExportsPerProject(true);
    QToolButton* exportButton = nullptr;
    for (auto* button : view_->findChildren<QToolButton*>())
        if (button->text() == QStringLiteral("Export")) exportButton = button;
    ASSERT_TRUE(exportButton);
    exportButton->click();
    auto* sheet = view_->findChild<ExportSheet*>();
    ASSERT_TRUE(sheet);
    const QString untitled = model_.settings().projectsFolder() + QStringLiteral("/Untitled/exports");
    EXPECT_EQ(QString::fromStdString(sheet->destination().string()), untitled);
    EXPECT_EQ(model_.settings().exportsFolderOfProject(QString()), untitled);
    sheet->close();
}

} // namespace
} // namespace vexa::app
