/*
 * Ties each choice's cases to the names they are stored under and the titles they are shown by.
 * Reading a name back runs the writing function over the list of all cases, so the two directions
 * cannot disagree.
 */
#include "Publish/PublishChoices.h"

namespace vexa {
namespace {

// A case missing from `all` can be written but not read back, so a new enum case has to join its
// list too. The match is exact, including letter case.
template <typename T, size_t N> std::optional<T> parse(const std::array<T, N>& all, std::string_view raw) {
    for (T value : all)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}

} // namespace

std::string_view rawValue(FactScope scope) {
    return scope == FactScope::ride ? "ride" : "video";
}

std::string_view rawValue(PublishUnits units) {
    switch (units) {
    case PublishUnits::imperial:
        return "imperial";
    case PublishUnits::metric:
        return "metric";
    case PublishUnits::both:
        return "both";
    }
    // Reached only by a value outside the named cases. The switch has no default, which lets a
    // compiler warn when a new case is left out.
    return "imperial";
}

std::string_view rawValue(PlaceDetail detail) {
    switch (detail) {
    case PlaceDetail::area:
        return "area";
    case PlaceDetail::town:
        return "town";
    case PlaceDetail::region:
        return "region";
    case PlaceDetail::none:
        return "none";
    }
    return "area";
}

// Titles are separate from raw values: rewording one leaves stored posts readable, while changing
// a raw value does not.
std::string_view title(FactScope scope) {
    return scope == FactScope::ride ? "Whole ride" : "Just the video";
}

std::string_view title(PublishUnits units) {
    switch (units) {
    case PublishUnits::imperial:
        return "mi, ft";
    case PublishUnits::metric:
        return "km, m";
    case PublishUnits::both:
        return "Both";
    }
    return "mi, ft";
}

std::string_view title(PlaceDetail detail) {
    switch (detail) {
    case PlaceDetail::area:
        return "Place";
    case PlaceDetail::town:
        return "Town";
    case PlaceDetail::region:
        return "State";
    case PlaceDetail::none:
        return "None";
    }
    return "Place";
}

std::optional<FactScope> factScope(std::string_view raw) {
    return parse(allFactScopes, raw);
}

std::optional<PublishUnits> publishUnits(std::string_view raw) {
    return parse(allPublishUnits, raw);
}

std::optional<PlaceDetail> placeDetail(std::string_view raw) {
    return parse(allPlaceDetails, raw);
}

// Any system other than metric becomes imperial.
PublishUnits publishUnits(UnitSystem units) {
    return units == UnitSystem::metric ? PublishUnits::metric : PublishUnits::imperial;
}

} // namespace vexa
