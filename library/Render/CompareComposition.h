#pragma once

#include "Align/RideAlignment.h"
#include "Align/TimeMap.h"
#include "Core/Job.h"
#include "Project/Ride.h"
#include "Render/BuiltComposition.h"
#include "Render/CompareMode.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/SnapshotProvider.h"
#include "platform/image/Geometry.h"
#include "platform/media/Composition.h"

#include <array>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace vexa::CompositionFactory {

// A comparison is never shorter than this, so an export always has frames.
constexpr double shortestComparison = 0.1;

struct CompareLanes {
    std::array<image::Rect, 2> lanes; // ride A's first
    image::Rect divider;
};

// The two lanes and the divider between them, in output pixels from the top-left.
CompareLanes compareLanes(image::Size renderSize, CompareLayout layout);

struct CompareTiming {
    TimeMap a;
    TimeMap b;
    double duration = 0;
};

// Where each ride plays on the comparison's timeline. Race mode plays both in
// real time from their aligned starts; position-locked mode warps B to stay at
// A's place. Never shorter than `shortestComparison`: shorter maps are extended.
CompareTiming compareTiming(const RideAlignment& alignment, CompareMode mode,
                            std::optional<double> maxDuration);

// Places `length` seconds of the ride from source time `start` at `at` seconds,
// across chapters. A negative start leaves a gap before source 0, so
// composition time at + c always shows source start + c. `audio`, when given,
// takes the chapters' sound; a failed sound insertion is skipped.
void insertSpan(const Ride& ride, double start, double length, media::CompositionTrack& video,
                media::CompositionTrack* audio, double at);

// Places the ride piece by piece as the map says, each source piece at least
// one frame long and retimed to its composition piece. A map of fewer than two
// points inserts nothing.
void insertWarped(const Ride& ride, const TimeMap& map, media::CompositionTrack& video, double frameDuration);

// What a comparison is built from; ride A is the reference.
struct CompareRequest {
    std::shared_ptr<const Ride> a = {};
    std::shared_ptr<const Ride> b = {};
    RideAlignment alignment = {}; // of B to A
    CompareMode mode = CompareMode::race;
    CompareLayout layout = CompareLayout::sideBySide;
    OverlayConfig overlay = {};
    image::Size renderSize = {};
    std::optional<double> maxFPS = {};
    image::Insets safeInsets = {};
    CompareAudio audio = CompareAudio::a;
    std::pair<std::string, std::string> names = {};
    std::optional<double> maxDuration = {};
    std::pair<Framing, Framing> framings{Framing::centered(), Framing::centered()};
    std::pair<ImageAdjustments, ImageAdjustments> adjustments = {};
    std::shared_ptr<const SnapshotProvider> maps = {};
    // The comparison on screen, built from this request but for the names and the
    // overlay's widgets (the logo the same): its tracks and video composition are
    // kept, and only the overlay is drawn anew, for its slot to take when shown.
    std::shared_ptr<const BuiltComposition> restyle = {};
};

// Both rides in their lanes with one overlay, timed by the mode. Position-locked
// mode plays ride A's sound for either sound choice, since B is warped. A job
// (Core/Job.h) that never waits on the network, like single(). Throws
// VexaError::exportFailed without both rides; the media layer's insertion
// errors pass through.
BuiltComposition compare(const CompareRequest& request, std::stop_token stop = {},
                         const Progress& progress = {});

} // namespace vexa::CompositionFactory
