/*
 * Checks the text helpers on UTF-8 input: character classes, trimming, lower case, grapheme
 * clusters, code points and splitting. ICU's own functions serve as the reference for ASCII; the
 * other expectations are written out, with malformed bytes and empty text among them.
 */
#include "platform/format/UnicodeText.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace vexa::format {
namespace {

TEST(UnicodeText, CategoriesAndTrimming) {
    EXPECT_TRUE(isLetter(U'é'));
    EXPECT_TRUE(isLetter(U'ж'));
    EXPECT_FALSE(isLetter(U'_'));
    EXPECT_TRUE(isNumber(U'٣')); // Arabic-Indic three
    EXPECT_TRUE(isNumber(U'½'));
    EXPECT_FALSE(isNumber(U'x'));
    EXPECT_TRUE(isWhiteSpace(U'\u00A0'));
    EXPECT_TRUE(isWhiteSpace(U'\u2028'));
    EXPECT_EQ(trimWhiteSpace(" \t\n a b \u3000\r\n"), "a b");
    // The newline is neither space nor tab, so trimming from the end stops at it.
    EXPECT_EQ(trimSpacesAndTabs(" \t a\n \t"), "a\n");
    EXPECT_EQ(trimWhiteSpace(" \n "), "");
    EXPECT_EQ(lowercased("ÜNTER Café"), "ünter café");
}

// ASCII takes a way of its own past ICU: every character of it answers as
// ICU's properties and root lower case do.
TEST(UnicodeText, AsciiAnswersAsICUDoes) {
    for (char32_t c = 0; c < 0x80; ++c) {
        const auto code = static_cast<UChar32>(c);
        EXPECT_EQ(isLetter(c), bool(u_isalpha(code))) << int(c);
        EXPECT_EQ(isNumber(c), (U_GET_GC_MASK(code) & U_GC_N_MASK) != 0) << int(c);
        EXPECT_EQ(isWhiteSpace(c), bool(u_hasBinaryProperty(code, UCHAR_WHITE_SPACE))) << int(c);
        const std::string one(1, char(c));
        EXPECT_EQ(lowercased(one), std::string(1, char(u_tolower(code)))) << int(c);
    }
    EXPECT_EQ(lowercased("Ride #ZÜRICH"), "ride #zürich"); // a text not all ASCII goes through ICU whole
}

TEST(UnicodeText, GraphemeClusters) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("e\u0301"), 1u);
    // The two regional indicators make one flag, and the three people joined by U+200D make one
    // family.
    EXPECT_EQ(graphemeCount("\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F469\u200D\U0001F467"), 2u);
    EXPECT_EQ(graphemeCount("\r\n"), 1u);
    // Only a carriage return directly before a newline pairs with it: a, CR LF, CR, CR LF, b.
    EXPECT_EQ(graphemeCount("a\r\n\r\r\nb"), 5u);
    EXPECT_EQ(graphemes("ae\u0301"), (std::vector<std::string_view>{"a", "e\u0301"}));
    EXPECT_EQ(graphemes("a\r\nb\n\r"), (std::vector<std::string_view>{"a", "\r\n", "b", "\n", "\r"}));
    // Cuts fall between whole characters only.
    EXPECT_EQ(graphemePrefix("ae\u0301b", 3), "a");
    // The limit counts bytes. The accent takes two, so "a" and the accented "e" need four, and at
    // three the whole "e" is dropped with its accent.
    EXPECT_EQ(graphemePrefix("ae\u0301b", 4), "ae\u0301");
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemePrefix("\xFF\xFE", 1).size(), 1u); // invalid bytes still cut
}

TEST(UnicodeText, CodePointsAndSplitting) {
    EXPECT_EQ(codePoints("a\xFFé"), (std::u32string{U'a', U'\uFFFD', U'é'}));
    std::string text;
    appendUTF8(text, U'€');
    // One past the last code point, U+10FFFF, so the replacement character is written instead.
    appendUTF8(text, static_cast<char32_t>(0x110000));
    EXPECT_EQ(text, "€\uFFFD");
    // Empty pieces are kept, both between two separators and after the last one.
    EXPECT_EQ(split("a · b ·  · ", " · "), (std::vector<std::string_view>{"a", "b", "", ""}));
    EXPECT_EQ(split("", ","), (std::vector<std::string_view>{""}));
}

} // namespace
} // namespace vexa::format
