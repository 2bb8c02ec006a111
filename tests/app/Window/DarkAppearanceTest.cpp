#include "app/Window/DarkAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <gtest/gtest.h>

TEST(DarkAppearance, FusionWithLightTextOnDarkWindows) {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    vexa::app::applyDarkAppearance(*application);
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    const QPalette palette = QApplication::palette();
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 60);
    EXPECT_GT(palette.color(QPalette::WindowText).lightness(), 200);
    EXPECT_GT(palette.color(QPalette::Active, QPalette::Text).lightness(),
              palette.color(QPalette::Disabled, QPalette::Text).lightness());
}
