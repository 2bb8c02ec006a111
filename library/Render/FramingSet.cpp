#include "Render/FramingSet.h"

#include "platform/format/FixedNumber.h"

#include <cmath>

namespace vexa {

bool Framing::isCentered() const {
    constexpr double tolerance = 1e-6;
    return std::abs(x) < tolerance && std::abs(y) < tolerance && std::abs(zoom - 1) < tolerance;
}

JSON Framing::toJSON() const {
    return {{"x", x}, {"y", y}, {"zoom", zoom}};
}

Framing Framing::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("x", readNumber), object.required("y", readNumber),
            object.required("zoom", readNumber)};
}

std::string FramingSet::key(double width, double height) {
    if (!(height > 0)) return "1.00";
    return format::fixed(width / height, 2);
}

Framing FramingSet::framing(double width, double height) const {
    auto it = byShape.find(key(width, height));
    return it == byShape.end() ? Framing::centered() : it->second;
}

void FramingSet::setFraming(double width, double height, const Framing& framing) {
    if (framing.isCentered())
        byShape.erase(key(width, height));
    else
        byShape[key(width, height)] = framing;
}

JSON FramingSet::toJSON() const {
    JSON shapes = JSON::object();
    for (const auto& [shape, framing] : byShape)
        shapes[shape] = framing.toJSON();
    return {{"byShape", std::move(shapes)}};
}

FramingSet FramingSet::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const JSON* shapes = object.find("byShape");
    if (!shapes) failDecoding(object.pathOf("byShape"), "required key is missing");
    const JSONObjectReader shapeObject(*shapes, object.pathOf("byShape"));
    FramingSet set;
    for (const auto& [shape, framing] : shapes->items())
        set.byShape[shape] = Framing::fromJSON(framing, shapeObject.pathOf(shape));
    return set;
}

} // namespace vexa
