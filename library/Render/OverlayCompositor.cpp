#include "Render/OverlayCompositor.h"

#include "Project/PhotoCache.h"
#include "Render/ColorRendering.h"
#include "Render/OverlayInstruction.h"
#include "Render/TransitionRendering.h"
#include "platform/image/Compositing.h"
#include "platform/image/FramePool.h"
#include "platform/image/Orientation.h"
#include "platform/image/PlaneScaling.h"
#include "platform/image/Scaling.h"
#include "platform/image/Transitions.h"
#include "platform/image/YuvCompositing.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace vexa {
namespace {

using image::PixelRect;
using image::Rect;

// Whole pixels of a rectangle, each edge rounded to the nearest (halves up).
PixelRect pixelRect(const Rect& r) {
    const auto edge = [](double v) { return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5)); };
    const int x0 = edge(r.minX()), y0 = edge(r.minY());
    return {x0, y0, edge(r.maxX()) - x0, edge(r.maxY()) - y0};
}

bool isFinite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Top-left corner of a picture laid unscaled with its lower-left corner at
// the lower-left corner of `rect`.
std::pair<int, int> placedCorner(const Rect& rect, const image::Image& picture) {
    const PixelRect whole = pixelRect(rect);
    return {whole.x, whole.y + whole.height - picture.height()};
}

// Where a lane's picture goes: the whole pixels it covers on the canvas, the
// source pixels behind them and the filter that takes one to the other.
struct LanePlacement {
    PixelRect pixels;
    Rect behind;
    image::ScaleFilter filter;
    bool operator==(const LanePlacement&) const = default;
};

// The filter of a picture shown `s` times its size: Lanczos for reductions
// that are kept; a preview frame, shown once, is mixed bilinearly down to
// half size and averaged over boxes beyond.
image::ScaleFilter scaleFilter(double s, bool preview) {
    if (s >= 0.75 || (preview && s >= 0.5)) return image::ScaleFilter::bilinear;
    return preview ? image::ScaleFilter::box : image::ScaleFilter::lanczos;
}

// None for a lane with no area on the canvas, or a picture it cannot show.
std::optional<LanePlacement> placement(const RenderPlan::Lane& lane, int pictureWidth, int pictureHeight,
                                       double t, const PixelRect& canvas, bool preview) {
    const Rect& L = lane.rect;
    if (L.isEmpty() || !isFinite(L)) return std::nullopt;
    const PixelRect P = pixelRect(L).intersection(canvas);
    if (P.isEmpty() || pictureWidth <= 0 || pictureHeight <= 0) return std::nullopt;
    const image::Size extent{static_cast<double>(pictureWidth), static_cast<double>(pictureHeight)};
    const Framing framing = lane.framing ? lane.framing->value() : Framing::centered();
    Rect crop = framing.visibleRect(extent, L.size());
    if (lane.still && lane.still->motion) {
        const double z = lane.still->motion->zoom(t);
        if (z > 0 && std::isfinite(z)) {
            const double dx = crop.width * (1 - 1 / z) / 2, dy = crop.height * (1 - 1 / z) / 2;
            crop = {crop.x + dx, crop.y + dy, crop.width - 2 * dx, crop.height - 2 * dy};
        }
    }
    const double s = L.width / crop.width;
    if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
    // The source pixels behind the lane's whole pixels.
    const Rect behind{crop.x + (P.x - L.x) / s, crop.y + (P.y - L.y) / s, P.width / s, P.height / s};
    return LanePlacement{P, behind, scaleFilter(s, preview)};
}

// How a lane's picture is scaled: turned in the same resampling when `turn` is given.
struct LaneScaling {
    LanePlacement placed;
    std::optional<image::ColorChain::Straighten> turn;

    bool operator==(const LaneScaling&) const = default;

    void scale(const image::Image& picture, image::MutableImageView target) const {
        if (turn)
            image::scaleTurned(image::view(picture), placed.behind, target, turn->degrees, turn->scale);
        else
            image::scale(image::view(picture), placed.behind, target, placed.filter);
    }

