#pragma once

#include "Align/TimeMap.h"
#include "Telemetry/TelemetrySeries.h"
#include "Widgets/Paint.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/geo/WebMercator.h"
#include "platform/image/Geometry.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace vexa {

// The route map: the whole routes drawn once on the map picture (or a plain
// panel), then for every frame each rider's travelled line and dot. Immutable
// once made, so frames may be drawn from several threads.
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

    // How long a map picture may take before the plain panel is drawn instead.
    static constexpr std::chrono::seconds snapshotTimeout{20};

    // Null with no riders, an invalid first series or no fix in any route range.
    // Styles other than `route` ask `provider` for the map picture, waiting at
    // most `timeout`; without one, or when it fails, the plain panel is drawn.
    static std::shared_ptr<const MapWidget> make(image::Size size, double u, std::vector<Rider> riders,
                                                 MapStyle style, image::Color accent,
                                                 std::shared_ptr<const SnapshotProvider> provider = nullptr,
                                                 std::chrono::milliseconds timeout = snapshotTimeout);

    // The provider's picture, or none once `timeout` passes first; whichever
    // comes first wins, once. A late picture is dropped and the provider told to stop.
    static std::optional<image::Image> snapshot(std::shared_ptr<const SnapshotProvider> provider,
                                                const geo::MapRect& mapRect, image::Size size, MapStyle style,
                                                std::chrono::milliseconds timeout);

    Picture render(double compositionTime) const;
    // The same map with the riders on new composition timelines, in rider
    // order; the routes drawn once are shared. Riders without a new map keep theirs.
    std::shared_ptr<const MapWidget> retimed(const std::vector<TimeMap>& timeMaps) const;

    image::Size size() const { return size_; }
    const geo::MapRect& mapRect() const { return mapRect_; }
    const std::vector<Route>& routes() const { return routes_; }
    const Picture& staticImage() const { return staticImage_; }

  private:
    MapWidget() = default;
    image::Point pixel(const geo::MapPoint& point) const;

    image::Size size_;
    double u_ = 1;
    std::vector<Rider> riders_;
    image::Color accent_;
    Picture staticImage_;
    geo::MapRect mapRect_;
    std::vector<Route> routes_;
    double corner_ = 22;
};

} // namespace vexa
