/*
 * Fits the riders' routes into one map rectangle, keeps them as a drawn bitmap and paints each
 * frame's progress over it. make projects thinned series samples to widget pixels, staticImage
 * picks or draws the bitmap, and render starts from that bitmap and adds travelled lines and dots.
 * routes_ and riders_ run in parallel, so one index means the same rider in both. Retimed copies
 * share the fetch and the kept drawings, which are touched only under their mutex.
 */
#include "Widgets/MapWidget.h"

#include <algorithm>
#include <cmath>

namespace vexa {
namespace {

// Visits lo, lo + step, ... up to hi, thinned to about `target` samples.
size_t thinningStep(size_t lo, size_t hi, size_t target) {
    const size_t n = hi - lo + 1;
    // The division rounds down, so the count can reach almost twice the target: for a target of
    // 2000, 3999 samples keep step 1 and 4500 get step 2, which visits 2250. Below the target the
    // step stays 1, as a step of 0 would never end the callers' loops.
    return n > target - 1 ? n / target : 1;
}

} // namespace

std::shared_ptr<const MapWidget> MapWidget::make(image::Size size, double u, std::vector<Rider> riders,
                                                 MapStyle style, image::Color accent,
                                                 std::shared_ptr<const SnapshotProvider> provider) {
    if (riders.empty() || !riders.front().series || !riders.front().series->isValid()) return nullptr;
    // Written as negated comparisons so that a NaN side is refused too.
    if (!(size.width >= 1 && size.height >= 1)) return nullptr;
    if (!(std::ceil(size.width) <= image::Image::maxSide && std::ceil(size.height) <= image::Image::maxSide))
        return nullptr;

    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& rider : riders) {
        if (!rider.series || !rider.series->isValid()) continue;
        const auto& series = *rider.series;
        const auto [lo, hi] = series.indexRange(rider.routeRange.first, rider.routeRange.second);
        const size_t step = thinningStep(lo, hi, 2000);
        for (size_t i = lo; i <= hi; i += step) {
            if (!series.hasFix()[i]) continue;
            const auto point = geo::mapPoint(series.lat()[i], series.lon()[i]);
            minX = std::min(minX, point.x), maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y), maxY = std::max(maxY, point.y);
        }
    }
    // Without a single fix the bounds keep their infinite start values, with the minimum above the
    // maximum.
    if (!(minX <= maxX)) return nullptr;

    const auto& first = *riders.front().series;
    const size_t firstIndex =
        first.indexRange(riders.front().routeRange.first, riders.front().routeRange.second).first;
    // Map points covered by 150 metres at the first route's starting latitude: the least extent
    // shown, so a ride that hardly moves is not magnified without limit.
    const double smallest = geo::mapPointsPerMetre(first.lat()[firstIndex]) * 150;
    double width = std::max({maxX - minX, 1.0, smallest});
    double height = std::max({maxY - minY, 1.0, smallest});
    const double aspect = size.width / size.height;
    // Only ever grows one side, so the routes still fit: on a square widget a 1000 by 400 extent
    // becomes 1000 by 1000.
    if (aspect < width / height)
        height = width / aspect;
    else
        width = aspect * height;

    std::shared_ptr<MapWidget> widget(new MapWidget());
    widget->size_ = size;
    widget->u_ = u;
    widget->accent_ = accent;
    widget->corner_ = 22 * u;
    // Enlarging the fitted box 1.28 times about its centre leaves a margin of 0.14 box widths on
    // each side. pixel() reads this and size_, so both must be set before the routes are built.
    widget->mapRect_ = {(minX + maxX) / 2 - width * 1.28 / 2, (minY + maxY) / 2 - height * 1.28 / 2,
                        width * 1.28, height * 1.28};
    for (const auto& rider : riders) {
        Route route;
        if (rider.series && rider.series->isValid()) {
            const auto& series = *rider.series;
            const auto [lo, hi] = series.indexRange(rider.routeRange.first, rider.routeRange.second);
            const size_t step = thinningStep(lo, hi, 1500);
            // Each visited sample adds a point, with or without a fix, because render finds a
            // point from a series index by arithmetic alone; skipping one would shift all that
            // follow.
            for (size_t i = lo; i <= hi; i += step)
                route.points.push_back(widget->pixel(geo::mapPoint(series.lat()[i], series.lon()[i])));
            route.start = static_cast<double>(lo);
            route.step = static_cast<double>(step);
        }
        // A rider with an unusable series still gets an empty route, which keeps the two lists
        // aligned.
        widget->routes_.push_back(std::move(route));
    }
    widget->riders_ = std::move(riders);

    if (style != MapStyle::route && provider) {
        widget->fetch_ = std::make_shared<MapFetch>(std::move(provider), widget->mapRect_,
                                                    static_cast<int>(std::ceil(size.width)),
                                                    static_cast<int>(std::ceil(size.height)), style);
    }
    return widget;
}

