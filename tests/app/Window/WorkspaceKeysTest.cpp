// The workspaces' keys on the whole window: they work while focus is inside the
// workspace, the sidebar and the inspector keep their navigation keys, and Return
// and Esc commit or leave whatever mode is on.
#include "SampleMedia.h"
#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/RideItem.h"
#include "app/Edit/EditorView.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Preview/TrimStrip.h"
#include "app/Timeline/TimelineInspector.h"
#include "app/Timeline/TimelineView.h"
#include "app/Window/ContentView.h"
#include "app/Window/RideList.h"
#include "app/Window/TreeRow.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

class WorkspaceKeys : public testing::Test {
  protected:
    void SetUp() override {
        vexa::test::addSampleItems(model_, vexa::test::sampleMedia(), 1, 0);
        ride_ = model_.rides().front();
        model_.setListSelection(ride_->id());
        window_.resize(1280, 760);
        window_.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    EditorView* editor() const { return qobject_cast<EditorView*>(window_.currentWorkspace()); }
    // The key as the window's focused widget receives it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }
    // A click on a part of `workspace` that takes no focus of its own.
    static void clickInside(QWidget& workspace) {
        for (QLabel* label : workspace.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                QTest::mouseClick(label, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no label to click";
    }

    AppModel model_;
    ContentView window_{model_, LaunchOptions({QStringLiteral("vexa-editor")})};
    RideItem* ride_ = nullptr;
};

TEST_F(WorkspaceKeys, ArrowsStepTheVideoOnlyWhileTheWorkspaceHasFocus) {
    ASSERT_NE(editor(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->built() != nullptr; }, 20000));
    window_.sidebar().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.sidebar().hasFocus(); }, 2000));
    const double start = editor()->playhead();

    press(Qt::Key_Right);
    EXPECT_TRUE(window_.sidebar().row(ride_->id())->isExpanded());
    EXPECT_EQ(editor()->playhead(), start);
    press(Qt::Key_Space);
    EXPECT_FALSE(editor()->player().isPlaying());

    clickInside(*editor());
    ASSERT_TRUE(editor()->isAncestorOf(QApplication::focusWidget()) || editor()->hasFocus());
    press(Qt::Key_Right);
    EXPECT_GT(editor()->playhead(), start);
    EXPECT_TRUE(window_.sidebar().row(ride_->id())->isExpanded());
}

TEST_F(WorkspaceKeys, EscLeavesCropAndWidgetsAndReturnCommitsEveryMode) {
    ASSERT_NE(editor(), nullptr);
    clickInside(*editor());
    for (Qt::Key modeKey : {Qt::Key_C, Qt::Key_W}) {
        press(modeKey);
        ASSERT_TRUE(modeKey == Qt::Key_C ? editor()->isCropping() : editor()->isMovingWidgets()) << modeKey;
        press(Qt::Key_Escape);
        EXPECT_FALSE(editor()->isCropping() || editor()->isMovingWidgets()) << modeKey;
    }

    press(Qt::Key_T, Qt::ControlModifier);
    press(Qt::Key_C);
    ASSERT_TRUE(editor()->trimStrip().isTrimming());
    ASSERT_TRUE(editor()->isCropping());
    press(Qt::Key_Return);
    EXPECT_FALSE(editor()->trimStrip().isTrimming());
    EXPECT_FALSE(editor()->isCropping());

    // Esc leaves the mode over the preview first, then the trim.
    press(Qt::Key_T, Qt::ControlModifier);
    press(Qt::Key_W);
    ASSERT_TRUE(editor()->trimStrip().isTrimming());
    ASSERT_TRUE(editor()->isMovingWidgets());
    press(Qt::Key_Escape);
    EXPECT_FALSE(editor()->isMovingWidgets());
    EXPECT_TRUE(editor()->trimStrip().isTrimming());
    press(Qt::Key_Escape);
    EXPECT_FALSE(editor()->trimStrip().isTrimming());
}

TEST_F(WorkspaceKeys, AFocusedInspectorSliderKeepsTheArrows) {
    ASSERT_NE(editor(), nullptr);
    model_.setEditorInspectorTab(EditorInspectorTab::adjust);
    QAbstractSlider* slider = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QAbstractSlider* s : editor()->findChildren<QAbstractSlider*>())
                if (s->isVisible() && s->focusPolicy() != Qt::NoFocus && s->orientation() == Qt::Horizontal)
                    return (slider = s) != nullptr;
            return false;
        },
        5000));
    slider->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->hasFocus(); }, 2000));
    const int value = slider->value();
    const double playhead = editor()->playhead();
    press(slider->value() < slider->maximum() ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_NE(slider->value(), value);
    EXPECT_EQ(editor()->playhead(), playhead);
    press(Qt::Key_C); // not a navigation key: the workspace has it
    EXPECT_TRUE(editor()->isCropping());
}

TEST_F(WorkspaceKeys, TheTimelineLeavesItsModesWithEsc) {
    model_.addToTimeline(*ride_, false);
    model_.setMode(WorkspaceMode::timeline);
    auto* timeline = qobject_cast<TimelineView*>(window_.currentWorkspace());
    ASSERT_NE(timeline, nullptr);
    clickInside(*timeline);
    press(Qt::Key_W);
    EXPECT_TRUE(timeline->isMovingWidgets());
    press(Qt::Key_Escape);
    EXPECT_FALSE(timeline->isMovingWidgets());
    // A single key still reaches the workspace that shows after a click in the sidebar.
    window_.sidebar().setFocus();
    press(Qt::Key_W);
    EXPECT_TRUE(timeline->isMovingWidgets());
}

// The Timeline's empty state asks for A too: after a click on a sidebar row it
// adds that ride's In–Out clip or that photo, as Edit does.
TEST_F(WorkspaceKeys, AAddsTheClickedSidebarRowInTheTimeline) {
    vexa::test::addSampleItems(model_, vexa::test::sampleMedia(), 0, 1);
    PhotoItem* photo = model_.photos().front();
    ride_->setClip({0.5, 1.5});
    model_.setMode(WorkspaceMode::timeline);
    ASSERT_NE(qobject_cast<TimelineView*>(window_.currentWorkspace()), nullptr);
    for (const vexa::UUID& id : {ride_->id(), photo->id()}) {
        QTest::mouseClick(window_.sidebar().row(id), Qt::LeftButton);
        press(Qt::Key_A);
    }
    EXPECT_EQ(model_.mode(), WorkspaceMode::timeline);
    ASSERT_EQ(model_.timeline().size(), 2u);
    EXPECT_EQ(model_.timeline()[0].sourceID, ride_->id());
    EXPECT_EQ(model_.timeline()[0].range(), (vexa::ClosedRange{0.5, 1.5}));
    EXPECT_EQ(model_.timeline()[1].sourceID, photo->id());
}

} // namespace
