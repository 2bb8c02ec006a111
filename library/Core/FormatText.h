#pragma once

#include <cstdio>
#include <string>

namespace vexa {

// Holds the "C" locale for the calling thread while it lives, so printf-style
// numbers read "1.26" whatever locale the application has set.
class PrintfLocale {
  public:
    PrintfLocale();
    ~PrintfLocale();
    PrintfLocale(const PrintfLocale&) = delete;
    PrintfLocale& operator=(const PrintfLocale&) = delete;

  private:
    void* previous_;
};

// printf-style text of any length (a huge number prints in full, never cut),
// with "." as the decimal point in every locale.
template <typename... Args> std::string formatText(const char* format, Args... args) {
    const PrintfLocale locale;
    const int size = std::snprintf(nullptr, 0, format, args...);
    if (size <= 0) return {};
    std::string text(static_cast<size_t>(size), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

} // namespace vexa
