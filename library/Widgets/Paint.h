#pragma once

#include "Widgets/OverlayColor.h"
#include "platform/draw/Canvas.h"
#include "platform/draw/Font.h"
#include "platform/draw/TextLine.h"
#include "platform/image/Color.h"
#include "platform/image/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// One finished widget picture; null when it could not be made.
using Picture = std::shared_ptr<const image::Image>;

// The overlay's shared drawing resources and helpers. Widget bitmaps have their
// origin at the bottom left with y growing upwards.
namespace Paint {

inline constexpr image::Color panel{0.03, 0.04, 0.06, 0.7};
inline constexpr image::Color hairline{1, 1, 1, 0.12};
inline constexpr image::Color redline{0.95, 0.2, 0.18, 1};

constexpr image::Color white(double alpha) {
    return {1, 1, 1, alpha};
}
constexpr image::Color color(const OverlayColor& c) {
    return {c.r, c.g, c.b, c.a};
}
constexpr image::Color withAlpha(image::Color c, double alpha) {
    return {c.red, c.green, c.blue, alpha};
}

// A bitmap of width × height rounded up (at least one pixel), y up; absent when
// it cannot be made.
std::optional<draw::Canvas> context(double width, double height);
// A bitmap holding a copy of `face`, to draw the moving parts over.
std::optional<draw::Canvas> context(const image::Image& face);
Picture finish(draw::Canvas& canvas);

// A filled shape in the panel colour with a one-pixel hairline just inside.
void panelRect(draw::Canvas& canvas, const image::Rect& rect, double radius);

} // namespace Paint

namespace TextKit {

// A font with tabular figures from the process-wide cache.
std::shared_ptr<const draw::Font> font(double size, bool bold = true);
draw::TextLine line(std::string_view text, double size, bool bold = true, double kern = 0);
// `head` then `tail` as one line at most `width` wide: where the whole does not fit,
// `head` keeps as many whole characters as leave room for "…" and all of `tail`.
std::string fitted(std::string_view head, std::string_view tail, double width, double size, bool bold = true,
                   double kern = 0);
// Draws a line centred on x, baseline at y.
void centred(draw::Canvas& canvas, const draw::TextLine& line, double x, double baseline, image::Color color);
// Draws a line centred on x and vertically on y (baseline y − capHeight / 2).
void centredAt(draw::Canvas& canvas, const draw::TextLine& line, image::Point centre, image::Color color);

} // namespace TextKit

} // namespace vexa
