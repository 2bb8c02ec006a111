/*
 * Turns bytes into Base64 text and back, three bytes to four characters. Both directions gather a
 * group in the low 24 bits of an integer, first byte highest, and cut it up again at the other
 * width. The reverse lookup table is computed from the same alphabet at compile time, so the two
 * directions cannot drift apart.
 */
#include "platform/format/Base64.h"

#include <array>

namespace vexa::format::base64 {
namespace {
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> table{};
    // -1 marks a byte outside the alphabet. That includes '=', so padding in a wrong place is
    // refused by the same test as any stray character.
    table.fill(-1);
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto table = makeTable();
} // namespace

std::string encode(std::span<const uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (n > 1) group |= uint32_t(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += n > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += n > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<uint8_t>> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // The zero bits shifted in for padding keep the earlier characters in place: "TQ=="
            // gives 19 and 16, and the top byte of the group is 77, "M".
            if (c == '=' && last && k >= 2) {
                ++padding;
                group <<= 6;
                continue;
            }
            const int value = table[static_cast<uint8_t>(c)];
            // The padding test refuses a character after '=', as in "TQ=A".
            if (value < 0 || padding > 0) return std::nullopt;
            group = (group << 6) | uint32_t(value);
        }
        bytes.push_back(uint8_t(group >> 16));
        if (padding < 2) bytes.push_back(uint8_t(group >> 8));
        if (padding < 1) bytes.push_back(uint8_t(group));
    }
    return bytes;
}

} // namespace vexa::format::base64
