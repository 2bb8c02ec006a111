#include "Align/SyncMark.h"

#include <nlohmann/json.hpp>

namespace vexa {
namespace {

double requiredNumber(const nlohmann::json& json, const char* key) {
    const auto& value = json.at(key);
    if (!value.is_number())
        throw nlohmann::json::type_error::create(
            302, std::string("sync mark \"") + key + "\" is not a number", &value);
    return value.get<double>();
}

} // namespace

SyncMark::SyncMark(double a, double b) : id(UUID::random()), a(a), b(b) {}

void to_json(nlohmann::json& json, const SyncMark& mark) {
    json = {{"a", mark.a}, {"b", mark.b}};
}

void from_json(const nlohmann::json& json, SyncMark& mark) {
    mark = SyncMark(requiredNumber(json, "a"), requiredNumber(json, "b"));
}

} // namespace vexa
