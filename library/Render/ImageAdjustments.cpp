#include "Render/ImageAdjustments.h"

#include <cmath>

namespace vexa {
namespace {
struct KeyInfo {
    std::string_view raw;
    ImageAdjustments::Range range;
};
constexpr std::array<KeyInfo, ImageAdjustments::keyCount> keys = {{
    {"exposure", {-2, 2}},
    {"contrast", {-100, 100}},
    {"highlights", {-100, 100}},
    {"shadows", {-100, 100}},
    {"temperature", {-100, 100}},
    {"tint", {-100, 100}},
    {"saturation", {-100, 100}},
    {"vibrance", {-100, 100}},
    {"sharpness", {0, 100}},
    {"dehaze", {0, 100}},
    {"vignette", {0, 100}},
    {"straighten", {-10, 10}},
}};
const KeyInfo& info(ImageAdjustments::Key key) {
    return keys[static_cast<size_t>(key)];
}
} // namespace

const std::array<ImageAdjustments::Key, ImageAdjustments::keyCount> ImageAdjustments::allKeys = {
    Key::exposure,   Key::contrast, Key::highlights, Key::shadows, Key::temperature, Key::tint,
    Key::saturation, Key::vibrance, Key::sharpness,  Key::dehaze,  Key::vignette,    Key::straighten,
};

std::string_view ImageAdjustments::rawValue(Key key) {
    return info(key).raw;
}

std::optional<ImageAdjustments::Key> ImageAdjustments::key(std::string_view raw) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].raw == raw) return static_cast<Key>(i);
    return std::nullopt;
}

ImageAdjustments::Range ImageAdjustments::range(Key key) {
    return info(key).range;
}

double ImageAdjustments::clamped(Key key, double value) {
    if (!std::isfinite(value)) return 0;
    const auto bounds = range(key);
    return std::min(std::max(value, bounds.lower), bounds.upper);
}

namespace {
constexpr std::array<double ImageAdjustments::*, ImageAdjustments::keyCount> fields = {
    &ImageAdjustments::exposure,   &ImageAdjustments::contrast,    &ImageAdjustments::highlights,
    &ImageAdjustments::shadows,    &ImageAdjustments::temperature, &ImageAdjustments::tint,
    &ImageAdjustments::saturation, &ImageAdjustments::vibrance,    &ImageAdjustments::sharpness,
    &ImageAdjustments::dehaze,     &ImageAdjustments::vignette,    &ImageAdjustments::straighten};
} // namespace

double ImageAdjustments::operator[](Key key) const {
    return this->*fields[static_cast<size_t>(key)];
}

void ImageAdjustments::set(Key key, double value) {
    this->*fields[static_cast<size_t>(key)] = clamped(key, value);
}

bool ImageAdjustments::isIdentity() const {
    for (Key key : allKeys)
        if ((*this)[key] != 0) return false;
    return true;
}

JSON ImageAdjustments::toJSON() const {
    JSON json = JSON::object();
    for (Key key : allKeys)
        if ((*this)[key] != 0) json[std::string(rawValue(key))] = (*this)[key];
    return json;
}

ImageAdjustments ImageAdjustments::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ImageAdjustments adjustments;
    for (Key key : allKeys)
        if (auto number = object.optional(rawValue(key), readNumber)) adjustments.set(key, *number);
    return adjustments;
}

} // namespace vexa
