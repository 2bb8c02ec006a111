// The inspector column's edge under the offscreen platform: dragged within 260…380
// pixels, a double-click for 300, and the width chosen last for the next column.
#include "app/Preview/InspectorColumn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(InspectorColumnTest, TheEdgeDragsTheWidthWithinItsLimits) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->addWidget(new QWidget, 1);
    auto* column = new InspectorColumn(new QWidget);
    row->addWidget(column);
    window.resize(1000, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(column->width(), InspectorColumn::idealWidth);

    QWidget* edge = column->childAt(2, 200);
    ASSERT_NE(edge, nullptr);
    ASSERT_NE(edge, column->content());
    auto drag = [&](int dx) {
        QTest::mousePress(edge, Qt::LeftButton, {}, QPoint(2, 200));
        QTest::mouseMove(edge, QPoint(2 + dx, 200));
        QTest::mouseRelease(edge, Qt::LeftButton, {}, QPoint(2 + dx, 200));
        QApplication::processEvents();
    };
    struct Case {
        int dx;
        int width;
    };
    // Leftwards widens; the column keeps 260…380 however far the pointer goes.
    for (const Case& c : {Case{-50, 350}, Case{-200, 380}, Case{60, 320}, Case{400, 260}}) {
        drag(c.dx);
        EXPECT_EQ(column->width(), c.width) << c.dx;
    }

    // The next workspace's column starts where the user left this one.
    InspectorColumn next(new QWidget);
    EXPECT_EQ(next.width(), 260);

    QTest::mouseDClick(edge, Qt::LeftButton, {}, QPoint(2, 200));
    EXPECT_EQ(column->width(), InspectorColumn::idealWidth);
    EXPECT_EQ(InspectorColumn::clampedWidth(std::nan("")), InspectorColumn::idealWidth);
}

} // namespace
} // namespace vexa::app
