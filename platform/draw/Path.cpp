/*
 * Records shapes as a flat list of segments, without drawing or measuring anything. The builder
 * methods append one segment each and return the path for chaining, and the static shapes are
 * composed from them.
 */
#include "platform/draw/Path.h"

#include <algorithm>
#include <numbers>

namespace vexa::draw {

Path& Path::moveTo(image::Point p) {
    segments_.push_back({Segment::Kind::move, p.x, p.y});
    return *this;
}

Path& Path::lineTo(image::Point p) {
    segments_.push_back({Segment::Kind::line, p.x, p.y});
    return *this;
}

Path& Path::arc(image::Point centre, double radius, double from, double to, bool decreasing) {
    segments_.push_back(
        {decreasing ? Segment::Kind::arcNegative : Segment::Kind::arc, centre.x, centre.y, radius, from, to});
    return *this;
}

Path& Path::close() {
    segments_.push_back({Segment::Kind::close});
    return *this;
}

Path& Path::append(const Path& other) {
    segments_.insert(segments_.end(), other.segments_.begin(), other.segments_.end());
    return *this;
}

Path Path::rect(const image::Rect& r) {
    Path path;
    path.moveTo({r.minX(), r.minY()}).lineTo({r.maxX(), r.minY()}).lineTo({r.maxX(), r.maxY()});
    path.lineTo({r.minX(), r.maxY()}).close();
    return path;
}

Path Path::roundedRect(const image::Rect& r, double radius) {
    // At most half the shorter side, so neighbouring corners cannot overlap: a 10 × 4 rectangle
    // with radius 5 gets 2.
    const double k = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    // Written as a negation so that a NaN radius also falls back to the plain rectangle.
    if (!(k > 0)) return rect(r);
    constexpr double quarter = std::numbers::pi / 2;
    Path path;
    // The straight sides are not stored; they are the gaps between arcs. For a 10 × 6 rectangle at
    // the origin with k = 2, this arc ends at (10, 2) and the next starts at (10, 4).
    path.arc({r.maxX() - k, r.minY() + k}, k, -quarter, 0, false);
    path.arc({r.maxX() - k, r.maxY() - k}, k, 0, quarter, false);
    path.arc({r.minX() + k, r.maxY() - k}, k, quarter, 2 * quarter, false);
    path.arc({r.minX() + k, r.minY() + k}, k, 2 * quarter, 3 * quarter, false);
    return path.close();
}

Path Path::circle(image::Point centre, double radius) {
    Path path;
    path.moveTo({centre.x + radius, centre.y});
    path.arc(centre, radius, 0, 2 * std::numbers::pi, false);
    return path.close();
}

Path Path::polyline(const std::vector<image::Point>& points) {
    Path path;
    for (size_t i = 0; i < points.size(); ++i)
        i == 0 ? path.moveTo(points[i]) : path.lineTo(points[i]);
    return path;
}

} // namespace vexa::draw
