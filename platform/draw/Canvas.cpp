/*
 * Draws paths, gradients, pictures, text and blurred shadows with cairo straight into the pixels
 * of an image the canvas owns. Creation allocates or adopts an image, wraps its memory in a cairo
 * surface and sets up a context, flipped when the origin is at the bottom left. Drawing calls
 * share that context, so line style, clip and transform carry over from one call to the next until
 * restored. Taking the image flushes and releases cairo, after which the canvas must not draw
 * again.
 */
#include "platform/draw/Canvas.h"

#include "platform/draw/Blur.h"

#include <cairo.h>
#include <cmath>
#include <utility>

namespace vexa::draw {
namespace {

// The surface borrows the pixels, so the picture's buffer must stay put and outlive it.
cairo_surface_t* surfaceOver(image::Image& picture) {
    return cairo_image_surface_create_for_data(picture.data(), CAIRO_FORMAT_ARGB32, picture.width(),
                                               picture.height(), static_cast<int>(picture.stride()));
}

void setUp(cairo_t* cairo, Canvas::Origin origin, int height) {
    if (origin == Canvas::Origin::bottomLeft) {
        cairo_matrix_t flip;
        // Maps y to height − y: at height 100, y = 10 lands 90 down from the top.
        cairo_matrix_init(&flip, 1, 0, 0, -1, 0, height);
        cairo_set_matrix(cairo, &flip);
    }
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_GOOD);
    cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_WINDING);
}

double straight(double v) {
    // NaN fails the comparison and becomes 0.
    return v > 0 ? std::min(v, 1.0) : 0.0;
}

} // namespace

std::optional<Canvas> Canvas::make(double width, double height, Origin origin) {
    // Rounded up to cover partial pixels: 100.2 becomes 101, while zero, negative and NaN sizes
    // become 1.
    const double w = std::max(1.0, std::ceil(width));
    const double h = std::max(1.0, std::ceil(height));
    // Checked as doubles, before the casts, because an infinite or huge size has no int value.
    if (!(w <= image::Image::maxSide && h <= image::Image::maxSide)) return std::nullopt;
    image::Image picture;
    try {
        picture = image::Image(static_cast<int>(w), static_cast<int>(h));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return over(std::move(picture), origin);
}

std::optional<Canvas> Canvas::over(image::Image picture, Origin origin) {
    if (picture.isEmpty()) return std::nullopt;
    cairo_surface_t* surface = surfaceOver(picture);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_t* cairo = cairo_create(surface);
    setUp(cairo, origin, picture.height());
    return Canvas(std::move(picture), origin, surface, cairo);
}

Canvas::Canvas(image::Image image, Origin origin, cairo_surface_t* surface, cairo_t* cairo)
    : image_(std::move(image)), origin_(origin), surface_(surface), cairo_(cairo) {}

Canvas::Canvas(Canvas&& other) noexcept
    : image_(std::move(other.image_)), origin_(other.origin_),
      surface_(std::exchange(other.surface_, nullptr)), cairo_(std::exchange(other.cairo_, nullptr)) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    std::swap(image_, other.image_);
    std::swap(origin_, other.origin_);
    std::swap(surface_, other.surface_);
    std::swap(cairo_, other.cairo_);
    return *this;
}

Canvas::~Canvas() {
    // Runs before the image member is destroyed, so cairo lets go of the pixels while they still
    // exist.
    if (cairo_) cairo_destroy(cairo_);
    if (surface_) cairo_surface_destroy(surface_);
}

void Canvas::save() {
    cairo_save(cairo_);
}

void Canvas::restore() {
    cairo_restore(cairo_);
}

void Canvas::applyPath(const Path& path) {
    // Drops leftover points that would otherwise join this path.
    cairo_new_path(cairo_);
    for (const auto& s : path.segments()) {
        switch (s.kind) {
        case Path::Segment::Kind::move:
            cairo_move_to(cairo_, s.a, s.b);
            break;
        case Path::Segment::Kind::line:
            cairo_line_to(cairo_, s.a, s.b);
            break;
        case Path::Segment::Kind::arc:
            // Cairo first draws a line from the current point, if there is one, to the arc's
            // start.
            cairo_arc(cairo_, s.a, s.b, s.c, s.d, s.e);
            break;
        case Path::Segment::Kind::arcNegative:
            cairo_arc_negative(cairo_, s.a, s.b, s.c, s.d, s.e);
            break;
        case Path::Segment::Kind::close:
            cairo_close_path(cairo_);
            break;
        }
    }
}

void Canvas::setColor(image::Color color) {
    cairo_set_source_rgba(cairo_, straight(color.red), straight(color.green), straight(color.blue),
                          straight(color.alpha));
}

void Canvas::clip(const Path& path) {
    applyPath(path);
    // Intersects with the clip already set; restore() brings back the wider one.
    cairo_clip(cairo_);
}

