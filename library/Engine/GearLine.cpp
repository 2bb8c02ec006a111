/*
 * Stores a gear line as JSON and reads it back; an absent gear or offset is left out of the object
 * rather than written as null, and the reader takes both as optional.
 */
#include "Engine/GearLine.h"

namespace vexa {

JSON GearLine::toJSON() const {
    JSON json = {{"rpmPerMps", rpmPerMps}, {"predicted", predicted}, {"share", share}};
    if (gear) json["gear"] = *gear;
    if (offset) json["offset"] = *offset;
    return json;
}

GearLine GearLine::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("rpmPerMps", readNumber), object.optional("gear", readInteger),
            object.required("predicted", readBool), object.optional("offset", readNumber),
            object.required("share", readNumber)};
}

} // namespace vexa
