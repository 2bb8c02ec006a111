// Wheel notches over a scrolled panel scroll it; a value control beneath the
// pointer takes them only once it has focus.
#include "app/Inspect/FocusedWheel.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

// Sends one notch downwards, -120 in Qt's units, to the middle of the widget. A notch that the
// widget ignores is passed on by Qt to its parents, which is how the panel comes to scroll.
void wheelDown(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST(FocusedWheel, UnfocusedControlsLetThePanelScroll) {
    installFocusedWheel(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QScrollArea panel;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(-100, 100);
    auto* spin = new QSpinBox;
    spin->setRange(0, 100);
    auto* combo = new QComboBox;
    combo->addItems({"One", "Two", "Three"});
    for (QWidget* w : std::initializer_list<QWidget*>{slider, spin, combo})
        column->addWidget(w);
    // Makes the content far taller than the 300 pixels of the panel; without it there would be
    // nothing to scroll.
    column->addSpacing(2000);
    panel.setWidget(content);
    panel.resize(300, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Takes focus away from the controls, one of which could have got it when the window opened.
    panel.setFocus();

    for (QWidget* control : std::initializer_list<QWidget*>{slider, spin, combo}) {
        // With Qt::WheelFocus the notch itself would give the control focus, and it would then
        // take the notch.
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
        const int scrolled = panel.verticalScrollBar()->value();
        wheelDown(control);
        EXPECT_GT(panel.verticalScrollBar()->value(), scrolled) << control->metaObject()->className();
        // Back to the top, so the next control starts from the same place.
        panel.verticalScrollBar()->setValue(0);
    }
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(combo->currentIndex(), 0);

    slider->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->hasFocus(); }, 2000));
    wheelDown(slider);
    // The slider starts at 0 in the middle of its range, so a step either way shows.
    EXPECT_NE(slider->value(), 0);
    EXPECT_EQ(panel.verticalScrollBar()->value(), 0);
}