    // The same from a picture's planes (bilinear only): scaled plane by plane into
    // `scratch`, of the target's size, and converted from there, so no more pixels
    // are converted than are shown.
    void scale(const image::Yuv420Image& planes, image::MutableImageView target,
               image::Yuv420Image& scratch) const {
        const image::Yuv420Planes& from = planes.planes();
        const image::Yuv420Planes& to = scratch.planes();
        const Rect& b = placed.behind;
        // A chroma sample covers 2 × 2 pixels, so an odd side's last one reaches a pixel past it.
        const double across = 2.0 * scratch.chromaWidth() / target.width;
        const double down = 2.0 * scratch.chromaHeight() / target.height;
        const Rect chroma{b.x / 2, b.y / 2, b.width / 2 * across, b.height / 2 * down};
        const auto one = [&](const uint8_t* in, std::ptrdiff_t inStride, int inWidth, int inHeight,
                             uint8_t* out, std::ptrdiff_t outStride, int outWidth, int outHeight,
                             const Rect& rect) {
            const image::PlaneView source{in, inStride, inWidth, inHeight};
            const image::MutablePlaneView into{out, outStride, outWidth, outHeight};
            if (turn)
                image::scalePlaneTurned(source, rect, into, turn->degrees, turn->scale);
            else
                image::scalePlane(source, rect, into);
        };
        one(from.y, from.yStride, planes.width(), planes.height(), to.y, to.yStride, scratch.width(),
            scratch.height(), b);
        one(from.u, from.uStride, planes.chromaWidth(), planes.chromaHeight(), to.u, to.uStride,
            scratch.chromaWidth(), scratch.chromaHeight(), chroma);
        one(from.v, from.vStride, planes.chromaWidth(), planes.chromaHeight(), to.v, to.vStride,
            scratch.chromaWidth(), scratch.chromaHeight(), chroma);
        image::convertFromYuv420(scratch, target);
    }
};

// A lane's source this frame: a decoded frame, or a decoder's planes.
struct LaneSource {
    std::shared_ptr<const image::Image> frame;
    std::shared_ptr<const image::Yuv420Image> planes;

    std::shared_ptr<const void> key() const {
        if (frame) return frame;
        return planes;
    }
};

// The last scaled picture of one lane, kept once the same source and
// scaling came twice in a row (a paused preview redrawn as a slider moves),
// so later redraws only rerun the colour, reading it where it is kept.
class ScaledLane {
  public:
    // The source of `key` scaled by `scale(into)`: the kept copy when it still
    // holds, else scaled into `target`, or into the lane's own image when
    // `apart` or when it came twice in a row.
    template <typename Scale>
    image::ImageView picture(const std::shared_ptr<const void>& key, const LaneScaling& scaling,
                             image::MutableImageView target, bool apart, Scale&& scale) {
        const bool same = key && key == key_ && scaling == scaling_;
        if (same && kept_) return image::view(picture_);
        key_ = key;
        scaling_ = scaling;
        kept_ = apart || same;
        if (!kept_) {
            scale(target);
            return target;
        }
        const PixelRect& P = scaling.placed.pixels;
        if (picture_.width() != P.width || picture_.height() != P.height)
            picture_ = image::Image(P.width, P.height);
        scale(image::mutableView(picture_));
        return image::view(picture_);
    }

  private:
    // Held, so that no decoder reuses the picture for another frame while it is the key.
    std::shared_ptr<const void> key_;
    LaneScaling scaling_{};
    bool kept_ = false;
    image::Image picture_;
};

