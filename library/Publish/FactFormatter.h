#pragma once

#include "Core/Date.h"
#include "Publish/PublishChoices.h"

#include <string>

namespace vexa {

// Turns facts into the short texts a post quotes: in the post's units, with
// the locale's digits and separators and the time zone's clock. Never fails;
// a non-finite number gives "".
struct FactFormatter {
    PublishUnits units = PublishUnits::imperial;
    std::string locale;   // ICU identifier, "en_US"
    std::string timeZone; // "America/Denver"

    // The abbreviated calendar date, "Mar 1, 2026".
    std::string date(Date instant) const;
    // The short time of day, "9:15 AM", with plain spaces only.
    std::string time(Date instant) const;
    std::string distance(double metres) const;
    // "45 s", "1 min", "1 h 30 min", the same in every unit system.
    std::string duration(double seconds) const;
    std::string speed(double metresPerSecond) const;
    std::string height(double metres) const;
    std::string temperature(double celsius) const;

  private:
    std::string number(double value, int decimals) const;
    // The imperial text, the metric one, or both as "imperial (metric)".
    std::string inUnits(const std::string& imperial, const std::string& metric) const;
    std::string clock(Date instant, bool isDate) const;
};

} // namespace vexa
