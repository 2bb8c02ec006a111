/*
 * Gives new sync marks a random id and converts their two times to and from JSON, without the id.
 */
#include "Align/SyncMark.h"

namespace vexa {

SyncMark::SyncMark(double a, double b) : id(UUID::random()), a(a), b(b) {}

JSON SyncMark::toJSON() const {
    return {{"a", a}, {"b", b}};
}

SyncMark SyncMark::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return SyncMark{object.required("a", readNumber), object.required("b", readNumber)};
}

} // namespace vexa