// A photo under a slow zoom, reduced once (Lanczos) to the size its largest zoom
// shows it at, so that each frame scales that copy a little, bilinearly, instead of
// reducing the whole photo again. Kept in the photos' cache, made once for every
// compositor drawing it.
std::shared_ptr<const image::Image> reducedStill(const RenderPlan::Lane& lane, const PixelRect& canvas) {
    const RenderPlan::Still& still = *lane.still;
    auto photo = still.photo->image(still.maxPixel);
    if (!photo || !still.motion) return photo;
    const PhotoMotion& motion = *still.motion;
    const double first = motion.zoom(motion.span.lower), last = motion.zoom(motion.span.upper);
    const double closest = first >= last ? motion.span.lower : motion.span.upper;
    const double least = std::min(first, last), most = std::max(first, last);
    if (!(least > 0) || !std::isfinite(most)) return photo;
    const auto placed = placement(lane, photo->width(), photo->height(), closest, canvas, false);
    if (!placed) return photo;
    const double factor = placed->pixels.width / placed->behind.width;
    // Left as it is when no frame of the zoom reduces it by Lanczos anyway.
    if (!(factor * least / most < 0.75) || !(factor < 1)) return photo;
    const int width = std::max(1, static_cast<int>(std::ceil(photo->width() * factor)));
    const int height = std::max(1, static_cast<int>(std::ceil(photo->height() * factor)));
    const std::string key =
        still.photo->pictureKey(still.maxPixel) + "-" + std::to_string(width) + "x" + std::to_string(height);
    return PhotoCache::shared().findOrMake(key, [&] {
        return std::make_shared<const image::Image>(
            image::scaled(image::view(*photo), width, height, image::ScaleFilter::lanczos));
    });
}

} // namespace

// What one frame is drawn with; reused from frame to frame.
class OverlayCompositor::Drawing {
  public:
    std::shared_ptr<const image::Image> draw(const media::CompositionRequest& request) {
        const auto* instruction = dynamic_cast<const OverlayInstruction*>(request.instruction.get());
        if (!instruction) throw std::runtime_error("unexpected instruction");
        const RenderPlan& plan = *instruction->plan();
        const double t = request.compositionTime.seconds();
        if (plan.photos) plan.photos->reach(t);
        auto canvas = frames_.take(request.renderSize.width, request.renderSize.height);
        const image::MutableImageView frame = image::mutableView(*canvas);

        // Black goes down first, unless the first lane covers all of it.
        if (plan.lanes.empty() || !coversCanvas(plan.lanes.front(), request, t, frame))
            image::fill(frame, image::Color::black());
        if (scaled_.size() != plan.lanes.size()) scaled_.resize(plan.lanes.size());
        for (size_t i = 0; i < plan.lanes.size(); ++i) {
            const auto& lane = plan.lanes[i];
            LaneSource source;
            if (!lane.still)
                source = {request.sourceFrame(lane.trackID), request.sourcePlanesOf(lane.trackID)};
            drawLane(lane, std::move(source), t, frame, scaled_[i], request.preview);
        }
        for (const Rect& divider : plan.dividers)
            if (isFinite(divider))
                image::fadeTowards(frame.cropped(pixelRect(divider)), image::Color::black(), 0.85);
        for (const auto& overlay : plan.overlays)
            drawOverlay(overlay, t, [&](const image::Image& widget, int x, int y, double opacity) {
                image::sourceOver(frame, image::view(widget), x, y, opacity);
            });
        releaseOverlaysPast(plan, t);
        if (plan.logo && plan.logo->image) {
            const auto [x, y] = placedCorner(plan.logo->rect, *plan.logo->image);
            image::sourceOver(frame, image::view(*plan.logo->image), x, y);
        }
        if (plan.fade) {
            const double level = plan.fade->level(t);
            if (level < 0.999) image::fadeTowards(frame, image::Color::black(), 1 - level);
        }
        return canvas;
    }

    // The frame on the source's planes where the request brought them and
    // the frame allows it, else drawn in BGRA.
    media::EncoderPicture drawForEncoder(media::CompositionRequest request) {
        if (auto planes = drawOnPlanes(request)) return {nullptr, std::move(planes)};
        request.convertPlanesToFrames();
        return {draw(request), nullptr};
    }

