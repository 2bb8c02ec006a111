/*
 * Checks that parseDecimal gives a value only when the whole text is one finite decimal number.
 */
#include "platform/format/DecimalNumber.h"

#include <gtest/gtest.h>

using vexa::format::parseDecimal;

TEST(DecimalNumber, ReadsWholeTextsOfPlainDecimalsOnly) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // One sign, an exponent and a missing leading zero are accepted. Surrounding spaces,
    // hexadecimal and a value too large for a double, such as 1e999, give nullopt.
    const Case cases[] = {
        {"52.330848", 52.330848},
        {"-0.11438", -0.11438},
        {"+7", 7},
        {"1e3", 1000},
        {".5", 0.5},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1,5", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e999", std::nullopt},
        {"+-1", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDecimal(c.text), c.value) << '"' << c.text << '"';
}
