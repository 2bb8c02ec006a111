#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vexa::format {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::span<const std::uint8_t> bytes);

} // namespace vexa::format
