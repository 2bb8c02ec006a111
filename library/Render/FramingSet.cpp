/*
 * Works out which window of a source picture fills an output frame, and keeps one such framing per
 * output shape. visibleRect is the core: dragged asks it for the current window in order to turn a
 * movement in the frame into new offsets. FramingSet finds framings by the text that key() makes
 * from width and height. Its copies share one map, so a change builds a new map and leaves the
 * shared one alone.
 */
#include "Render/FramingSet.h"

#include "Core/CountCap.h"
#include "platform/format/FixedNumber.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa {

bool Framing::isCentered() const {
    constexpr double tolerance = 1e-6;
    return std::abs(x) < tolerance && std::abs(y) < tolerance && std::abs(zoom - 1) < tolerance;
}

namespace {
// NaN fails both comparisons and so becomes the smallest zoom.
double clampedZoom(double zoom) {
    return zoom > Framing::maxZoom ? Framing::maxZoom : (zoom > Framing::minZoom ? zoom : Framing::minZoom);
}

// Where the window sits along one axis: offset -1 at the start, 1 at the end.
double windowOrigin(double offset, double spare) {
    const double factor = offset > -1 ? (offset < 1 ? (offset + 1) / 2 : 1) : 0; // NaN: the start
    return factor * spare;
}

bool isPositiveSize(image::Size size) {
    return size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
}
} // namespace

image::Rect Framing::visibleRect(image::Size source, image::Size frame) const {
    if (!(source.width > 0 && source.height > 0 && frame.width > 0 && frame.height > 0))
        return {0, 0, source.width, source.height};
    // Frame units per source pixel, from the axis that needs the larger scale, so that the frame
    // is filled. A 1920x1080 source in a 1080x1920 frame at zoom 1 gives max(0.5625, 1.778), a
    // window of 607.5 by 1080 and, when centred, a left edge at 1312.5 / 2 = 656.25.
    const double k = std::max(frame.width / source.width, frame.height / source.height) * clampedZoom(zoom);
    const double width = std::min(source.width, frame.width / k);
    const double height = std::min(source.height, frame.height / k);
    return {windowOrigin(x, source.width - width), windowOrigin(y, source.height - height), width, height};
}

Framing Framing::dragged(image::Size translation, image::Size source, image::Size frame) const {
    if (!isPositiveSize(source) || !isPositiveSize(frame) || !std::isfinite(translation.width) ||
        !std::isfinite(translation.height))
        return *this;
    const image::Rect visible = visibleRect(source, frame);
    const double k = frame.width / visible.width; // frame units per source pixel
    // Offsets span 2 units over the spare size, hence the factor 2. With the same 1920x1080 source
    // and 1080x1920 frame, a drag of 100 to the right is 56.25 source pixels and takes x from 0 to
    // about -0.086. With half a pixel or less to spare the offset stays, which also avoids a
    // division by zero.
    const auto move = [k](double offset, double by, double spare) {
        return spare > 0.5 ? std::clamp(offset - (by / k) * 2 / spare, -1.0, 1.0) : offset;
    };
    return {move(x, translation.width, source.width - visible.width),
            move(y, translation.height, source.height - visible.height), zoom};
}

Framing Framing::zoomed(double zoom) const {
    return {x, y, clampedZoom(zoom)};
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
    // Sizes whose ratios round alike share a framing: 1920x1080 and 3840x2160 both give "1.78".
    return format::fixed(width / height, 2);
}

FramingSet::FramingSet(Shapes shapes) {
    if (!shapes.empty()) shapes_ = std::make_shared<const Shapes>(std::move(shapes));
}

const FramingSet::Shapes& FramingSet::byShape() const {
    static const Shapes none;
    return shapes_ ? *shapes_ : none;
}

Framing FramingSet::framing(double width, double height) const {
    const Shapes& shapes = byShape();
    auto it = shapes.find(key(width, height));
    return it == shapes.end() ? Framing::centered() : it->second;
}

void FramingSet::setFraming(double width, double height, const Framing& framing) {
    // Other copies keep the map they share; this one gets its own.
    Shapes shapes = byShape();
    // A missing key already reads as centred, so a centred framing is removed instead of stored.
    if (framing.isCentered())
        shapes.erase(key(width, height));
    else
        shapes[key(width, height)] = framing;
    *this = FramingSet(std::move(shapes));
}

JSON FramingSet::toJSON() const {
    JSON shapes = JSON::object();
    for (const auto& [shape, framing] : byShape())
        shapes[shape] = framing.toJSON();
    return {{"byShape", std::move(shapes)}};
}

FramingSet FramingSet::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    const JSON* shapes = object.find("byShape");
    if (!shapes) failDecoding(object.pathOf("byShape"), "required key is missing");
    const JSONObjectReader shapeObject(*shapes, object.pathOf("byShape"));
    Shapes set;
    for (const auto* shape : readMembers(*shapes, shapeObject.path(), mostFew))
        set[shape->first] = Framing::fromJSON(shape->second, shapeObject.pathOf(shape->first));
    return FramingSet(std::move(set));
}

bool FramingSet::operator==(const FramingSet& other) const {
    // Copies that still share a map are equal without a look at the entries; otherwise the
    // contents decide.
    return shapes_ == other.shapes_ || byShape() == other.byShape();
}

} // namespace vexa
