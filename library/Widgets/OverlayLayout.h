#pragma once

#include "Widgets/WidgetKind.h"
#include "platform/image/Geometry.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vexa::OverlayLayout {

// The frame's overlay unit: 1 at 1920 × 1080, √(width × height ÷ 2,073,600)
// otherwise, so overlays keep their share of any frame. Widgets multiply it by
// OverlayConfig::widgetScale(); 0 for a frame that is not a finite size above 0.
double unit(image::Size frame);

// Size of a widget in units of u, outside the centre slots.
image::Size widgetSize(WidgetKind kind);

// Rectangles (output pixels, y down, made whole) for the widgets of each slot:
// corners stack along their edges, going on in a column beside where a stack
// would meet the one below it or leave the area; the middle slots centre
// between the corner stacks, the centre slots fit between them or move past
// them, and corner and centre stacks keep clear of the logo. Listed top-left, top-right,
// bottom-left, bottom-right, middle-left, middle-right, top-centre,
// bottom-centre, each slot in its own order.
std::vector<std::pair<WidgetKind, image::Rect>>
place(const std::map<WidgetSlot, std::vector<WidgetKind>>& arrangement, double u, const image::Rect& area,
      double spacing, const std::optional<image::Rect>& logo);

// A rectangle grown to whole pixels: origin rounded down, far edges rounded up.
image::Rect integral(const image::Rect& rect);

} // namespace vexa::OverlayLayout
