/*
 * Turns raw bytes into valid UTF-8 and upper-cases UTF-8 text through ICU. utf8WithReplacement
 * walks the input once, asking validSequence at each position whether to copy a whole character or
 * write a replacement.
 */
#include "platform/format/UTF8Text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vexa::format {

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// Length of the valid sequence starting at bytes[i], or 0 when it is invalid
// (overlong forms, surrogates and values past U+10FFFF are invalid).
std::size_t validSequence(std::span<const std::uint8_t> bytes, std::size_t i) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    // Bounds for the second byte only, narrowed below for four leads. E0 needs at least A0, so the
    // overlong E0 80 80 fails; ED allows at most 9F, which shuts out surrogates; F0 and F4 are
    // narrowed likewise.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else
        return 0;
    // Must come before the reads of later bytes, which would otherwise run past the end.
    if (bytes.size() - i < length) return 0;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return 0;
    return length;
}

} // namespace

std::string utf8WithReplacement(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        if (const std::size_t length = validSequence(bytes, i)) {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            i += length;
        } else {
            text += replacement;
            // One byte is skipped, not the whole broken sequence, so a cut-off E2 82 at the end
            // gives two replacements.
            ++i;
        }
    }
    return text;
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language: "i" becomes "I" under a
    // Turkish locale too.
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

} // namespace vexa::format
