#pragma once

#include "Core/JSONCoding.h"
#include "platform/image/Geometry.h"

#include <map>
#include <memory>
#include <string>

namespace vexa {

// Which part of the source fills a frame: offsets -1...1 on each axis within
// the spare size, and a zoom beyond filling the frame.
struct Framing {
    double x = 0;
    double y = 0;
    double zoom = 1;

    static constexpr Framing centered() { return {}; }
    static constexpr double minZoom = 1;
    static constexpr double maxZoom = 4;
    bool isCentered() const;

    // The part of a source of size `source` (source pixels, origin top-left)
    // that fills a frame of size `frame`; the whole source when a size is not
    // positive.
    image::Rect visibleRect(image::Size source, image::Size frame) const;
    // After the picture was dragged by `translation` (frame units): the window
    // moves the other way, so the picture follows the finger. Unchanged for
    // sizes that are not positive and finite, or a translation that is not finite.
    Framing dragged(image::Size translation, image::Size source, image::Size frame) const;
    // The same offsets with the zoom brought into 1...4.
    Framing zoomed(double zoom) const;

    JSON toJSON() const;
    static Framing fromJSON(const JSON& value, const std::string& path);

    bool operator==(const Framing&) const = default;
};

// The framings of one item per output shape; only framings that are not
// centred are kept, so an untouched item has an empty map. Copies share one
// unchanging map: every document the model makes copies every item's set,
// and a set changes only when the rider frames that item.
class FramingSet {
  public:
    using Shapes = std::map<std::string, Framing>;

    FramingSet() = default;
    explicit FramingSet(Shapes shapes);

    const Shapes& byShape() const;
    bool empty() const { return !shapes_ || shapes_->empty(); }

    // Width / height with two decimals ("1.78" for 16:9); "1.00" without height.
    static std::string key(double width, double height);

    Framing framing(double width, double height) const;
    void setFraming(double width, double height, const Framing& framing);

    JSON toJSON() const;
    static FramingSet fromJSON(const JSON& value, const std::string& path);

    bool operator==(const FramingSet& other) const;

  private:
    std::shared_ptr<const Shapes> shapes_; // none when empty
};

} // namespace vexa
