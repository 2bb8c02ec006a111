// The inspector column's edge under the offscreen platform: dragged within 260…380
// pixels, a double-click for 300, and the width chosen last for the next column;
// content made once the column shows, or at once when asked for.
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

TEST(InspectorColumnTest, MadeContentWaitsForTheFirstShowingOrTheFirstAsking) {
    struct Case {
        bool shown;
        bool asked;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "shown " << c.shown << ", asked " << c.asked);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new QWidget, 1);
        int made = 0;
        auto* column = new InspectorColumn([&made] {
            ++made;
            return new QWidget;
        });
        row->addWidget(column);
        window.resize(1000, 400);
        EXPECT_EQ(made, 0);
        if (c.shown) window.show();
        EXPECT_EQ(made, 0); // the showing itself does not wait for it
        if (c.asked) {
            ASSERT_NE(column->content(), nullptr);
            EXPECT_EQ(made, 1);
        }
        if (c.shown) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return column->hasContent(); }, 5000));
            EXPECT_TRUE(column->content()->isVisible());
            // It fills the column beside the edge.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            EXPECT_EQ(column->content()->geometry().right(), column->width() - 1);
        } else {
            QApplication::processEvents();
            EXPECT_EQ(column->hasContent(), c.asked); // nothing for a column never shown
        }
        EXPECT_EQ(made, c.shown || c.asked ? 1 : 0);
    }
}

} // namespace
} // namespace vexa::app