  private:
    // Lanes that together fill the frame, each on whole chroma samples, scaled
    // bilinearly and at most straightened, then the dividers, widgets and
    // logo laid on the planes; none when the frame needs more (it is then
    // drawn in BGRA).
    std::shared_ptr<const image::Yuv420Image> drawOnPlanes(const media::CompositionRequest& request) {
        const auto* instruction = dynamic_cast<const OverlayInstruction*>(request.instruction.get());
        if (!instruction || request.sourcePlanes.empty() ||
            !instruction->mayKeepPlanes(request.compositionTime))
            return nullptr;
        const RenderPlan& plan = *instruction->plan();
        const double t = request.compositionTime.seconds();
        const PixelRect whole{0, 0, request.renderSize.width, request.renderSize.height};
        if (whole.width % 2 || whole.height % 2) return nullptr;
        std::vector<PlanesLane> lanes;
        int64_t covered = 0;
        for (const RenderPlan::Lane& lane : plan.lanes) {
            auto laid = planesLane(lane, request, t, whole);
            if (!laid) return nullptr;
            const PixelRect& P = laid->pixels;
            for (const PlanesLane& other : lanes)
                if (!other.pixels.intersection(P).isEmpty()) return nullptr;
            covered += static_cast<int64_t>(P.width) * P.height;
            lanes.push_back(std::move(*laid));
        }
        if (covered != static_cast<int64_t>(whole.width) * whole.height) return nullptr;

        auto canvas = planes_.take(whole.width, whole.height);
        for (const PlanesLane& lane : lanes)
            drawLaneOnPlanes(lane, *canvas);
        for (const Rect& divider : plan.dividers)
            if (isFinite(divider)) image::fadeTowardsBlack(*canvas, pixelRect(divider), 0.85);
        for (const auto& overlay : plan.overlays)
            drawOverlay(overlay, t, [&](const image::Image& widget, int x, int y, double opacity) {
                image::sourceOver(*canvas, image::view(widget), x, y, opacity);
            });
        releaseOverlaysPast(plan, t);
        if (plan.logo && plan.logo->image) {
            const auto [x, y] = placedCorner(plan.logo->rect, *plan.logo->image);
            image::sourceOver(*canvas, image::view(*plan.logo->image), x, y);
        }
        return canvas;
    }

    // A lane as the planes path draws it: its source's planes (none for a
    // lane whose track has no frame now, left black) into `pixels`.
    struct PlanesLane {
        PixelRect pixels;
        std::shared_ptr<const image::Yuv420Image> source;
        Rect behind;
        std::optional<image::ColorChain::Straighten> turn;
    };

    // None when the lane cannot be drawn on planes: a frame that came in
    // BGRA, a reduction bilinear mixing would not do, colour work, or edges
    // that split chroma samples.
    static std::optional<PlanesLane> planesLane(const RenderPlan::Lane& lane,
                                                const media::CompositionRequest& request, double t,
                                                const PixelRect& whole) {
        const auto even = [](const PixelRect& r) { return (r.x | r.y | r.width | r.height) % 2 == 0; };
        const auto source = request.sourcePlanesOf(lane.trackID);
        if (!source) {
            if (request.sourceFrame(lane.trackID) || !isFinite(lane.rect)) return std::nullopt;
            const PixelRect P = pixelRect(lane.rect).intersection(whole);
            if (P.isEmpty() || !even(P)) return std::nullopt;
            return PlanesLane{P, nullptr, {}, std::nullopt};
        }
        const auto placed = placement(lane, source->width(), source->height(), t, whole, request.preview);
        if (!placed || placed->filter != image::ScaleFilter::bilinear || !even(placed->pixels))
            return std::nullopt;
        const PixelRect& P = placed->pixels;
        const auto chain = colorChain(lane.adjust ? lane.adjust->value() : ImageAdjustments{},
                                      {static_cast<double>(P.width), static_cast<double>(P.height)});
        if (chain.changesColor()) return std::nullopt; // the adjustment changed since the frame was fetched
        return PlanesLane{P, source, placed->behind, chain.straighten};
    }

