#include "app/Window/DarkAppearance.h"

#include "app/support/Contrast.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QToolButton>
#include <gtest/gtest.h>

using vexa::app::test::contrast;

TEST(DarkAppearance, EveryTextRoleReadsOnItsBackgrounds) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    vexa::app::applyDarkAppearance(*application);
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->baseStyle()->name(), QStringLiteral("fusion"));
    const QPalette palette = QApplication::palette();
    using R = QPalette::ColorRole;
    struct Pair {
        R text;
        R background;
    };
    const Pair pairs[] = {
        {R::WindowText, R::Window},
        {R::Text, R::Base},
        {R::Text, R::AlternateBase},
        {R::ButtonText, R::Button},
        {R::ToolTipText, R::ToolTipBase},
        {R::HighlightedText, R::Highlight},
        {R::PlaceholderText, R::Window},
        {R::PlaceholderText, R::Base},
        {R::PlaceholderText, R::Button},
        {R::PlaceholderText, R::AlternateBase},
        {R::Link, R::Window},
        {R::Link, R::Base},
        {R::Link, R::AlternateBase},
    };
    for (const Pair& pair : pairs)
        EXPECT_GE(contrast(palette.color(pair.text), palette.color(pair.background)), 4.5)
            << pair.text << " on " << pair.background;
    // The accent fill stands out from the window as a control does (3:1).
    EXPECT_GE(contrast(palette.color(R::Highlight), palette.color(R::Window)), 3.0);
    EXPECT_NE(palette.color(QPalette::Active, R::Text), palette.color(QPalette::Disabled, R::Text));
}

// An empty text field shows where it is: its edge stands out from the window
// as a control's does (3:1), not only its slightly darker inside.
TEST(DarkAppearance, AnEmptyTextFieldShowsItsEdge) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    vexa::app::applyDarkAppearance(*application);
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(200, 60);
    auto* field = new QLineEdit(&window);
    field->setPlaceholderText("watts");
    field->setGeometry(20, 16, 120, 28);
    const QImage image = window.grab().toImage();
    const QColor background = QApplication::palette().color(QPalette::Window);
    for (const QPoint& edge : {QPoint(20, 30), QPoint(139, 30), QPoint(80, 16), QPoint(80, 43)})
        EXPECT_GE(contrast(image.pixelColor(edge), background), 3.0) << edge.x() << "," << edge.y();
}

// A button that opens its menu on a press keeps a gap between its label and the
// menu's arrow.
TEST(DarkAppearance, AMenuButtonsArrowKeepsClearOfItsLabel) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    vexa::app::applyDarkAppearance(*application);
    QToolButton button;
    button.setText(QStringLiteral("Lanes"));
    button.setToolButtonStyle(Qt::ToolButtonTextOnly);
    button.setAutoRaise(true);
    button.setPopupMode(QToolButton::InstantPopup);
    QMenu menu;
    menu.addAction(QStringLiteral("Lean"));
    button.setMenu(&menu);
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    const QColor background = image.pixelColor(1, 1);
    std::vector<bool> inked(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 2; y < image.height() - 2; ++y)
            if (contrast(image.pixelColor(x, y), background) > 1.5) inked[x] = true;
    // From the right: the arrow, a gap of at least two columns, then the label.
    int x = image.width() - 3;
    while (x > 0 && !inked[x])
        --x;
    while (x > 0 && inked[x])
        --x;
    int gap = 0;
    while (x > 0 && !inked[x]) {
        --x;
        ++gap;
    }
    EXPECT_GE(gap, 2);
    EXPECT_GT(x, 0) << "no label left of the arrow";
}

// A menu of a thousand entries scrolls within the screen's height, one
// entry wide, instead of spreading into columns across several screens.
TEST(DarkAppearance, AMenuTallerThanTheScreenStaysOneEntryWide) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    vexa::app::applyDarkAppearance(*application);
    QMenu menu;
    for (int i = 0; i < 1000; ++i)
        menu.addAction(QStringLiteral("Entry %1").arg(i));
    QMenu one;
    one.addAction(QStringLiteral("Entry 999"));
    EXPECT_LT(menu.sizeHint().width(), 2 * one.sizeHint().width());
}
