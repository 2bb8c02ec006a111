#include "app/Style/InspectStyle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

// Numbers that change in place keep their digits' room whatever face a widget
// starts from, and whatever face fontconfig offers for monospace: each face
// installed here, those with proportional digits among them, is a starting point.
TEST(TabularDigits, EveryDigitTakesTheSameRoomFromAnyStartingFace) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    for (const QString& family : families) {
        for (const int pixels : {11, 17}) {
            QFont start(family);
            start.setPixelSize(pixels);
            const QFont digits = vexa::app::InspectStyle::tabularDigits(start);
            EXPECT_EQ(digits.pixelSize(), pixels) << family.toStdString();
            const QFontMetricsF metrics(digits);
            for (const QChar digit : QStringLiteral("123456789"))
                EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('0')))
                    << family.toStdString() << " at " << pixels << " px: " << digit.toLatin1();
        }
    }
}

} // namespace
