#pragma once

#include "Align/TimeMap.h"
#include "Telemetry/TelemetrySeries.h"
#include "Widgets/MapFetch.h"
#include "Widgets/Paint.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/geo/WebMercator.h"
#include "platform/image/Geometry.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vexa {

// The route map: the whole routes drawn on a plain panel, or on the map
// picture once that arrives, when first shown and kept until released; then
// for every frame each rider's travelled line and dot. Immutable once made
// apart from the picture's arrival and the kept drawings, so frames may be
// drawn from several threads.
class MapWidget {
  public:
    struct Rider {
        std::shared_ptr<const TelemetrySeries> series;
        TimeMap timeMap = TimeMap::linear(0, 0); // composition time to ride time
        image::Color color;
        std::pair<double, double> routeRange; // ride times whose route is shown
    };
    struct Route {
        std::vector<image::Point> points; // widget pixels, y up
        double start = 0;                 // series index of the first point
        double step = 1;                  // series samples between points
    };

    // Null with no riders, an invalid first series or no fix in any route range.
    // Styles other than `route` start fetching the map picture from `provider`
    // (see fetch()) and return without waiting; without one, or when it fails,
    // the plain panel stays.
    static std::shared_ptr<const MapWidget> make(image::Size size, double u, std::vector<Rider> riders,
                                                 MapStyle style, image::Color accent,
                                                 std::shared_ptr<const SnapshotProvider> provider = nullptr);

    Picture render(double compositionTime) const;
    // The same map with the riders on new composition timelines, in rider
    // order; the routes drawn once are shared. Riders without a new map keep theirs.
    std::shared_ptr<const MapWidget> retimed(const std::vector<TimeMap>& timeMaps) const;

    image::Size size() const { return size_; }
    const geo::MapRect& mapRect() const { return mapRect_; }
    const std::vector<Route>& routes() const { return routes_; }
    // The routes on the map picture once it has arrived, else on the plain
    // panel; null when no bitmap can be had.
    Picture staticImage() const;
    // Lets go of the drawn routes, for this map and its retimed copies (a
    // montage clip that has stopped showing); the next frame draws them again.
    void releaseDrawings() const;
    // Route drawings held now, shared with retimed copies.
    size_t heldDrawingCount() const;
    // The map picture's fetch; none for the route style or without a provider.
    // Retimed copies share it.
    const std::shared_ptr<MapFetch>& fetch() const { return fetch_; }

  private:
    // The routes drawn on the plain panel and over the map picture, shared
    // by the widget and its retimed copies.
    struct Drawings {
        std::mutex lock;
        Picture plain;
        Picture backdrop;
    };

    MapWidget() = default;
    image::Point pixel(const geo::MapPoint& point) const;
    Picture drawStatic(const image::Image* picture) const;

    image::Size size_;
    double u_ = 1;
    std::vector<Rider> riders_;
    image::Color accent_;
    std::shared_ptr<MapFetch> fetch_;
    std::shared_ptr<Drawings> drawings_ = std::make_shared<Drawings>();
    geo::MapRect mapRect_;
    std::vector<Route> routes_;
    double corner_ = 22;
};

} // namespace vexa
