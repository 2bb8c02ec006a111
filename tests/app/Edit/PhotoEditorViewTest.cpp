/*
 * Runs the photo editor on a small PNG and checks how it stays in step with the photo item and the
 * model. A change of duration goes from the slider to the item at once and to the preview through
 * a delayed build, while colour, Before/After and framing are read back directly, with no wait.
 * The tests tell the two paths apart by counting builds started. The first preview must exist
 * before lanes are read, so the fixture waits for it.
 */
#include "app/Edit/PhotoEditorView.h"

#include "app/Core/AppModel.h"
#include "app/Core/PhotoItem.h"
#include "app/Inspect/PhotoTimingControls.h"
#include "app/Preview/CropBar.h"
#include "app/Preview/CropOverlay.h"
#include "support/Fixtures.h"
#include "support/TestPhotos.h"

#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// A photo editor shown over a small PNG, its first preview built.
class ShownPhotoEditor : public ::testing::Test {
  protected:
    // A failed assertion here skips the test body, so the tests can dereference built() without
    // checking it first.
    void SetUp() override {
        editor.resize(1280, 760);
        editor.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor.built() != nullptr; }, 20000));
    }

    // Static because it runs while the members are still being initialised; it needs only the
    // folder, which is declared first.
    static std::filesystem::path writtenPhoto(const vexa::test::TemporaryFolder& folder) {
        vexa::test::writePhoto(folder / "photo.png", vexa::test::PhotoFormat::png, 400, 300);
        return folder / "photo.png";
    }

    // The order of these members matters: the item loads a file from the folder, and the editor
    // takes the model and the item. Destruction runs in reverse, so the editor goes first and the
    // folder last.
    vexa::test::TemporaryFolder folder;
    AppModel model;
    PhotoItem item{Photo::load(writtenPhoto(folder))};
    PhotoEditorView editor{model, item};
};

} // namespace

TEST(PhotoEditorView, FactsShowOnlyWhatThePhotoHas) {
    // A latitude without a longitude gives no Location row, an empty date text gives no date row,
    // and a fractional width is cut, not rounded: 4032.7 reads 4032.
    const Photo bare(UUID::random(), "/photos/IMG_0001.jpg", "IMG_0001", {4032.7, 3024}, std::nullopt, 45.1,
                     std::nullopt, std::nullopt);
    const auto rows = PhotoEditorView::facts(bare, QString());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::pair{QStringLiteral("Size"), QStringLiteral("4032 × 3024")}));
    EXPECT_EQ(rows[1], (std::pair{QStringLiteral("File"), QStringLiteral("IMG_0001.jpg")}));

    // Coordinates are rounded to five decimals, so 45.123456789 reads 45.12346.
    const Photo full(UUID::random(), "/photos/col.heic", "col", {1000, 800}, std::nullopt, 45.123456789,
                     6.4070149, std::string("Vexa Cam"));
    const auto all = PhotoEditorView::facts(full, QStringLiteral("1 May 2024, 10:00"));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[1].second, QStringLiteral("Vexa Cam"));
    EXPECT_EQ(all[2].second, QStringLiteral("1 May 2024, 10:00"));
    EXPECT_EQ(all[3], (std::pair{QStringLiteral("Location"), QStringLiteral("45.12346, 6.40701")}));
}

