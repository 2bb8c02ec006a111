#include "Activity/ActivityAlignment.h"

#include "Core/FormatText.h"
#include "Core/TimeFormat.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace vexa {
namespace {

constexpr std::array<std::string_view, 4> methodNames = {"gpsClock", "cameraClock", "matched", "manual"};
constexpr std::array<std::string_view, 4> methodSummaries = {"GPS clock", "Camera clock", "Matched",
                                                             "Set by hand"};

double requiredNumber(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number())
        throw nlohmann::json::type_error::create(
            302, std::string("alignment \"") + key + "\" is not a number", &value);
    return value.get<double>();
}

std::optional<double> optionalNumber(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return std::nullopt;
    if (!it->is_number())
        throw nlohmann::json::type_error::create(
            302, std::string("alignment \"") + key + "\" is not a number", &*it);
    return it->get<double>();
}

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

void to_json(nlohmann::json& json, const ActivityAlignment& alignment) {
    json = {{"offset", alignment.offset}, {"method", rawValue(alignment.method)}};
    if (alignment.score) json["score"] = *alignment.score;
    if (alignment.clockOffset) json["clockOffset"] = *alignment.clockOffset;
    if (alignment.margin) json["margin"] = *alignment.margin;
}

void from_json(const nlohmann::json& json, ActivityAlignment& alignment) {
    const auto& methodValue = json.at("method");
    if (!methodValue.is_string())
        throw nlohmann::json::type_error::create(302, "alignment \"method\" is not a string", &methodValue);
    const auto method = activityAlignmentMethod(methodValue.get_ref<const std::string&>());
    if (!method)
        throw nlohmann::json::other_error::create(
            501, "alignment method \"" + methodValue.get<std::string>() + "\" is not known", &methodValue);
    alignment = ActivityAlignment{requiredNumber(json, "offset"), *method, optionalNumber(json, "score"),
                                  optionalNumber(json, "clockOffset"), optionalNumber(json, "margin")};
}

} // namespace vexa
