#pragma once

#include "platform/image/Geometry.h"

#include <vector>

namespace vexa::draw {

// A shape to fill, stroke or clip with, in the canvas's own coordinates.
// Angles are in radians, measured from the positive x axis towards positive y.
class Path {
  public:
    struct Segment {
        enum class Kind { move, line, arc, arcNegative, close } kind;
        double a = 0, b = 0, c = 0, d = 0, e = 0;
    };

    Path& moveTo(image::Point point);
    Path& lineTo(image::Point point);
    // An arc around `centre`; `decreasing` runs through falling angles.
    Path& arc(image::Point centre, double radius, double from, double to, bool decreasing);
    Path& close();

    static Path rect(const image::Rect& rect);
    static Path roundedRect(const image::Rect& rect, double radius);
    static Path circle(image::Point centre, double radius);
    static Path polyline(const std::vector<image::Point>& points);

    bool isEmpty() const { return segments_.empty(); }
    const std::vector<Segment>& segments() const { return segments_; }
    // Appends another path's segments (for one common path of several runs).
    Path& append(const Path& other);

  private:
    std::vector<Segment> segments_;
};

} // namespace vexa::draw
