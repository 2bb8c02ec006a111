/*
 * Parses hex colour text into components from 0 to 1. fromHex strips blanks, then one "#", then
 * one sign, in that order, and folds the remaining digits into a single integer that it splits
 * into three bytes.
 */
#include "Widgets/OverlayColor.h"

#include <array>
#include <cstdint>

namespace vexa {
namespace {

// UTF-8 of the Unicode space separators, and the tab.
constexpr std::array<std::string_view, 18> blanks = {"\t",           " ",
                                                     "\xC2\xA0",     "\xE1\x9A\x80",
                                                     "\xE2\x80\x80", "\xE2\x80\x81",
                                                     "\xE2\x80\x82", "\xE2\x80\x83",
                                                     "\xE2\x80\x84", "\xE2\x80\x85",
                                                     "\xE2\x80\x86", "\xE2\x80\x87",
                                                     "\xE2\x80\x88", "\xE2\x80\x89",
                                                     "\xE2\x80\x8A", "\xE2\x80\xAF",
                                                     "\xE2\x81\x9F", "\xE3\x80\x80"};

std::string_view trimmed(std::string_view text) {
    // Repeats until a full pass removes nothing, since one blank can uncover another that was
    // already tried: with tab, space, tab in front, the second tab goes only in the next pass.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view blank : blanks) {
            if (text.starts_with(blank)) text.remove_prefix(blank.size()), changed = true;
            if (text.ends_with(blank)) text.remove_suffix(blank.size()), changed = true;
        }
    }
    return text;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<OverlayColor> OverlayColor::fromHex(std::string_view text) {
    text = trimmed(text);
    if (text.starts_with('#')) text.remove_prefix(1);
    // Counts bytes with the sign included, so a signed text has five digits: "+F8000" reads as
    // 0F8000.
    if (text.size() != 6) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    for (char c : text) {
        // Also rejects a second sign, or a blank between "#" and the digits.
        const int digit = digitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    if (negative && value != 0) return std::nullopt;
    // "#FF8000" gives red 1, green 128/255 (about 0.502) and blue 0.
    return OverlayColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0,
                        1.0};
}

} // namespace vexa
