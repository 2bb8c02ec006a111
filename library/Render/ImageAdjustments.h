#pragma once

#include "Core/JSONCoding.h"
#include "platform/image/Geometry.h"

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

// The twelve colour and level corrections of a clip, a photo or the project
// look; zero changes nothing.
struct ImageAdjustments {
    enum class Key {
        exposure,
        contrast,
        highlights,
        shadows,
        temperature,
        tint,
        saturation,
        vibrance,
        sharpness,
        dehaze,
        vignette,
        straighten,
    };
    static constexpr size_t keyCount = 12;
    static const std::array<Key, keyCount> allKeys;

    // The slider groups of the colour panel.
    enum class Group { light, color, detail, level };
    static constexpr std::array<Group, 4> allGroups = {Group::light, Group::color, Group::detail,
                                                       Group::level};

    struct Range {
        double lower;
        double upper;
    };

    double exposure = 0;    // stops, -2...2
    double contrast = 0;    // -100...100
    double highlights = 0;  // -100...100
    double shadows = 0;     // -100...100
    double temperature = 0; // -100...100
    double tint = 0;        // -100...100
    double saturation = 0;  // -100...100
    double vibrance = 0;    // -100...100
    double sharpness = 0;   // 0...100
    double dehaze = 0;      // 0...100
    double vignette = 0;    // 0...100
    double straighten = 0;  // degrees, -10...10

    ImageAdjustments() = default;
    // Every given key through the clamping rule; the others 0.
    explicit ImageAdjustments(const std::map<Key, double>& values);
    static ImageAdjustments identity() { return {}; }

    static std::string_view rawValue(Key key);
    static std::optional<Key> key(std::string_view raw);
    // Lower-cased, then one of the key's command-line names exactly ("ev", "sat", ...).
    static std::optional<Key> keyForCLIName(std::string_view name);
    static std::string_view title(Key key);
    static std::string_view help(Key key);
    static Range range(Key key);
    static double step(Key key);
    static Group group(Key key);
    // The value as the colour panel writes it: a sign beyond ±0.0001 ("−" is
    // U+2212), then "%.2f" for exposure, "%.1f°" for straighten, a whole
    // number for the rest.
    static std::string format(Key key, double value);
    // Non-finite values become 0; finite ones are brought into the key's range.
    static double clamped(Key key, double value);

    // "Light", "Color", "Detail", "Level".
    static std::string_view rawValue(Group group);
    static std::span<const Key> keys(Group group);

    double operator[](Key key) const;
    // Stores through the clamping rule.
    void set(Key key, double value);
    bool isIdentity() const;
    // Any value but straighten set: straightening alone changes no colour.
    bool changesColor() const;
    // Value by value sums, through the clamping rule.
    ImageAdjustments combined(const ImageAdjustments& other) const;
    ImageAdjustments with(double straighten) const;
    // "exposure +0.30, contrast −20", or "none".
    std::string summary() const;

    // Reads "name=value, name=value" with the command-line names; throws
    // VexaError::exportFailed naming the first piece that does not read.
    static ImageAdjustments parse(std::string_view text);

    // The enlargement at which a frame of `size`, turned by `degrees` about
    // its centre, still covers the whole frame; 1 for an empty size.
    static double zoom(image::Size size, double degrees);

    // Writes only the values that are not 0; reads a missing key as 0 and
    // clamps what it reads.
    JSON toJSON() const;
    static ImageAdjustments fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ImageAdjustments&) const = default;
};

} // namespace vexa
