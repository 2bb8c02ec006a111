#pragma once

#include "platform/draw/Path.h"
#include "platform/draw/TextLine.h"
#include "platform/image/Color.h"
#include "platform/image/Geometry.h"
#include "platform/image/Image.h"

#include <functional>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vexa::draw {

enum class LineCap { butt, round };
enum class LineJoin { miter, round };

// A colour stop of a gradient, at a fraction 0...1 along it.
struct GradientStop {
    double offset = 0;
    image::Color color;
};

// Antialiased drawing into a BGRA premultiplied image, the frame format, so
// nothing is converted on the way to the compositor. Coordinates are pixels;
// with `Origin::bottomLeft` y grows upwards from the bottom edge and angles
// turn counter-clockwise, with `Origin::topLeft` y grows downwards.
class Canvas {
  public:
    enum class Origin { topLeft, bottomLeft };

    // A transparent canvas of width × height pixels (each rounded up, at least 1).
    // Absent when no such image can be made.
    static std::optional<Canvas> make(double width, double height, Origin origin);
    // A canvas that draws over `picture`.
    static std::optional<Canvas> over(image::Image picture, Origin origin);

    Canvas(Canvas&&) noexcept;
    Canvas& operator=(Canvas&&) noexcept;
    ~Canvas();

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    void save();
    void restore();
    void clip(const Path& path);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);

    void fill(const Path& path, image::Color color);
    void fill(const Path& path, image::Point from, image::Point to, const std::vector<GradientStop>& stops);
    void stroke(const Path& path, image::Color color, double width);
    // Draws `picture` stretched over `rect`.
    void drawImage(const image::Image& picture, const image::Rect& rect);
    // Text with its baseline starting at `origin`.
    void drawText(const TextLine& line, image::Point origin, image::Color color);
    // Runs `draw` twice: first into a mask that is blurred and painted in
    // `color` as the shadow (offset 0), then onto the canvas over it.
    void withShadow(double blur, image::Color color, const std::function<void(Canvas&)>& draw);

    // The finished picture; the canvas is empty afterwards.
    image::Image takeImage();

  private:
    Canvas(image::Image image, Origin origin, cairo_surface_t* surface, cairo_t* cairo);
    void applyPath(const Path& path);
    void setColor(image::Color color);

    image::Image image_;
    Origin origin_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cairo_ = nullptr;
};

} // namespace vexa::draw