Picture MapWidget::drawStatic(const image::Image* picture) const {
    const image::Size size = size_;
    const double u = u_;
    auto canvas = Paint::context(size.width, size.height);
    if (!canvas) return nullptr;
    const image::Rect whole{0, 0, size.width, size.height};
    const draw::Path frame = draw::Path::roundedRect(whole, corner_);
    canvas->fill(frame, Paint::panel);
    canvas->save();
    canvas->clip(frame);
    if (picture) {
        canvas->drawImage(*picture, whole);
        canvas->fill(draw::Path::rect(whole), {0, 0, 0, 0.18});
    }
    canvas->setLineJoin(draw::LineJoin::round);
    canvas->setLineCap(draw::LineCap::round);
    // All dark casings go down before any white line; otherwise a later route's casing would cut
    // across an earlier route's line where they meet.
    for (bool casing : {true, false})
        for (const auto& route : routes_)
            if (route.points.size() >= 2)
                canvas->stroke(draw::Path::polyline(route.points),
                               casing ? image::Color{0, 0, 0, 0.55} : Paint::white(0.85),
                               (casing ? 7 : 3.2) * u);
    canvas->restore();
    // The half pixel inset keeps a stroke of width 1 wholly inside the bitmap. It comes after
    // restore so that the clip does not trim it.
    canvas->stroke(draw::Path::roundedRect({0.5, 0.5, size.width - 1, size.height - 1}, corner_),
                   Paint::hairline, 1);
    return Paint::finish(*canvas);
}

// Draws while holding the lock, so threads asking at once wait for one drawing instead of each
// making their own. A drawing that failed is not kept, so the next call tries again, and a failed
// backdrop falls back to the plain panel.
Picture MapWidget::staticImage() const {
    const auto picture = fetch_ ? fetch_->picture() : nullptr;
    std::lock_guard lock(drawings_->lock);
    if (picture) {
        if (!drawings_->backdrop) drawings_->backdrop = drawStatic(picture.get());
        if (drawings_->backdrop) return drawings_->backdrop;
    }
    if (!drawings_->plain) drawings_->plain = drawStatic(nullptr);
    return drawings_->plain;
}

void MapWidget::releaseDrawings() const {
    std::lock_guard lock(drawings_->lock);
    drawings_->plain.reset();
    drawings_->backdrop.reset();
}

size_t MapWidget::heldDrawingCount() const {
    std::lock_guard lock(drawings_->lock);
    return (drawings_->plain ? 1 : 0) + (drawings_->backdrop ? 1 : 0);
}

// Flips the vertical axis: the rectangle's smallest y lands on size_.height and its largest on 0.
// Points outside the rectangle are not clamped and land outside the widget.
image::Point MapWidget::pixel(const geo::MapPoint& p) const {
    return {size_.width * (p.x - mapRect_.x) / mapRect_.width,
            size_.height - size_.height * (p.y - mapRect_.y) / mapRect_.height};
}

// The member-wise copy carries over the pointers to the fetch and the drawings, not their
// contents. Surplus time maps are ignored.
std::shared_ptr<const MapWidget> MapWidget::retimed(const std::vector<TimeMap>& timeMaps) const {
    std::shared_ptr<MapWidget> copy(new MapWidget(*this));
    for (size_t i = 0; i < copy->riders_.size() && i < timeMaps.size(); ++i)
        copy->riders_[i].timeMap = timeMaps[i];
    return copy;
}

Picture MapWidget::render(double t) const {
    const Picture routes = staticImage();
    if (!routes) return nullptr;
    auto canvas = Paint::context(*routes);
    if (!canvas) return nullptr;
    canvas->clip(draw::Path::roundedRect({0, 0, size_.width, size_.height}, corner_));
    canvas->setLineJoin(draw::LineJoin::round);
    canvas->setLineCap(draw::LineCap::round);
    // Runs backwards so that the first rider is painted last, on top. Dots wait for a second loop,
    // so no line covers a dot.
    for (size_t r = riders_.size(); r-- > 0;) {
        const auto& route = routes_[r];
        const auto& rider = riders_[r];
        if (route.points.size() < 2) continue;
        const double last = static_cast<double>(rider.series->count() - 1);
        const double k = std::clamp(rider.timeMap.source(t) * TelemetrySeries::rate, 0.0, last);
        // Position along the route in points, possibly negative or past the end. With start 1200,
        // step 2 and k 1301 it is 50.5: points 0 to 50 are travelled, plus one halfway to point
        // 51. Before the start a single point remains and no line is drawn; past the end the whole
        // route is.
        const double q = (k - route.start) / route.step;
        const auto maxIndex = static_cast<double>(route.points.size() - 1);
        const auto i = static_cast<size_t>(std::clamp(std::trunc(q), 0.0, maxIndex));
        std::vector<image::Point> travelled(route.points.begin(),
                                            route.points.begin() + static_cast<long>(i) + 1);
        if (i + 1 < route.points.size() && q > 0) {
            const double f = q - static_cast<double>(i);
            const auto& a = route.points[i];
            const auto& b = route.points[i + 1];
            travelled.push_back({a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
        }
        if (travelled.size() >= 2) canvas->stroke(draw::Path::polyline(travelled), rider.color, 4 * u_);
    }
    for (size_t r = riders_.size(); r-- > 0;) {
        const auto& rider = riders_[r];
        if (!rider.series || !rider.series->isValid()) continue;
        // The dot takes its position from the series itself, not from the thinned points, and is
        // not held to the route range.
        const auto state = rider.series->state(rider.timeMap.source(t));
        const auto at = pixel(geo::mapPoint(state.lat, state.lon));
        canvas->withShadow(6 * u_, {0, 0, 0, 0.7}, [&](draw::Canvas& target) {
            target.fill(draw::Path::circle(at, 9 * u_), Paint::white(1));
        });
        canvas->fill(draw::Path::circle(at, 6 * u_), rider.color);
    }
    return Paint::finish(*canvas);
}

} // namespace vexa
