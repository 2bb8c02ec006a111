#pragma once

#include "Core/ClosedRange.h"
#include "Render/LaneGeometry.h"
#include "Render/OverlaySlot.h"
#include "Widgets/OverlayRenderer.h"
#include "Widgets/WidgetKind.h"
#include "platform/image/Geometry.h"
#include "platform/media/AudioMix.h"
#include "platform/media/Composition.h"
#include "platform/media/Player.h"
#include "platform/media/VideoComposition.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa {

// One overlay widget and its rectangle in the output frame.
struct PlacedWidget {
    WidgetKind kind = WidgetKind::speedometer;
    image::Rect rect;

    bool operator==(const PlacedWidget&) const = default;
};

// Widget placements that hold over a stretch of composition time.
struct PlacedWidgets {
    std::optional<ClosedRange> timeRange; // none: the whole composition
    std::vector<PlacedWidget> items;

    // Every lane's widgets of the renderer, lane after lane; its global items are not included.
    PlacedWidgets(std::optional<ClosedRange> timeRange, const OverlayRenderer& renderer);
    PlacedWidgets(std::optional<ClosedRange> timeRange, std::vector<PlacedWidget> items)
        : timeRange(timeRange), items(std::move(items)) {}
};

// What a composition builder hands to the preview and the exporter: the
// tracks, how every frame is drawn, the volume curves, the geometry of its
// lanes and where its widgets lie. Built once; only the lanes' crop and colour
// boxes change later.
struct BuiltComposition {
    std::shared_ptr<const media::Composition> composition;
    std::shared_ptr<const media::VideoComposition> videoComposition;
    std::shared_ptr<const media::AudioMix> audioMix; // none: the sound plays unchanged
    double duration = 0;                             // seconds from composition time 0
    image::Size renderSize;                          // output pixels
    double frameRate = 0;                            // frames per second
    std::vector<LaneGeometry> lanes;
    std::vector<PlacedWidgets> widgets;
    std::optional<image::Rect> widgetArea; // where the widgets were laid out
    // The route maps' pictures, fetched while the composition is in use.
    std::vector<std::shared_ptr<MapFetch>> mapFetches = {};
    // The overlay every frame draws, where it can be swapped while the composition plays.
    std::shared_ptr<OverlaySlot> overlaySlot = {};
    // A composition restyled from another: the overlay its slot takes once it is shown.
    std::shared_ptr<const OverlaySource> restyledOverlay = {};

    // Takes in the map fetches of a renderer's lanes and its shared map.
    void addMapFetches(const OverlayRenderer& renderer);
    // Waits, at most `wait` in all, until every map picture has arrived or
    // failed; what is still on its way then is dropped, so every frame of an
    // export draws the same map. Returns early once `stop` is requested.
    void settleMaps(std::chrono::milliseconds wait = MapFetch::limit, std::stop_token stop = {}) const;
    // Calls `arrived` for each map picture that arrives, on the fetch's
    // thread (at once for one already there), so a preview can redraw.
    // `arrived` must only post work elsewhere.
    void whenMapArrives(const std::function<void()>& arrived) const;

    // Puts the restyled overlay in the slot, where there is one: from then on
    // every frame draws it (on the main thread, when this composition is shown).
    void takeOverlay() const;
    // Whether showing this composition after `shown` only redraws the frames: the same
    // tracks drawn by the same video composition (a restyled one, its overlay taken).
    bool drawsTheSameTracksAs(const BuiltComposition& shown) const;

    // The placements of the first entry holding `time` (ends included); none when no entry does.
    std::vector<PlacedWidget> widgetsAt(double time) const;
    // From zero over the duration, on a 90 kHz timescale.
    media::TimeRange timeRange() const;
    // A new player item on the shared composition, ending at the duration even
    // where a track runs longer.
    media::PlayerItem makePlayerItem() const;
};

} // namespace vexa
