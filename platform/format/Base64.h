#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::format::base64 {

// Standard alphabet with padding, no line breaks.
std::string encode(std::span<const uint8_t> bytes);
// Strict: wrong length, a character outside the alphabet or misplaced padding gives nothing.
std::optional<std::vector<uint8_t>> decode(std::string_view text);

} // namespace vexa::format::base64
