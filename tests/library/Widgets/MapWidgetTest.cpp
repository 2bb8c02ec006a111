/*
 * Checks the map widget from its route geometry to its finished pixels. The helpers build a
 * straight ride east and a snapshot provider that returns a plain green picture after a chosen
 * delay, counting its calls and noting when it is told to stop. Making a widget works out the map
 * area and the route points and, for styles with a map, starts a fetch that runs beside the test.
 * The tests call settle before they look at map pixels, because until then the picture may or may
 * not be there.
 */
#include "Widgets/MapWidget.h"

#include "platform/geo/Geo.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace vexa {
namespace {

using namespace std::chrono_literals;

// A ride east at `speed` m/s for `duration` seconds.
std::shared_ptr<const TelemetrySeries> eastSeries(double duration, double speed) {
    // One GPS point per second, with both ends included: 100 seconds give 101 points. A degree of
    // longitude shrinks with the cosine of the latitude, so the divisor turns metres travelled at
    // 46° into degrees.
    Telemetry telemetry;
    for (double t = 0; t <= duration + 1e-9; t += 1)
        telemetry.gps.push_back(
            {t, 46, 7 + speed * t / (geo::metresPerDegree * std::cos(geo::radians(46))), 400, speed, {}, {}});
    return std::make_shared<const TelemetrySeries>(telemetry, duration);
}

// Media time equals telemetry time here, and the range picks the part of the ride the route shows.
// The colour is strong in red and weak in blue, which the pixel checks below rely on.
MapWidget::Rider rider(std::shared_ptr<const TelemetrySeries> series, std::pair<double, double> range) {
    return {series, TimeMap::linear(0, series->duration()), {1, 0.478, 0.102, 1}, range};
}

// Stands in for the map service. The snapshot method is const and is called from the fetch's own
// thread while the test reads the counters, so these are both mutable and atomic.
class CountingProvider : public SnapshotProvider {
  public:
    explicit CountingProvider(std::chrono::milliseconds delay = 0ms) : delay_(delay) {}
    std::optional<image::Image> snapshot(const geo::MapRect&, int width, int height, MapStyle,
                                         std::stop_token stop) const override {
        ++calls;
        const auto until = std::chrono::steady_clock::now() + delay_;
        // Waits in steps of 1 ms rather than in one sleep, so that a stop request is noticed at
        // once and a widget being dropped is not held up for the whole delay.
        while (std::chrono::steady_clock::now() < until) {
            if (stop.stop_requested()) {
                stopped = true;
                return std::nullopt;
            }
            std::this_thread::sleep_for(1ms);
        }
        image::Image picture(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.row(y)[4 * x + 1] = picture.row(y)[4 * x + 3] = 255; // green
        return picture;
    }
    mutable std::atomic<int> calls = 0;
    mutable std::atomic<bool> stopped = false;

  private:
    std::chrono::milliseconds delay_;
};

TEST(MapWidget, BoxRouteAndThinning) {
    EXPECT_FALSE(MapWidget::make({320, 320}, 1, {}, MapStyle::route, {}));
    // Telemetry without GPS points gives a series that cannot be drawn; a map with no other rider
    // is not made at all.
    const auto invalid = std::make_shared<const TelemetrySeries>(Telemetry{}, 60);
    EXPECT_FALSE(MapWidget::make({320, 320}, 1, {rider(invalid, {0, 60})}, MapStyle::route, {}));

    const auto still = eastSeries(100, 0);
    const auto standing = MapWidget::make({320, 160}, 1, {rider(still, {0, 100})}, MapStyle::route, {});
    ASSERT_TRUE(standing);
    // A rider who stands still has a route of no extent, so the area falls back to 150 m across,
    // then grows by the factor 1.28 for the border.
    const double smallest = geo::mapPointsPerMetre(46) * 150;
    EXPECT_NEAR(standing->mapRect().height, smallest * 1.28, 1e-6);
    EXPECT_NEAR(standing->mapRect().width, smallest * 2 * 1.28, 1e-6) << "widened to the widget's aspect";

    const auto long_ = eastSeries(500, 10);
    // 449.9 seconds at ten samples a second, both ends included, are 4500 samples; taking every
    // third leaves 1500 points. The rider without a track keeps an empty entry, so routes still
    // match riders by index.
    const auto map = MapWidget::make({320, 320}, 1, {rider(long_, {0, 449.9}), rider(invalid, {0, 60})},
                                     MapStyle::route, {});
    ASSERT_TRUE(map);
    ASSERT_EQ(map->routes().size(), 2u);
    EXPECT_EQ(map->routes()[0].step, 3) << "4500 samples keep every third";
    EXPECT_EQ(map->routes()[0].points.size(), 1500u);
    EXPECT_TRUE(map->routes()[1].points.empty());
    const auto& points = map->routes()[0].points;
    EXPECT_LT(points.front().x, points.back().x) << "east runs right";
    EXPECT_NEAR(points.front().y, 160, 1) << "centred";
}

TEST(MapWidget, TravelledLineAndDot) {
    const auto series = eastSeries(200, 10);
    // Only seconds 100 to 200 belong to the route, so its middle point is passed at about 150: not
    // yet at 50, but well before 190.
    MapWidget::Rider late = rider(series, {100, 200});
    const auto map = MapWidget::make({320, 320}, 1, {late}, MapStyle::route, {});
    ASSERT_TRUE(map);
    const auto& route = map->routes()[0].points;
    auto isAccent = [](const Picture& picture, image::Point p) {
        // Route points count y upwards from the bottom while picture rows run from the top, hence
        // the flip. Pixels are blue, green, red, alpha, so index 2 is red and index 0 is blue.
        const uint8_t* px =
            picture->row(picture->height() - 1 - static_cast<int>(p.y)) + 4 * static_cast<int>(p.x);
        return px[2] > 180 && px[0] < 100;
    };
    const auto before = map->render(50);
    ASSERT_TRUE(before);
    EXPECT_FALSE(isAccent(before, route[route.size() / 2])) << "nothing travelled yet";
    const auto after = map->render(190);
    EXPECT_TRUE(isAccent(after, route[route.size() / 2]));
    EXPECT_EQ(after->width(), 320);
}

// The route is drawn when first shown, shared with retimed copies, and drawn
// again the same once let go.
TEST(MapWidget, RouteDrawingsAreMadeWhenShownAndLetGo) {
    const auto series = eastSeries(100, 10);
    const auto provider = std::make_shared<CountingProvider>();
    for (MapStyle style : {MapStyle::route, MapStyle::standard}) {
        const auto map = MapWidget::make({200, 200}, 1, {rider(series, {0, 100})}, style, {}, provider);
        ASSERT_TRUE(map);
        // The route style has no fetch. For the other style the picture must be in before the
        // first render, or the two renders could differ by the map beneath.
        if (map->fetch()) map->fetch()->settle(5s);
        const auto retimed = map->retimed({TimeMap::linear(10, 100)});
        // Neither making the map nor copying it draws anything.
        EXPECT_EQ(map->heldDrawingCount(), 0u);
        const auto first = map->render(40);
        EXPECT_EQ(map->heldDrawingCount(), 1u);
        EXPECT_EQ(retimed->heldDrawingCount(), 1u) << "one drawing for the map and its copies";
        // Letting go through the copy empties the original too, since they share one drawing.
        retimed->releaseDrawings();
        EXPECT_EQ(map->heldDrawingCount(), 0u);
        const auto again = map->render(40);
        ASSERT_TRUE(first && again);
        ASSERT_EQ(first->height(), again->height());
        for (int y = 0; y < first->height(); ++y)
            ASSERT_TRUE(std::equal(first->row(y), first->row(y) + 4 * first->width(), again->row(y))) << y;
    }
}

TEST(MapWidget, MapPicturesArriveLaterAndSettleOnce) {
    const auto series = eastSeries(100, 10);
    const auto quick = std::make_shared<CountingProvider>();
    auto routeOnly = MapWidget::make({200, 200}, 1, {rider(series, {0, 100})}, MapStyle::route, {}, quick);
    EXPECT_FALSE(routeOnly->fetch());
    EXPECT_EQ(quick->calls, 0) << "the route style asks for no picture";

    auto withMap = MapWidget::make({200, 200}, 1, {rider(series, {0, 100})}, MapStyle::standard, {}, quick);
    ASSERT_TRUE(withMap->fetch());
    std::atomic<int> arrivals = 0;
    // The quick provider may finish before or after the callback is registered; exactly one call
    // is expected in both cases.
    withMap->fetch()->whenArrived([&] { ++arrivals; });
    withMap->fetch()->settle(5s);
    EXPECT_EQ(quick->calls, 1);
    EXPECT_EQ(arrivals, 1);
    const auto retimed = withMap->retimed({TimeMap::linear(10, 100)});
    for (const auto& map : {withMap, retimed}) {
        // Pixel (40, 40) lies well away from the route, which runs across the middle near row 100,
        // so it shows only what is underneath.
        const uint8_t* corner = map->staticImage()->row(40) + 4 * 40;
        EXPECT_GT(corner[1], 100) << "the map picture is drawn under the route";
        EXPECT_LT(corner[2], 60);
    }

    // A slow picture: the widget is there at once on the plain panel; settling gives up and stops it.
    const auto slow = std::make_shared<CountingProvider>(60s);
    auto plain = MapWidget::make({200, 200}, 1, {rider(series, {0, 100})}, MapStyle::satellite, {}, slow);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->fetch()->isSettled()) << "no build waits on the network";
    // Settling for 50 ms runs out long before the 60 second delay; the fetch then counts as
    // settled without a picture.
    plain->fetch()->settle(50ms);
    EXPECT_TRUE(plain->fetch()->isSettled());
    const uint8_t* panel = plain->staticImage()->row(40) + 4 * 40;
    EXPECT_LT(panel[1], 60) << "the plain panel after the limit";
    // The provider sees the stop on its own thread, so the flag is polled, for about 20 seconds at
    // the least.
    for (int i = 0; i < 4000 && !slow->stopped; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(slow->stopped) << "the late snapshot is told to stop";

    // Dropping the widget stops and joins its fetch.
    const auto endless = std::make_shared<CountingProvider>(60s);
    auto dropped = MapWidget::make({200, 200}, 1, {rider(series, {0, 100})}, MapStyle::hybrid, {}, endless);
    // The snapshot must be under way before the widget is dropped; otherwise it might never run
    // and the flag would stay unset.
    while (endless->calls == 0)
        std::this_thread::sleep_for(1ms);
    // The flag is read straight afterwards with no polling, so the reset may return only once the
    // snapshot has ended.
    dropped.reset();
    EXPECT_TRUE(endless->stopped) << "the fetch was stopped, not waited out";
}

} // namespace
} // namespace vexa
