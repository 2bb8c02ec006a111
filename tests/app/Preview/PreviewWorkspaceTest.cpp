// Every workspace that shows a live preview, through the preview's own controls:
// the workspace's playhead follows ±10 s and the scrubber while paused, and a
// rebuild resumes where the rider left the picture, playing or paused.
#include "app/Preview/PreviewWorkspace.h"

#include "IndexedRide.h"
#include "app/Compare/CompareView.h"
#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"
#include "app/Edit/EditorView.h"
#include "app/Edit/PhotoEditorView.h"
#include "app/Preview/InspectorColumn.h"
#include "app/Preview/PlayerControls.h"
#include "app/Preview/PlayerView.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Timeline/TimelineView.h"
#include "app/support/ModelSeed.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace vexa::app {
namespace {

// A workspace under test: its widget, its preview, and a change that rebuilds it.
struct Opened {
    std::unique_ptr<QWidget> view;
    PreviewWorkspace* preview = nullptr;
    std::function<void()> rebuild;
};

struct Fixture {
    vexa::test::TemporaryFolder folder;
    AppModel model;
    std::shared_ptr<const Ride> ride;
    RideItem* a = nullptr;
    RideItem* b = nullptr;

    Fixture() {
        ride = test::indexedRide(folder.path(), {1, 10}, 240, 0, 320, 180); // 24 s
        a = new RideItem(ride, &model);
        b = new RideItem(ride, &model);
        test::ModelSeed::setRides(model, {a, b});
        model.setSelectedRideID(a->id());
        OverlayConfig overlay;
        overlay.widgets.clear();
        model.setOverlay(overlay);
    }
};

struct Workspace {
    const char* name;
    std::function<Opened(Fixture&)> open;
};

Opened openEdit(Fixture& f) {
    auto view = std::make_unique<EditorView>(f.model, vexa::app::test::engineTabStandIn);
    PreviewWorkspace* preview = &view->preview();
    return {std::move(view), preview, [&f] {
                OverlayConfig overlay = f.model.overlay();
                overlay.accent =
                    overlay.accent == OverlayColor::cyan() ? OverlayColor::orange() : OverlayColor::cyan();
                f.model.setOverlay(overlay); // the overlay is drawn into the build
            }};
}

Opened openTimeline(Fixture& f) {
    f.a->setClip({0, 24});
    f.model.addToTimeline(*f.a, false);
    auto view = std::make_unique<TimelineView>(f.model, nullptr, TimelineView::Montage{}, 0);
    PreviewWorkspace* preview = &view->preview();
    return {std::move(view), preview, [&f] { f.model.setStartFade(f.model.startFade() > 0 ? 0 : 1); }};
}

Opened openPhoto(Fixture& f) {
    vexa::test::writePhoto(f.folder / "photo.png", vexa::test::PhotoFormat::png, 400, 300);
    auto* photo = new PhotoItem(Photo::load(f.folder / "photo.png"), &f.model);
    photo->setDuration(24);
    auto view = std::make_unique<PhotoEditorView>(f.model, *photo);
    PreviewWorkspace* preview = &view->preview();
    return {std::move(view), preview, [photo] { photo->setSlowZoom(!photo->slowZoom()); }};
}

Opened openCompare(Fixture& f) {
    f.model.setCompareAID(f.a->id());
    f.model.setCompareBID(f.b->id());
    f.model.setCompareMarking(false); // the marks are set: the preview, not the marking panel
    compare::CompareSession::Align align = [&f]() -> AppModel::AlignmentJob {
        const double end = f.a->clipEnd();
        return [end](std::stop_token) { return RideAlignment::manual({SyncMark(1, 1)}, {0, end}, 24); };
    };
    auto view = std::make_unique<CompareView>(f.model, nullptr, align, compare::CompareSession::Compose{},
                                              CompareWaits{0, 0});
    PreviewWorkspace* preview = &view->preview();
    return {std::move(view), preview, [&f] { f.model.setNameB(f.model.nameB() + QStringLiteral("o")); }};
}

class PreviewWorkspaceTest : public testing::TestWithParam<Workspace> {
  protected:
    void SetUp() override {
        open();
        showAndBuild();
    }
    void open() {
        opened_ = GetParam().open(fixture_);
        // What the workspace shows as its playhead: the strip, the transport, the cards.
        QObject::connect(opened_.preview, &PreviewWorkspace::playheadChanged, opened_.view.get(),
                         [this](double seconds) { shown_ = seconds; });
    }
    void showAndBuild() {
        show();
        waitForBuild();
    }
    void show() {
        opened_.view->resize(1280, 760);
        opened_.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened_.view.get()));
    }
    void waitForBuild() {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return preview().built() != nullptr && preview().runs().idle(); }, 20000));
        // The first picture is on screen and the controls know the length.
        waitForSeeks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return player().duration() > 0; }, 10000));
    }
    // Rebuilds and waits until the new composition is on screen and its resume has landed;
    // `meanwhile` runs while the build is on its way.
    void rebuildAndWait(const std::function<void()>& meanwhile = {}) {
        const auto before = preview().built();
        opened_.rebuild();
        if (meanwhile) meanwhile();
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview().built() != before; }, 20000));
        waitForSeeks();
    }
    void waitForSeeks() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return player().seeksSettled() && preview().isSettled(); }, 10000));
    }
    PreviewWorkspace& preview() const { return *opened_.preview; }
    PreviewPlayer& player() const { return preview().player(); }
    PlayerControls& controls() const { return *preview().area()->playerView()->controls(); }
    // The controls float over the picture while the pointer rests there.
    void hover() {
        QWidget* picture = preview().area()->playerView();
        QTest::mouseMove(picture, picture->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controls().isVisible(); }, 5000));
    }
    void click(const QString& help) {
        for (QToolButton* button : controls().findChildren<QToolButton*>())
            if (button->toolTip() == help) return QTest::mouseClick(button, Qt::LeftButton);
        FAIL() << "no button " << help.toStdString();
    }

    Fixture fixture_;
    Opened opened_;
    double shown_ = -1;
};

