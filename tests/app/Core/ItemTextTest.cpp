#include "app/Core/ItemText.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace vexa::app;

namespace {

QStringList names(int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("P%1.JPG").arg(i);
    return list;
}

} // namespace

// Ten thousand missing or unreadable files are named by their first few and a
// count, so the alert telling of them fits on the screen.
TEST(ItemText, ManyNamesAreCutAfterTheFirstFewAndCounted) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(joinedFirst(names(2), QStringLiteral(", "), 2), QStringLiteral("P1.JPG, P2.JPG"));
    EXPECT_EQ(joinedFirst(names(3), QStringLiteral(", "), 2), QStringLiteral("P1.JPG, P2.JPG, and 1 more"));
    const QString many = joinedFirst(names(10000), QStringLiteral(", "));
    EXPECT_TRUE(many.startsWith(QStringLiteral("P1.JPG, P2.JPG, ")));
    EXPECT_TRUE(many.endsWith(QStringLiteral("P20.JPG, and 9,980 more"))) << many.toStdString();

    const QString failures = importFailureMessage(names(10000));
    EXPECT_TRUE(failures.startsWith(QStringLiteral("Couldn't import 10,000 files:\nP1.JPG\n")));
    EXPECT_TRUE(failures.endsWith(QStringLiteral("\nP20.JPG\nand 9,980 more")));
    QLocale::setDefault(before);
}
