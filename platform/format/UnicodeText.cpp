/*
 * Works on UTF-8 text by code point and by user-perceived character. The is... functions classify
 * one code point, and trim applies such a test from both ends. The grapheme functions run ICU's
 * character iterator through Characters, with a cheaper path for plain ASCII where pieces are
 * listed or counted. Functions that return string_view give views into the caller's text, so that
 * text must outlive them.
 */
#include "platform/format/UnicodeText.h"

#include <algorithm>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace vexa::format {

std::u32string codePoints(std::string_view text) {
    std::u32string points;
    // There are never more code points than bytes, so this one reservation is enough.
    points.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for ill-formed input and still moves i forward, so the
        // loop ends.
        points.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return points;
}

void appendUTF8(std::string& text, char32_t codePoint) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(codePoint), error);
    // U8_APPEND refuses surrogates and values above U+10FFFF. The call recurses once at most,
    // since U+FFFD itself can be encoded.
    if (error) return appendUTF8(text, U'\uFFFD');
    text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

// ASCII is answered without ICU: lists of thousands of entries are split
// and counted a character at a time on each paste.
bool isLetter(char32_t codePoint) {
    // Setting bit 0x20 folds upper case onto lower case. The neighbours stay out: "@" becomes
    // 0x60, just below "a", and "[" becomes 0x7B, just above "z".
    if (codePoint < 0x80) return (codePoint | 0x20) >= U'a' && (codePoint | 0x20) <= U'z';
    return u_isalpha(static_cast<UChar32>(codePoint));
}

bool isNumber(char32_t codePoint) {
    if (codePoint < 0x80) return codePoint >= U'0' && codePoint <= U'9';
    // The mask takes in decimal digits, letter numbers and other numbers, so "Ⅷ" and "½" count as
    // well as digits.
    return (U_GET_GC_MASK(static_cast<UChar32>(codePoint)) & U_GC_N_MASK) != 0;
}

bool isWhiteSpace(char32_t codePoint) {
    if (codePoint < 0x80) return codePoint == U' ' || (codePoint >= U'\t' && codePoint <= U'\r');
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_WHITE_SPACE);
}

// Judges a single code point, so a CR LF pair answers true twice; callers that count lines must
// join the pair themselves.
bool isLineBreak(char32_t codePoint) {
    switch (codePoint) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        return false;
    }
}

namespace {

// Drops code points from both ends while strip accepts them. An invalid byte stops the trimming on
// its side and is kept.
template <typename Strip> std::string_view trim(std::string_view text, Strip strip) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !strip(static_cast<char32_t>(c))) break;
        begin = next;
    }
    int32_t end = length;
    // Stopping at begin, not 0, makes text that is stripped entirely come out empty instead of
    // giving a negative length.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, 0, previous, c);
        if (c < 0 || !strip(static_cast<char32_t>(c))) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// Making a character iterator loads ICU's rules, about a millisecond; a clone shares them.
std::unique_ptr<icu::BreakIterator> characterIterator() {
    // One prototype per thread, built on first use. A failure is remembered too: that thread then
    // gets no iterator for the rest of its life.
    thread_local const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return prototype ? std::unique_ptr<icu::BreakIterator>(prototype->clone()) : nullptr;
}

// A character iterator over UTF-8 text, or none when ICU cannot make one.
struct Characters {
    UText* text = nullptr;
    std::unique_ptr<icu::BreakIterator> iterator;

    explicit Characters(std::string_view utf8) {
        UErrorCode status = U_ZERO_ERROR;
        // The UText refers to the caller's bytes without copying them, so they must stay alive as
        // long as this object. Its positions are byte offsets, which lets callers cut the UTF-8
        // text directly at the iterator's boundaries.
        text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
        if (U_FAILURE(status)) return;
        iterator = characterIterator();
        if (!iterator) return;
        iterator->setText(text, status);
        // A null iterator is the one sign of failure callers test, so a half-prepared one must not
        // remain.
        if (U_FAILURE(status)) iterator.reset();
    }
    ~Characters() { utext_close(text); }
    Characters(const Characters&) = delete;
    Characters& operator=(const Characters&) = delete;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string ascii(text);
        for (char& c : ascii)
            if (c >= 'A' && c <= 'Z') c = char(c | 0x20);
        return ascii;
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string_view trimWhiteSpace(std::string_view text) {
    return trim(text, isWhiteSpace);
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    return trim(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> pieces;
    if (text.empty()) return pieces;
    // In ASCII every byte is a character but a CR before an LF.
    if (isAscii(text)) {
        pieces.reserve(text.size());
        for (size_t at = 0; at < text.size();) {
            // compare stops at the end of the text, so a final CR is a piece of one byte. "a\r\nb"
            // gives "a", "\r\n" and "b".
            const size_t length = text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
            pieces.push_back(text.substr(at, length));
            at += length;
        }
        return pieces;
    }
    Characters characters(text);
    // Without an iterator the whole text is one piece; graphemeCount returns 1 in the same case so
    // that both agree.
    if (!characters.iterator) {
        pieces.push_back(text);
        return pieces;
    }
    int32_t start = 0;
    // The iterator starts at offset 0, so the first next() is already the end of the first
    // character, and each boundary closes one piece and opens the next.
    for (int32_t at = characters.iterator->next(); at != icu::BreakIterator::DONE;
         at = characters.iterator->next()) {
        pieces.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
        start = at;
    }
    return pieces;
}

std::size_t graphemeCount(std::string_view text) {
    // Counted as they go by: a long text's pieces would take many times its size.
    if (text.empty()) return 0;
    if (isAscii(text)) {
        // Starts from one per byte and takes one off for each CR LF pair: "a\r\nb" has 4 bytes and
        // counts 3.
        std::size_t count = text.size();
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string_view::npos; at += 2)
            --count;
        return count;
    }
    Characters characters(text);
    if (!characters.iterator) return 1;
    std::size_t count = 0;
    while (characters.iterator->next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

std::string_view graphemePrefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    Characters characters(text);
    if (!characters.iterator) {
        // Still never split a code point.
        size_t end = maxBytes;
        // text[end] is in range because the text is longer than maxBytes here. Continuation bytes
        // look like 10xxxxxx, so the loop backs up to the start of a character.
        while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
            --end;
        return text.substr(0, end);
    }
    const int32_t boundary = characters.iterator->preceding(static_cast<int32_t>(maxBytes) + 1);
    return text.substr(0, boundary == icu::BreakIterator::DONE ? 0 : static_cast<size_t>(boundary));
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        const size_t found = text.find(separator, start);
        // An empty separator is found at every position without moving start, so the loop would
        // never end; the whole text is returned as one piece instead. Empty text also gives one
        // piece, and "a," gives "a" and "".
        if (found == std::string_view::npos || separator.empty()) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

} // namespace vexa::format
