#pragma once

#include "Core/ClosedRange.h"
#include "Project/Photo.h"
#include "Project/PhotoMotion.h"
#include "Render/AdjustRef.h"
#include "Render/ClipTransition.h"
#include "Render/FrameFade.h"
#include "Render/FramingRef.h"
#include "Render/PhotoSchedule.h"
#include "Widgets/OverlaySource.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace vexa {

// What every frame of one instruction draws, back to front: lanes, dividers,
// timed overlays, logo, then the fade. Rectangles are render pixels with the
// origin at the top left. Filled once by a composition builder (only `logo`
// and `fade` may be set afterwards, before the composition is handed out);
// shared read-only by every frame of its instruction.
struct RenderPlan {
    // A transition by which a lane (or an overlay) enters, over composition seconds.
    struct LaneTransition {
        TransitionKind kind = TransitionKind::cut;
        ClosedRange range;

        // Progress at `time`: 0...1 over the range, 1 for a range of no width.
        double progress(double time) const;
    };

    // A photo shown instead of a track's frame.
    struct Still {
        std::shared_ptr<const Photo> photo;
        int maxPixel = 0;                  // longest side decoded
        std::optional<PhotoMotion> motion; // slow zoom
    };

    // One source picture placed in one rectangle.
    struct Lane {
        int32_t trackID = 0; // not read for a still
        image::Rect rect;
        int orientation = 1; // EXIF orientation that turns the camera frame upright; not for stills
        std::shared_ptr<FramingRef> framing;
        std::shared_ptr<AdjustRef> adjust;
        std::optional<LaneTransition> transition;
        std::optional<Still> still;
    };

    struct OverlayTransition {
        LaneTransition transition;
        bool incoming = false;
    };

    // An overlay drawn for from ≤ t < until (infinite ends: all the time).
    struct TimedOverlay {
        std::shared_ptr<const OverlaySource> renderer;
        double from = -std::numeric_limits<double>::infinity();
        double until = std::numeric_limits<double>::infinity();
        std::optional<OverlayTransition> transition;

        // Shown all the time, without transition.
        static TimedOverlay always(std::shared_ptr<const OverlaySource> renderer) {
            return {std::move(renderer), -std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity(), std::nullopt};
        }
    };

    struct Logo {
        std::shared_ptr<const image::Image> image;
        image::Rect rect;
    };

    image::Size renderSize;
    std::vector<Lane> lanes;
    std::vector<TimedOverlay> overlays;
    std::vector<image::Rect> dividers;
    std::optional<Logo> logo;
    std::optional<FrameFade> fade;
    // The montage's photos, decoded ahead of the frames drawn; none without photos.
    std::shared_ptr<const PhotoSchedule> photos;
};

} // namespace vexa
