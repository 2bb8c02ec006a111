/*
 * Checks a SensorStream on its own, filled by hand through append(): its CSV output, the lookup of
 * rows by time, and the formatting of single values and whole rows. accelerometer() supplies the
 * two-row stream that several of the tests share.
 */
#include "Telemetry/SensorStream.h"

#include "support/ProcessLocale.h"

#include <cmath>
#include <gtest/gtest.h>

namespace vexa {
namespace {

// The values have more digits than the three decimals allow, so rounding shows in the output.
SensorStream accelerometer() {
    SensorStream s;
    s.key = "ACCL";
    s.name = "Accelerometer";
    s.columns = {"z", "x", "y"};
    s.units = {"m/s²", "m/s²", "m/s²"};
    s.decimals = {3, 3, 3};
    const double rows[][3] = {{9.8126, -0.1534, 1.0244}, {9.8, 0, 1}};
    s.append(12.3456, rows[0]);
    s.append(12.5, rows[1]);
    return s;
}

} // namespace

TEST(SensorStream, CsvHeaderAndRows) {
    EXPECT_EQ(accelerometer().csv(), "time,z (m/s²),x (m/s²),y (m/s²)\n"
                                     "12.3456,9.813,-0.153,1.024\n"
                                     "12.5000,9.800,0.000,1.000\n");

    SensorStream list;
    list.key = "FACE";
    // The comma in the first name would split the header, so it becomes a semicolon; the unnamed
    // second column is shown by its number.
    list.columns = {"a,b", ""};
    list.isList = true;
    list.decimals = {0, 0};
    const double entries[] = {1, 2, 3, 4};
    list.append(1, entries);
    // The four values at 1 s fill two lines of two columns, while this empty row adds no line.
    list.append(2, {});
    EXPECT_EQ(list.csv(), "time,a;b,2\n1.0000,1,2\n1.0000,3,4\n");
}

TEST(SensorStream, NumbersIgnoreTheProcessLocale) {
    const test::ProcessLocale german(test::commaDecimalLocale);
    // If the locale could not be set, the checks below would pass without proving anything.
    ASSERT_TRUE(german.active());
    EXPECT_EQ(accelerometer().csv(), "time,z (m/s²),x (m/s²),y (m/s²)\n"
                                     "12.3456,9.813,-0.153,1.024\n"
                                     "12.5000,9.800,0.000,1.000\n");
    SensorStream free;
    free.decimals = {std::nullopt};
    EXPECT_EQ(free.format(21.25, 0, 5), "21.25");
    EXPECT_EQ(free.format(0.5, 0, 5), "0.5");
}

TEST(SensorStream, CsvQuotesTextThatWouldBreakIt) {
    SensorStream text;
    text.key = "RMRK";
    text.columns = {"note"};
    text.textColumns = {0};
    // labelValue() gives a number that stands for the text, so text can be stored in a row like
    // any other value. textColumns tells the output to turn it back.
    const double first = text.labelValue("plain"), second = text.labelValue("a, \"b\"\nc");
    text.append(0, std::span(&first, 1));
    text.append(1, std::span(&second, 1));
    // Quotes inside a quoted field are doubled, and the line break stays as it is.
    EXPECT_EQ(text.csv(), "time,note\n0.0000,plain\n1.0000,\"a, \"\"b\"\"\nc\"\n");
}

TEST(SensorStream, IndexRateAndEntries) {
    const SensorStream s = accelerometer();
    // A time slightly before the first row still finds it: 0.4 s early does, 0.6 s early does not.
    // After the end the last row holds.
    EXPECT_EQ(s.index(12.3456 - 0.4), 0u);
    EXPECT_FALSE(s.index(12.3456 - 0.6));
    EXPECT_FALSE(s.index(std::nan("")));
    EXPECT_EQ(s.index(99), 1u);
    EXPECT_NEAR(s.rate(), 1 / (12.5 - 12.3456), 1e-9);
    // A column past the width gives NaN instead of a neighbouring row's value.
    EXPECT_TRUE(std::isnan(s.value(0, 3)));
    EXPECT_EQ(s.entries(0).size(), 1u);
}

TEST(SensorStream, FormatsByDecimals) {
    SensorStream s;
    s.columns = {"a", "b"};
    // Column 0 has no fixed decimals, so the last argument limits its significant digits:
    // 0.12345678 becomes 0.12346 with 5. Column 1 is rounded to whole numbers.
    s.decimals = {std::nullopt, 0};
    EXPECT_EQ(s.format(21.0, 0, 5), "21");
    EXPECT_EQ(s.format(21.25, 0, 5), "21.25");
    EXPECT_EQ(s.format(0.12345678, 0, 5), "0.12346");
    EXPECT_EQ(s.format(0.12345678, 0, 9), "0.12345678");
    EXPECT_EQ(s.format(1e-5, 0, 5), "1e-05");
    EXPECT_EQ(s.format(1.0 / 2000, 0, 5), "0.0005"); // a shutter of 1/2000 s
    EXPECT_EQ(s.format(100000, 0, 5), "100000");
    EXPECT_EQ(s.format(1e17, 0, 5), "1e+17");
    // Halves are rounded away from zero; printf's usual rounding to even would give 2.
    EXPECT_EQ(s.format(2.5, 1, 5), "3");
    EXPECT_EQ(s.format(-2.5, 1, 5), "-3");
    EXPECT_EQ(s.format(1e300, 1, 5).substr(0, 4), "1000");
    EXPECT_EQ(s.format(INFINITY, 0, 5), "");
    // A column without an entry in the decimals list is shown as a whole number.
    EXPECT_EQ(s.format(7.25, 5, 5), "7");
}

TEST(SensorStream, Describe) {
    SensorStream unnamed;
    unnamed.columns = {"", "", ""};
    unnamed.decimals = {0, 0, 0};
    const double row[] = {1, 2, 3};
    unnamed.append(0, row);
    // Several unnamed columns get their numbers as labels, so each pair is label and value; a
    // single one, below, goes without.
    EXPECT_EQ(unnamed.describe(0), "1 1 · 2 2 · 3 3");

    SensorStream single;
    single.columns = {""};
    single.units = {"°C"};
    single.decimals = {std::nullopt};
    const double t = 41.5;
    single.append(0, std::span(&t, 1));
    single.append(1, {});
    EXPECT_EQ(single.describe(0), "41.5 °C");
    EXPECT_EQ(single.describe(1), "—");
    EXPECT_EQ(accelerometer().describe(0), "z 9.813 m/s² · x -0.153 m/s² · y 1.024 m/s²");
}

} // namespace vexa
