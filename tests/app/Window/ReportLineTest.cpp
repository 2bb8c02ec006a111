/*
 * Pins the exact text that report lines give numbers, lists, dates and names, so that whatever
 * reads a report can rely on it.
 */
#include "app/Window/ReportLine.h"

#include <gtest/gtest.h>

using namespace vexa::app;

TEST(ReportLine, ValueFormsAreTheSameInEveryLocale) {
    EXPECT_EQ(oneDecimal(12.34), "12.3");
    EXPECT_EQ(oneDecimal(-0.5), "-0.5");
    EXPECT_EQ(oneDecimal(0), "0.0");
    EXPECT_EQ(shortestForm(0), "0.0");
    EXPECT_EQ(shortestForm(250), "250.0");
    EXPECT_EQ(shortestForm(-12.5), "-12.5");
    EXPECT_EQ(shortestForm(0.1), "0.1");
    EXPECT_EQ(shortestForm(1e-05), "1e-05");
    EXPECT_EQ(listForm({}), "[]");
    EXPECT_EQ(listForm({"gForce", "gap"}), "[\"gForce\", \"gap\"]");
    using namespace std::chrono;
    const vexa::Date date{sys_days{2026y / March / 1} + hours(9) + minutes(5) + seconds(7) +
                          milliseconds(600)};
    // The 600 milliseconds are dropped, not rounded up to 08.
    EXPECT_EQ(dateForm(date), "2026-03-01 09:05:07 +0000");
}

TEST(ReportLine, ControlCharactersInNamesBecomeSpaces) {
    // Each control character becomes its own space, so \r\t leaves two; the line separator U+2028
    // is replaced as well.
    EXPECT_EQ(reportSafe(QStringLiteral("Ride\nRIDE forged\r\tx\u0085y\u2028z")), "Ride RIDE forged  x y z");
    EXPECT_EQ(reportSafe(QStringLiteral("Col de l’Iseran")), "Col de l’Iseran");
}