class PausedPreviewTest : public PreviewWorkspaceTest {};
class PlayingPreviewTest : public PreviewWorkspaceTest {};
class FirstBuildPreviewTest : public PreviewWorkspaceTest {
  protected:
    void SetUp() override { open(); }
};
class WorkspaceFrameTest : public PreviewWorkspaceTest {
  protected:
    void SetUp() override {
        open();
        show();
    }
};

TEST_P(PausedPreviewTest, TheControlsMoveThePlayheadAndARebuildResumesThere) {
    ASSERT_FALSE(player().isPlaying());
    hover();
    const double start = preview().playhead();
    click(QStringLiteral("Forward 10 seconds"));
    EXPECT_DOUBLE_EQ(preview().playhead(), start + 10);
    EXPECT_DOUBLE_EQ(shown_, start + 10);
    waitForSeeks();
    EXPECT_NEAR(player().player().currentTime().seconds(), start + 10, 0.01);

    // The scrubber: a jump to 14 s, in its own ticks.
    auto* scrubber = controls().findChild<QSlider*>(QStringLiteral("scrubber"));
    ASSERT_NE(scrubber, nullptr);
    scrubber->setValue(scrubber->maximum() * 14 / 24);
    const double scrubbed = preview().playhead();
    EXPECT_NEAR(scrubbed, player().duration() * 14 / 24, 0.1);
    EXPECT_DOUBLE_EQ(shown_, scrubbed);
    waitForSeeks();

    rebuildAndWait();
    EXPECT_DOUBLE_EQ(preview().playhead(), scrubbed);
    EXPECT_NEAR(player().player().currentTime().seconds(), scrubbed, 0.01);
    EXPECT_FALSE(player().isPlaying());

    click(QStringLiteral("Back 10 seconds"));
    EXPECT_NEAR(preview().playhead(), scrubbed - 10, 1e-9);
    rebuildAndWait(); // a rebuild landing with the seek still on its way
    EXPECT_NEAR(player().player().currentTime().seconds(), scrubbed - 10, 0.01);

    rebuildAndWait([&] { click(QStringLiteral("Forward 10 seconds")); }); // a seek while it builds
    EXPECT_DOUBLE_EQ(preview().playhead(), scrubbed);
    EXPECT_DOUBLE_EQ(shown_, scrubbed);
    EXPECT_NEAR(player().player().currentTime().seconds(), scrubbed, 0.01);
    EXPECT_FALSE(player().isPlaying());
}

// A move made before the first composition lands is where it opens.
TEST_P(FirstBuildPreviewTest, ASeekBeforeTheFirstBuildHolds) {
    ASSERT_EQ(preview().built(), nullptr);
    preview().seek(6);
    showAndBuild();
    EXPECT_DOUBLE_EQ(preview().playhead(), 6);
    EXPECT_DOUBLE_EQ(shown_, 6);
    EXPECT_NEAR(player().player().currentTime().seconds(), 6, 0.01);
}

TEST_P(PlayingPreviewTest, ARebuildKeepsTheTimeAndTheRate) {
    preview().togglePlay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player().time() >= 1.0; }, 10000));
    rebuildAndWait();
    const double resumed = player().player().currentTime().seconds();
    EXPECT_GE(resumed, 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player().isPlaying() && player().time() > resumed; }, 10000));
    EXPECT_DOUBLE_EQ(player().rate(), 1.0);
    EXPECT_GT(preview().playhead(), resumed - 0.2);
}

// The picture stands in the main column, beside the inspector column every workspace
// shares; a width chosen in one is where the next one's column opens.
TEST_P(WorkspaceFrameTest, ThePictureStandsBesideTheSharedInspectorColumn) {
    QWidget& view = *opened_.view;
    auto* column = view.findChild<InspectorColumn*>();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->parentWidget(), &view);
    EXPECT_EQ(column->width(), InspectorColumn::idealWidth);
    EXPECT_EQ(column->geometry().right(), view.width() - 1);
    const QWidget* picture = preview().area()->playerView();
    EXPECT_LE(picture->mapTo(&view, QPoint(picture->width(), 0)).x(), column->x());

    column->setColumnWidth(340);
    Opened next = GetParam().open(fixture_);
    next.view->resize(1280, 760);
    next.view->show();
    const int nextWidth = next.view->findChild<InspectorColumn*>()->width();
    column->setColumnWidth(InspectorColumn::idealWidth); // the next test opens at the usual width
    EXPECT_EQ(nextWidth, 340);
}

std::string nameOf(const testing::TestParamInfo<Workspace>& info) {
    return info.param.name;
}

const auto workspaces =
    testing::Values(Workspace{"Edit", openEdit}, Workspace{"Photo", openPhoto},
                    Workspace{"Timeline", openTimeline}, Workspace{"Compare", openCompare});
INSTANTIATE_TEST_SUITE_P(Workspaces, PausedPreviewTest, workspaces, nameOf);
INSTANTIATE_TEST_SUITE_P(Workspaces, PlayingPreviewTest, workspaces, nameOf);
INSTANTIATE_TEST_SUITE_P(Workspaces, FirstBuildPreviewTest, workspaces, nameOf);
INSTANTIATE_TEST_SUITE_P(Workspaces, WorkspaceFrameTest, workspaces, nameOf);

} // namespace
} // namespace vexa::app