void Canvas::setLineCap(LineCap cap) {
    cairo_set_line_cap(cairo_, cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
}

void Canvas::setLineJoin(LineJoin join) {
    cairo_set_line_join(cairo_, join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

void Canvas::fill(const Path& path, image::Color color) {
    applyPath(path);
    setColor(color);
    cairo_fill(cairo_);
}

void Canvas::fill(const Path& path, image::Point from, image::Point to,
                  const std::vector<GradientStop>& stops) {
    applyPath(path);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    for (const auto& stop : stops)
        cairo_pattern_add_color_stop_rgba(gradient, stop.offset, straight(stop.color.red),
                                          straight(stop.color.green), straight(stop.color.blue),
                                          straight(stop.color.alpha));
    cairo_set_source(cairo_, gradient);
    cairo_fill(cairo_);
    cairo_pattern_destroy(gradient);
}

void Canvas::stroke(const Path& path, image::Color color, double width) {
    applyPath(path);
    setColor(color);
    // In user units, so the current transform scales the line too.
    cairo_set_line_width(cairo_, width);
    cairo_stroke(cairo_);
}

void Canvas::drawImage(const image::Image& picture, const image::Rect& rect) {
    if (picture.isEmpty() || rect.isEmpty()) return;
    // Cairo only reads the pixels here; the surface never writes to them.
    cairo_surface_t* source = surfaceOver(const_cast<image::Image&>(picture));
    cairo_save(cairo_);
    cairo_translate(cairo_, rect.x, rect.y);
    if (origin_ == Origin::bottomLeft) {
        // Pictures stand upright on a y-up canvas.
        cairo_translate(cairo_, 0, rect.height);
        cairo_scale(cairo_, 1, -1);
    }
    // A 200-pixel picture in a rectangle 50 wide is scaled by 0.25, letting the code below work in
    // picture pixels.
    cairo_scale(cairo_, rect.width / picture.width(), rect.height / picture.height());
    cairo_set_source_surface(cairo_, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo_), CAIRO_FILTER_GOOD);
    // Edge pixels repeat outward, so filtering does not fade the border into transparency.
    cairo_pattern_set_extend(cairo_get_source(cairo_), CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo_, 0, 0, picture.width(), picture.height());
    cairo_fill(cairo_);
    cairo_restore(cairo_);
    // The restore above has dropped the context's reference, so nothing keeps pointing at the
    // caller's pixels.
    cairo_surface_destroy(source);
}

void Canvas::drawText(const TextLine& line, image::Point origin, image::Color color) {
    cairo_save(cairo_);
    cairo_translate(cairo_, origin.x, origin.y);
    // Undoes the canvas flip, which would mirror the letters top to bottom.
    if (origin_ == Origin::bottomLeft) cairo_scale(cairo_, 1, -1);
    cairo_move_to(cairo_, 0, 0);
    setColor(color);
    line.show(cairo_);
    cairo_restore(cairo_);
}

// `draw` runs twice when there is a shadow, first into the mask and then here, so it must draw the
// same each time and only through the canvas it is given.
void Canvas::withShadow(double blur, image::Color color, const std::function<void(Canvas&)>& draw) {
    if (blur > 0 && color.alpha > 0) {
        // The shape's coverage, drawn in white on a canvas of the same size and
        // clip, becomes the shadow's mask once blurred.
        if (auto mask = make(width(), height(), origin_)) {
            cairo_matrix_t matrix;
            cairo_get_matrix(cairo_, &matrix);
            // Replaces the matrix make() set, so the shape lands on the same pixels as here, flip
            // included.
            cairo_set_matrix(mask->cairo_, &matrix);
            mask->setLineCap(static_cast<LineCap>(cairo_get_line_cap(cairo_) == CAIRO_LINE_CAP_ROUND));
            mask->setLineJoin(static_cast<LineJoin>(cairo_get_line_join(cairo_) == CAIRO_LINE_JOIN_ROUND));
            draw(*mask);
            // Pending drawing must reach memory before the pixels are read directly.
            cairo_surface_flush(mask->surface_);
            image::Image& pixels = mask->image_;
            // Work on alpha alone: gather it, blur it, write it back as white.
            std::vector<uint8_t> alpha(static_cast<size_t>(pixels.width()) * pixels.height());
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x)
                    alpha[static_cast<size_t>(y) * pixels.width() + x] = pixels.row(y)[4 * x + 3];
            // A blur of 8 gives a sigma of 4, and so three box passes of half-width 4 each way.
            blurMask(alpha.data(), pixels.width(), pixels.height(), pixels.width(), blur / 2);
            for (int y = 0; y < pixels.height(); ++y)
                for (int x = 0; x < pixels.width(); ++x) {
                    const uint8_t a = alpha[static_cast<size_t>(y) * pixels.width() + x];
                    uint8_t* p = pixels.row(y) + 4 * x;
                    // Cairo's pixels are premultiplied, so white at coverage `a` has `a` in every
                    // byte.
                    p[0] = p[1] = p[2] = p[3] = a;
                }
            // Tells cairo the pixels were changed without it.
            cairo_surface_mark_dirty(mask->surface_);
            cairo_save(cairo_);
            // The mask is already in device pixels; keeping the transform would apply it twice.
            cairo_identity_matrix(cairo_);
            setColor(color);
            cairo_mask_surface(cairo_, mask->surface_, 0, 0);
            cairo_restore(cairo_);
        }
    }
    draw(*this);
}

image::Image Canvas::takeImage() {
    cairo_surface_flush(surface_);
    cairo_destroy(std::exchange(cairo_, nullptr));
    cairo_surface_destroy(std::exchange(surface_, nullptr));
    return std::move(image_);
}

} // namespace vexa::draw
