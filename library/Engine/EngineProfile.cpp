#include "Engine/EngineProfile.h"

namespace vexa {
namespace {

JSON teethJSON(const EngineProfile::Teeth& teeth) {
    return {{"driving", teeth.driving}, {"driven", teeth.driven}};
}

EngineProfile::Teeth readTeeth(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("driving", readInteger), object.required("driven", readInteger)};
}

JSON gearingJSON(const EngineProfile::Gearing& gearing) {
    JSON json = {{"gears", writeList(gearing.gears, teethJSON)},
                 {"primary", teethJSON(gearing.primary)},
                 {"finalDrive", teethJSON(gearing.finalDrive)},
                 {"tireCircumference", gearing.tireCircumference}};
    if (gearing.tireSize) json["tireSize"] = *gearing.tireSize;
    return json;
}

EngineProfile::Gearing readGearing(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("gears", listReader(readTeeth)), object.required("primary", readTeeth),
            object.required("finalDrive", readTeeth), object.required("tireCircumference", readNumber),
            object.optional("tireSize", readString)};
}

UUID readUUID(const JSON& value, const std::string& path) {
    auto id = UUID::parse(readString(value, path));
    if (!id) failDecoding(path, "not a UUID");
    return *id;
}

} // namespace

std::string_view rawValue(EngineProfile::Cycle cycle) {
    return cycle == EngineProfile::Cycle::twoStroke ? "twoStroke" : "fourStroke";
}

std::optional<EngineProfile::Cycle> engineCycle(std::string_view raw) {
    if (raw == "twoStroke") return EngineProfile::Cycle::twoStroke;
    if (raw == "fourStroke") return EngineProfile::Cycle::fourStroke;
    return std::nullopt;
}

JSON EngineProfile::toJSON() const {
    JSON json = {{"id", id.text()},        {"name", name},       {"cycle", rawValue(cycle)},
                 {"cylinders", cylinders}, {"idleRPM", idleRPM}, {"maxRPM", maxRPM}};
    if (gearing) json["gearing"] = gearingJSON(*gearing);
    return json;
}

EngineProfile EngineProfile::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("id", readUUID),
            object.required("name", readString),
            object.required("cycle", enumReader(engineCycle)),
            object.required("cylinders", readInteger),
            object.required("idleRPM", readNumber),
            object.required("maxRPM", readNumber),
            object.optional("gearing", readGearing)};
}

} // namespace vexa
