#pragma once

#include "Core/JSONCoding.h"
#include "Render/ImageAdjustments.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

// A named set of adjustments applied in one step.
struct ImageLook {
    std::string id; // built-in looks: a lower-case word with hyphens ("dust-cut")
    std::string name;
    ImageAdjustments adjustments;

    // The six looks that come with the editor, in menu order.
    static std::span<const ImageLook> builtIn();
    // The built-in look whose id or name, lower-cased with blanks as hyphens,
    // equals `name` so changed; none otherwise.
    static std::optional<ImageLook> named(std::string_view name);

    // All three keys are written and required.
    JSON toJSON() const;
    static ImageLook fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ImageLook&) const = default;
};

} // namespace vexa
