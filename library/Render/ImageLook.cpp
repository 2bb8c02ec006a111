/*
 * Holds a fixed table of adjustment presets, finds one by a loosely typed name, and converts a
 * preset to and from JSON. The table's values go through the ImageAdjustments constructor, so they
 * obey the same clamping as slider values. Listing and lookup both read this one table, while the
 * JSON functions never consult it, so a stored look keeps its own numbers even if its id matches a
 * built-in one.
 */
#include "Render/ImageLook.h"

#include <array>

namespace vexa {
namespace {
using Key = ImageAdjustments::Key;

// Built on the first call and kept until the program ends, so the span that builtIn returns stays
// valid.
const std::array<ImageLook, 6>& looks() {
    static const std::array<ImageLook, 6> table = {{
        {"natural", "Natural",
         ImageAdjustments({{Key::exposure, 0.1}, {Key::contrast, 8}, {Key::vibrance, 12}, {Key::dehaze, 8}})},
        {"vivid", "Vivid",
         ImageAdjustments({{Key::contrast, 22},
                           {Key::saturation, 15},
                           {Key::vibrance, 30},
                           {Key::sharpness, 20},
                           {Key::dehaze, 15}})},
        {"dust-cut", "Dust cut",
         ImageAdjustments({{Key::highlights, -15},
                           {Key::shadows, 12},
                           {Key::contrast, 14},
                           {Key::temperature, -8},
                           {Key::vibrance, 18},
                           {Key::dehaze, 45}})},
        {"warm", "Warm",
         ImageAdjustments({{Key::temperature, 30}, {Key::contrast, 10}, {Key::vibrance, 10}})},
        {"cool", "Cool", ImageAdjustments({{Key::temperature, -28}, {Key::tint, -4}, {Key::contrast, 10}})},
        {"mono", "Mono", ImageAdjustments({{Key::saturation, -100}, {Key::contrast, 30}, {Key::dehaze, 15}})},
    }};
    return table;
}

// Changes only blanks and ASCII capitals, whose lower-case forms lie 32 higher: "Dust Cut" becomes
// "dust-cut". Other bytes pass through unchanged.
std::string searchKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        c = c == ' ' ? '-' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    return key;
}
} // namespace

std::span<const ImageLook> ImageLook::builtIn() {
    return looks();
}

std::optional<ImageLook> ImageLook::named(std::string_view name) {
    const std::string wanted = searchKey(name);
    // The id is compared as it stands, so a new table entry needs an id already in lower case with
    // hyphens.
    for (const auto& look : looks())
        if (look.id == wanted || searchKey(look.name) == wanted) return look;
    return std::nullopt;
}

JSON ImageLook::toJSON() const {
    return {{"id", id}, {"name", name}, {"adjustments", adjustments.toJSON()}};
}

ImageLook ImageLook::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    return {object.required("id", boundedReader(longestName)), object.required("name", readString),
            object.required("adjustments", ImageAdjustments::fromJSON)};
}

} // namespace vexa