    static void drawLaneOnPlanes(const PlanesLane& lane, image::Yuv420Image& canvas) {
        const image::Yuv420Planes& to = canvas.planes();
        const PixelRect& P = lane.pixels;
        // Chroma samples stand for 2 × 2 pixels, so their plane is the picture at half size.
        uint8_t* y = to.y + P.y * to.yStride + P.x;
        uint8_t* u = to.u + P.y / 2 * to.uStride + P.x / 2;
        uint8_t* v = to.v + P.y / 2 * to.vStride + P.x / 2;
        if (!lane.source) {
            for (int row = 0; row < P.height; ++row)
                std::memset(y + row * to.yStride, 16, static_cast<size_t>(P.width));
            for (int row = 0; row < P.height / 2; ++row) {
                std::memset(u + row * to.uStride, 128, static_cast<size_t>(P.width / 2));
                std::memset(v + row * to.vStride, 128, static_cast<size_t>(P.width / 2));
            }
            return;
        }
        const image::Yuv420Image& source = *lane.source;
        const image::Yuv420Planes& from = source.planes();
        const auto scalePlane = [&](const uint8_t* in, std::ptrdiff_t inStride, int inWidth, int inHeight,
                                    uint8_t* out, std::ptrdiff_t outStride, double k) {
            const image::PlaneView plane{in, inStride, inWidth, inHeight};
            const image::MutablePlaneView target{out, outStride, static_cast<int>(P.width * k),
                                                 static_cast<int>(P.height * k)};
            const Rect& behind = lane.behind;
            const Rect rect{behind.x * k, behind.y * k, behind.width * k, behind.height * k};
            if (lane.turn)
                image::scalePlaneTurned(plane, rect, target, lane.turn->degrees, lane.turn->scale);
            else
                image::scalePlane(plane, rect, target);
        };
        scalePlane(from.y, from.yStride, source.width(), source.height(), y, to.yStride, 1);
        scalePlane(from.u, from.uStride, source.chromaWidth(), source.chromaHeight(), u, to.uStride, 0.5);
        scalePlane(from.v, from.vStride, source.chromaWidth(), source.chromaHeight(), v, to.vStride, 0.5);
    }

    // True when the lane is a track frame drawn opaque over every pixel of the canvas.
    static bool coversCanvas(const RenderPlan::Lane& lane, const media::CompositionRequest& request, double t,
                             image::MutableImageView canvas) {
        if (lane.still || lane.transition) return false;
        const auto frame = request.sourceFrame(lane.trackID);
        const auto planes = request.sourcePlanesOf(lane.trackID);
        if (!frame && !planes) return false;
        const PixelRect whole{0, 0, canvas.width, canvas.height};
        const auto placed =
            frame ? placement(lane, frame->width(), frame->height(), t, whole, request.preview)
                  : placement(lane, planes->width(), planes->height(), t, whole, request.preview);
        return placed && placed->pixels == whole;
    }

    // The lane's source picture upright, or none.
    std::shared_ptr<const image::Image> sourcePicture(const RenderPlan::Lane& lane,
                                                      std::shared_ptr<const image::Image> frame,
                                                      const PixelRect& canvas) {
        if (lane.still) return lane.still->photo ? reducedStill(lane, canvas) : nullptr;
        if (!frame || lane.orientation <= 1 || lane.orientation > 8) return frame;
        return std::make_shared<const image::Image>(image::oriented(image::view(*frame), lane.orientation));
    }

