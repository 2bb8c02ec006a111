#pragma once

#include <cstdio>
#include <string>

namespace vexa {

// printf-style text of any length (a huge number prints in full, never cut).
template <typename... Args> std::string formatText(const char* format, Args... args) {
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

} // namespace vexa