TEST_F(ShownPhotoEditor, BuildsAtOnceThenOnceAfterABurstOfTimingChanges) {
    EXPECT_EQ(editor.buildsStarted(), 1);
    EXPECT_NEAR(editor.built()->duration, 4.0, 0.05);

    // The slider counts hundredths of a second. All four values arrive before the event loop runs
    // again, so they can share one build. The last, 6.26 s, lies just past the middle between 6
    // and 6.5 and lands on 6.5.
    auto* slider = editor.findChild<PhotoTimingControls*>()->slider();
    for (int hundredths : {450, 520, 610, 626})
        slider->setValue(hundredths);
    EXPECT_EQ(item.duration(), 6.5);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor.built() && std::abs(editor.built()->duration - 6.5) < 0.05; }, 20000));
    EXPECT_EQ(editor.buildsStarted(), 2);

    // Colour changes reach the running preview without a rebuild.
    ImageAdjustments warm;
    warm.temperature = 30;
    item.setAdjust(warm);
    EXPECT_EQ(editor.built()->lanes.front().adjust->value(), warm);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return editor.preview().runs().idle(); }, 5000)); // nothing waits to build
    // Counted only once the runs are idle, as a build still queued would not have raised the
    // number yet.
    EXPECT_EQ(editor.buildsStarted(), 2);

    // The split sits in the lane of the preview already built. Cropping takes it away although the
    // model's Before/After stays on.
    model.setBeforeAfter(true);
    EXPECT_EQ(editor.built()->lanes.front().adjust->split(), 0.5);
    editor.setCropping(true);
    EXPECT_FALSE(editor.built()->lanes.front().adjust->split());

    // The timeline entry takes its end from the item's changed duration, not from the 4 s it began
    // with.
    model.addToTimeline(item);
    ASSERT_EQ(model.timeline().size(), 1u);
    EXPECT_EQ(model.timeline()[0].end, 6.5);
}

// The toolbar shows the model's Before/After as it opens; Esc and Return leave crop.
TEST(PhotoEditorView, OpensWithTheModelsBeforeAfterAndLeavesCropWithEscOrReturn) {
    // Built by hand instead of with the fixture, whose editor exists before the test body runs:
    // here Before/After must be on before the editor is constructed.
    vexa::test::TemporaryFolder folder;
    vexa::test::writePhoto(folder / "photo.png", vexa::test::PhotoFormat::png, 400, 300);
    AppModel model;
    model.setBeforeAfter(true);
    PhotoItem item(Photo::load(folder / "photo.png"));
    PhotoEditorView editor(model, item);
    editor.resize(1280, 760);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // Stays false when no button has this text, so a missing button fails the test too.
    bool shown = false;
    for (QToolButton* button : editor.findChildren<QToolButton*>())
        if (button->text() == "Before/After") shown = button->isChecked();
    EXPECT_TRUE(shown);

    editor.setFocus();
    // Each round enters crop again with C, so each key is shown to leave it by itself.
    for (Qt::Key leave : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(&editor, Qt::Key_C);
        EXPECT_TRUE(editor.isCropping());
        QTest::keyClick(&editor, leave);
        EXPECT_FALSE(editor.isCropping());
    }
}

// Each change of the photo's framing shows in the crop controls: the zoom
// slider follows, Reset is offered once the framing leaves the centre, and
// the next Ctrl+wheel step zooms on from there.
TEST_F(ShownPhotoEditor, CropControlsFollowThePhotosFraming) {
    editor.setCropping(true);
    auto* overlay = editor.findChild<CropOverlay*>();
    auto* bar = editor.findChild<CropBar*>();
    ASSERT_TRUE(overlay && bar);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->isVisible() && bar->findChild<QSlider*>(); }, 20000));
    // Looked up only after the wait, which also waits for the bar to have a slider.
    auto* slider = bar->findChild<QSlider*>();
    QPushButton* reset = nullptr;
    for (auto* button : bar->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Reset")) reset = button;
    ASSERT_TRUE(reset);
    EXPECT_FALSE(reset->isEnabled());

    const QPointF middle = overlay->rect().center();
    // Reads the lane's rectangle afresh on each call and asks for the framing at that size.
    const auto zoom = [&] {
        const auto& rect = editor.built()->lanes.front().rect;
        return item.framings().framing(rect.width, rect.height).zoom;
    };
    // Each wheel step multiplies the zoom by 1.1, so two give 1.21 where adding would give 1.2.
    // The slider holds hundredths above 1, here 10 and then 21; rounding is needed because 1.1 - 1
    // is not exactly 0.1 in floating point.
    for (double expected : {1.1, 1.21}) {
        // A delta of 120 is one notch of a common wheel. The event is sent, not posted, so the
        // checks below need no wait.
        QWheelEvent wheel(middle, overlay->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(overlay, &wheel);
        EXPECT_NEAR(zoom(), expected, 1e-9);
        EXPECT_EQ(slider->value(), std::lround((expected - 1) * 100));
        EXPECT_TRUE(reset->isEnabled());
    }
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(zoom(), 1);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(reset->isEnabled());
}