    void drawLane(const RenderPlan::Lane& lane, LaneSource source, double t, image::MutableImageView canvas,
                  ScaledLane& scaled, bool preview) {
        const PixelRect whole{0, 0, canvas.width, canvas.height};
        // The decoded picture, not a converted copy of it: pooled copies come back with other frames.
        const std::shared_ptr<const void> key = lane.still ? nullptr : source.key();
        if (source.planes) {
            // Planes are scaled on their own where bilinear mixing serves; else they become a
            // frame. Turned, three planes cost more than one BGRA picture, converted first.
            const auto& planes = *source.planes;
            const auto placed = placement(lane, planes.width(), planes.height(), t, whole, preview);
            const bool turned = lane.adjust && lane.adjust->value().straighten != 0;
            if (lane.orientation > 1 || turned || !placed || placed->filter != image::ScaleFilter::bilinear) {
                auto frame = converted_.take(planes.width(), planes.height());
                image::convertFromYuv420(planes, image::mutableView(*frame));
                source = {std::move(frame), nullptr};
            }
        }
        const auto picture = source.planes ? nullptr : sourcePicture(lane, source.frame, whole);
        if (!picture && !source.planes) return;
        const auto placed =
            picture ? placement(lane, picture->width(), picture->height(), t, whole, preview)
                    : placement(lane, source.planes->width(), source.planes->height(), t, whole, preview);
        if (!placed) return;
        const PixelRect& P = placed->pixels;

        // Track frames are opaque, so they are drawn straight into place; a
        // photo may not be, so it is laid over what is below.
        image::MutableImageView target = canvas.cropped(P);
        if (lane.transition) {
            incoming_ = frames_.take(canvas.width, canvas.height);
            // Black where the incoming lane leaves the frame uncovered.
            if (lane.still || P != PixelRect{0, 0, canvas.width, canvas.height})
                image::fill(image::mutableView(*incoming_), image::Color::black());
            target = image::mutableView(*incoming_).cropped(P);
        }
        // A turned frame is scaled and turned in one resampling when nothing
        // shows it unturned; otherwise the colour chain turns it.
        const auto adjustments = lane.adjust ? lane.adjust->value() : ImageAdjustments{};
        auto chain = colorChain(adjustments, {static_cast<double>(P.width), static_cast<double>(P.height)});
        const auto split = lane.adjust ? lane.adjust->split() : std::nullopt;
        LaneScaling scaling{*placed, std::nullopt};
        if (chain.straighten && !split && !lane.still && placed->filter == image::ScaleFilter::bilinear) {
            scaling.turn = chain.straighten;
            chain.straighten.reset();
        }
        // A photo is laid over what is below, and a chain that turns or shows
        // a split reads the picture apart from where it writes.
        const bool adjusted = chain.straighten || chain.changesColor();
        const bool apart = lane.still || chain.straighten || (adjusted && split);
        const image::ImageView scaledSource =
            scaled.picture(lane.still ? std::shared_ptr<const void>(picture) : key, scaling, target, apart,
                           [&](image::MutableImageView into) {
                               if (!source.planes) return scaling.scale(*picture, into);
                               const auto scratch = laneScratch_.take(into.width, into.height);
                               scaling.scale(*source.planes, into, *scratch);
                           });
        image::ImageView shown = scaledSource;
        if (adjusted) {
            image::MutableImageView pixels = target;
            if (lane.still) {
                if (still_.width() != P.width || still_.height() != P.height)
                    still_ = image::Image(P.width, P.height);
                pixels = image::mutableView(still_);
            }
            colour(chain, split, lane.rect, P, scaledSource, pixels);
            shown = pixels;
        }
        if (lane.still)
            image::sourceOver(target, shown);
        else if (shown.data != target.data)
            image::copyPixels(shown, target);
        if (lane.transition) {
            renderTransition(lane.transition->kind, canvas, image::view(*incoming_),
                             lane.transition->progress(t), scratch_);
            incoming_.reset();
        }
    }

    // The lane's colour chain from its scaled `source` into `pixels` (in place
    // when they are one); left of the split, the source as it was.
    void colour(const image::ColorChain& chain, std::optional<double> split, const Rect& L,
                const PixelRect& P, image::ImageView source, image::MutableImageView pixels) {
        image::applyColorChain(source, pixels, chain, buffers_);
        if (!split) return;
        const double edge = L.minX() + std::round(*split * L.width);
        const int before = std::clamp(static_cast<int>(std::floor(edge + 0.5)) - P.x, 0, P.width);
        const PixelRect unadjusted{0, 0, before, P.height};
        if (before > 0) image::sourceOver(pixels.cropped(unadjusted), source.cropped(unadjusted));
    }

    // Overlays shown by the last frame and not by this one drop their caches:
    // a montage's clips keep widget faces only while they play.
    void releaseOverlaysPast(const RenderPlan& plan, double t) {
        std::vector<std::weak_ptr<const OverlaySource>> shown;
        for (const auto& overlay : plan.overlays)
            if (overlay.renderer && overlay.from <= t && t < overlay.until) shown.push_back(overlay.renderer);
        for (const auto& earlier : shown_)
            if (const auto overlay = earlier.lock())
                if (std::none_of(shown.begin(), shown.end(),
                                 [&](const auto& now) { return now.lock() == overlay; }))
                    overlay->releaseCaches();
        shown_ = std::move(shown);
    }

