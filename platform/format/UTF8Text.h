#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexa::format {

// The bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8WithReplacement(std::span<const std::uint8_t> bytes);

// Upper-case letters of any script, as a label shows them ("Žan" reads "ŽAN").
std::string uppercased(std::string_view text);

} // namespace vexa::format
