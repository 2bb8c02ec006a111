#pragma once

#include "Core/JSONCoding.h"

#include <map>
#include <string>

namespace vexa {

// Which part of the source fills a frame: offsets -1...1 on each axis within
// the spare size, and a zoom beyond filling the frame.
struct Framing {
    double x = 0;
    double y = 0;
    double zoom = 1;

    static constexpr Framing centered() { return {}; }
    bool isCentered() const;

    JSON toJSON() const;
    static Framing fromJSON(const JSON& value, const std::string& path);

    bool operator==(const Framing&) const = default;
};

// The framings of one item per output shape; only framings that are not
// centred are kept, so an untouched item has an empty map.
struct FramingSet {
    std::map<std::string, Framing> byShape;

    // Width / height with two decimals ("1.78" for 16:9); "1.00" without height.
    static std::string key(double width, double height);

    Framing framing(double width, double height) const;
    void setFraming(double width, double height, const Framing& framing);

    JSON toJSON() const;
    static FramingSet fromJSON(const JSON& value, const std::string& path);

    bool operator==(const FramingSet&) const = default;
};

} // namespace vexa