    // Lays each widget of `overlay` shown at `t` with `lay(picture, x, y, opacity)`.
    template <typename Lay>
    static void drawOverlay(const RenderPlan::TimedOverlay& overlay, double t, Lay&& lay) {
        if (!overlay.renderer || !(overlay.from <= t && t < overlay.until)) return;
        double opacity = 1;
        if (overlay.transition) {
            const auto both = overlayOpacity(overlay.transition->transition.kind,
                                             overlay.transition->transition.progress(t));
            opacity = overlay.transition->incoming ? both.in : both.out;
        }
        if (opacity <= 0.001) return;
        if (opacity >= 0.999) opacity = 1;
        for (const WidgetImage& widget : overlay.renderer->render(t)) {
            if (!widget.image || !isFinite(widget.rect)) continue;
            const auto [x, y] = placedCorner(widget.rect, *widget.image);
            lay(*widget.image, x, y, opacity);
        }
    }

    image::FramePool frames_;
    image::FramePool converted_{2}; // planes of lanes that cannot be drawn from planes, as frames
    image::Yuv420Pool planes_;
    image::Yuv420Pool laneScratch_; // a lane's planes scaled to its place, before conversion
    std::vector<std::weak_ptr<const OverlaySource>> shown_; // overlays of the last frame
    std::vector<ScaledLane> scaled_;
    std::shared_ptr<image::Image> incoming_;
    image::Image still_;
    image::ZoomBuffers scratch_;
    image::ColorChainBuffers buffers_;
};

// The state that queued requests reach only while the compositor lives.
struct OverlayCompositor::State {
    std::mutex drawingLock; // render() and the queue may be called from two threads
    Drawing drawing;
    std::mutex cancelLock;
    bool cancelled = false;
};

// A serial queue on one thread of its own, started on first use. Blocks
// queued when it is destroyed still run, in order, before it ends.
class OverlayCompositor::Queue {
  public:
    ~Queue() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void async(std::function<void()> block) {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

  private:
    void run() {
        for (;;) {
            std::function<void()> block;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !blocks_.empty(); });
                if (blocks_.empty()) return;
                block = std::move(blocks_.front());
                blocks_.pop_front();
            }
            block();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    bool stopping_ = false;
    std::thread thread_;
};

OverlayCompositor::OverlayCompositor()
    : state_(std::make_shared<State>()), queue_(std::make_unique<Queue>()) {}

OverlayCompositor::~OverlayCompositor() {
    state_.reset(); // blocks still queued find the compositor gone and finish as cancelled
    queue_.reset();
}

std::shared_ptr<const image::Image> OverlayCompositor::render(const media::CompositionRequest& request) {
    std::lock_guard lock(state_->drawingLock);
    return state_->drawing.draw(request);
}

media::EncoderPicture OverlayCompositor::renderForEncoder(media::CompositionRequest request) {
    std::lock_guard lock(state_->drawingLock);
    return state_->drawing.drawForEncoder(std::move(request));
}

void OverlayCompositor::startRequest(media::CompositionRequest request,
                                     const media::CompositionFinish& finish) {
    queue_->async([weak = std::weak_ptr<State>(state_), request = std::move(request), finish] {
        const auto state = weak.lock();
        bool cancelled = !state;
        if (state) {
            std::lock_guard lock(state->cancelLock);
            cancelled = state->cancelled;
        }
        media::CompositionResult result;
        if (!cancelled) try {
                std::lock_guard lock(state->drawingLock);
                result.frame = state->drawing.draw(request);
            } catch (...) {
                result.error = std::current_exception();
            }
        finish(std::move(result));
    });
}

void OverlayCompositor::cancelAllPendingRequests() {
    {
        std::lock_guard lock(state_->cancelLock);
        state_->cancelled = true;
    }
    // Everything queued before this block finishes as cancelled; it then lets later requests draw.
    queue_->async([weak = std::weak_ptr<State>(state_)] {
        if (const auto state = weak.lock()) {
            std::lock_guard lock(state->cancelLock);
            state->cancelled = false;
        }
    });
}

} // namespace vexa
