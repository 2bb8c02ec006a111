#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::format {

// Code points of UTF-8 text; an invalid byte reads as U+FFFD.
std::u32string codePoints(std::string_view text);
void appendUTF8(std::string& text, char32_t codePoint);

// Unicode general categories L* and N*.
bool isLetter(char32_t codePoint);
bool isNumber(char32_t codePoint);
// The White_Space property: spaces, tabs and every kind of line break.
bool isWhiteSpace(char32_t codePoint);
// Line feed, carriage return, vertical tab, form feed, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t codePoint);

// Lower case by the root locale's rules.
std::string lowercased(std::string_view text);

// The text without leading and trailing white space (line breaks included).
std::string_view trimWhiteSpace(std::string_view text);
// The text without leading and trailing spaces and tabs only.
std::string_view trimSpacesAndTabs(std::string_view text);

// User-perceived characters (extended grapheme clusters), in order.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);
// The longest prefix of at most maxBytes bytes that ends on a character
// boundary, so a cut never splits a letter from its accents.
std::string_view graphemePrefix(std::string_view text, std::size_t maxBytes);

// Splits at every occurrence of separator; empty pieces are kept.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

} // namespace vexa::format
