#pragma once

#include "Core/JSONCoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// Where a ride's footage sits on an activity's time line: video time t is
// activity time t + offset. Also keeps how the offset was found and how sure
// the finding is, so the user can be asked to check it.
struct ActivityAlignment {
    enum class Method { gpsClock, cameraClock, matched, manual };

    double offset = 0;
    Method method = Method::matched;
    // Correlation of the matched signal, -1...1 (0...1 for turns).
    std::optional<double> score;
    // Camera clock start minus activity start, seconds.
    std::optional<double> clockOffset;
    // Best score minus the best score more than 15 s away.
    std::optional<double> margin;

    std::string summary() const;
    bool needsCheck() const;
    // How far the offset stands from the camera clock, absent below 0.05 s.
    std::optional<std::string> clockDifference() const;

    // Seconds as "+12.3 s" below 90 s, else as a clock with a day count
    // ("+1 d 1:01:01"); the minus sign is U+2212.
    static std::string duration(double seconds, bool isSigned);

    // Stored as {"offset", "method", "score"?, "clockOffset"?, "margin"?};
    // absent fields are left out, offset and method are required.
    JSON toJSON() const;
    static ActivityAlignment fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ActivityAlignment&) const = default;
};

std::string_view rawValue(ActivityAlignment::Method method);
std::optional<ActivityAlignment::Method> activityAlignmentMethod(std::string_view raw);

} // namespace vexa
