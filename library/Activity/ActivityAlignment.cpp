/*
 * Turns an alignment into text for the user, a verdict on whether to ask for a check, and JSON and
 * back. Display and stored names sit in two tables indexed by the method's enumerator value, so
 * tables and enum must change together. Reading searches the table that writing uses, so a written
 * method name comes back as the same method.
 */
#include "Activity/ActivityAlignment.h"

#include "Core/FormatText.h"
#include "Core/TimeFormat.h"

#include <array>
#include <cmath>

namespace vexa {
namespace {

// These names go into saved JSON; after a rename, the old name no longer maps to a method.
constexpr std::array<std::string_view, 4> methodNames = {"gpsClock", "cameraClock", "matched", "manual"};
constexpr std::array<std::string_view, 4> methodSummaries = {"GPS clock", "Camera clock", "Matched",
                                                             "Set by hand"};

} // namespace

std::string ActivityAlignment::summary() const {
    return std::string(methodSummaries[static_cast<size_t>(method)]);
}

bool ActivityAlignment::needsCheck() const {
    switch (method) {
    case Method::cameraClock:
        return true;
    case Method::manual:
        return false;
    // An absent score or margin raises no doubt: score 0.8 with margin 0.05 needs a check, score
    // 0.8 without a margin does not.
    case Method::gpsClock:
    case Method::matched:
        return (score && *score < 0.5) || (margin && *margin < 0.1);
    }
    return true;
}

std::optional<std::string> ActivityAlignment::clockDifference() const {
    if (!clockOffset) return std::nullopt;
    const double difference = offset - *clockOffset;
    if (std::fabs(difference) < 0.05) return std::nullopt;
    return duration(difference, true);
}

std::string ActivityAlignment::duration(double seconds, bool isSigned) {
    const std::string sign = !isSigned ? "" : seconds < 0 ? "\u2212" : "+";
    const double a = std::fabs(seconds);
    // Not-a-number and infinity take the short form rather than a day count.
    if (!(a < 90) && std::isfinite(a)) {
        // 90061 s leaves a rest of 3661 s and one day, so the clock part stays below 24 hours.
        const double rest = std::fmod(a, 86400);
        const double days = (a - rest) / 86400;
        const std::string dayText = days >= 1 ? formatText("%.0f d ", days) : std::string();
        return sign + dayText + TimeFormat::clock(rest, false);
    }
    return sign + formatText("%.1f s", a);
}

std::string_view rawValue(ActivityAlignment::Method method) {
    return methodNames[static_cast<size_t>(method)];
}

std::optional<ActivityAlignment::Method> activityAlignmentMethod(std::string_view raw) {
    for (size_t i = 0; i < methodNames.size(); ++i)
        if (methodNames[i] == raw) return static_cast<ActivityAlignment::Method>(i);
    return std::nullopt;
}

JSON ActivityAlignment::toJSON() const {
    JSON json = {{"offset", offset}, {"method", rawValue(method)}};
    if (score) json["score"] = *score;
    if (clockOffset) json["clockOffset"] = *clockOffset;
    if (margin) json["margin"] = *margin;
    return json;
}

ActivityAlignment ActivityAlignment::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    // Filled by position, so the order must follow the struct's fields; swapping two of the
    // optional numbers would still compile.
    return {object.required("offset", readNumber),
            object.required("method", enumReader(activityAlignmentMethod)),
            object.optional("score", readNumber), object.optional("clockOffset", readNumber),
            object.optional("margin", readNumber)};
}

} // namespace vexa
