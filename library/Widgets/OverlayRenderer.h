#pragma once

#include "Align/RideAlignment.h"
#include "Align/TimeMap.h"
#include "Lanes/RideExtras.h"
#include "Telemetry/TelemetrySeries.h"
#include "Widgets/ElevationProfile.h"
#include "Widgets/FaceCache.h"
#include "Widgets/MapWidget.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/OverlaySource.h"
#include "Widgets/TraceData.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexa {

using PlacedItems = std::vector<std::pair<WidgetKind, image::Rect>>;

// The widgets of one ride drawn in an overlay, and everything prepared for them.
struct LaneOverlay {
    std::shared_ptr<const TelemetrySeries> series;
    TimeMap timeMap = TimeMap::linear(0, 0); // composition time to the ride's source time
    double clipStart = 0;                    // distance, moving and elapsed time count from here
    image::Color color;                      // the lane's accent
    double gaugeMax = 20;                    // speedometer full scale in display units
    PlacedItems items;                       // drawing order, output pixels
    Picture label;
    std::shared_ptr<const MapWidget> map;
    // Shared by every clip of the ride: an activity's columns run to megabytes.
    std::shared_ptr<const RideExtras> extras = std::make_shared<const RideExtras>();
    std::optional<ElevationProfile> profile;
    std::optional<TraceData> trace;
};

// Draws the live overlay of one composition for one frame: every widget of
// every lane read from the ride data at that moment, plus the shared map and
// the gap of a comparison. Immutable once built; the parts of widgets that do
// not change between frames are drawn once and kept.
class OverlayRenderer : public OverlaySource {
  public:
    // What a stat tile or the gap panel shows.
    struct PanelText {
        std::string label;
        std::string value;
        std::optional<std::string> unit;
        image::Color color; // the tile's accent, the gap panel's title colour
        bool dim = false;
    };

    OverlayRenderer(OverlayConfig config, std::vector<LaneOverlay> lanes, PlacedItems globalItems = {},
                    std::shared_ptr<const MapWidget> sharedMap = nullptr,
                    std::optional<RideAlignment> alignment = std::nullopt,
                    std::pair<std::string, std::string> names = {"A", "B"});

    std::vector<WidgetImage> render(double compositionTime) const override;
    // Drops the widget faces, spare bitmaps and drawn routes of the maps.
    void releaseCaches() const override;
    // Faces, spare bitmaps and map drawings held now.
    size_t cachedPictureCount() const;

    // Whole number with the user's locale's grouping ("12,500" in English).
    static std::string grouped(double value);
    // The tachometer's full scale for a bike's top RPM: whole thousands, at
    // least 1,000, held to the painter's largest scale.
    static double tachometerScale(double maxRPM);

    const std::vector<LaneOverlay>& lanes() const { return lanes_; }
    const PlacedItems& globalItems() const { return globalItems_; }
    const std::shared_ptr<const MapWidget>& sharedMap() const { return sharedMap_; }

    // The texts of a stat-tile kind of a lane at a composition time; absent for other kinds.
    std::optional<PanelText> tileText(const LaneOverlay& lane, WidgetKind kind, double compositionTime) const;
    PanelText gapText(double compositionTime) const;

  private:
    Picture laneWidget(const LaneOverlay& lane, WidgetKind kind, const image::Rect& rect, double t,
                       double src) const;
    Picture gapPanel(const image::Rect& rect, double t) const;

    OverlayConfig config_;
    std::vector<LaneOverlay> lanes_;
    PlacedItems globalItems_;
    std::shared_ptr<const MapWidget> sharedMap_;
    std::optional<RideAlignment> alignment_;
    std::pair<std::string, std::string> names_;
    FaceCache faces_;
};

} // namespace vexa
