#pragma once

#include "Core/JSONCoding.h"

#include <array>
#include <optional>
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

    static std::string_view rawValue(Key key);
    static std::optional<Key> key(std::string_view raw);
    static Range range(Key key);
    // Non-finite values become 0; finite ones are brought into the key's range.
    static double clamped(Key key, double value);

    double operator[](Key key) const;
    // Stores through the clamping rule.
    void set(Key key, double value);
    bool isIdentity() const;

    // Writes only the values that are not 0; reads a missing key as 0 and
    // clamps what it reads.
    JSON toJSON() const;
    static ImageAdjustments fromJSON(const JSON& value, const std::string& path);

    bool operator==(const ImageAdjustments&) const = default;
};

} // namespace vexa
