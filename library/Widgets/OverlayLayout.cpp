/*
 * Computes the rectangle of each widget from its slot, in a space where y grows downwards. Sizes
 * are given in units of u, which unit() derives from the frame's area. place settles the corner
 * stacks first, since the middle stacks are centred in the height the corners leave and the centre
 * stacks in the width between them. A logo shortens the area of corner and centre slots in its own
 * column. Every rectangle handed out has been widened to whole pixels by integral.
 */
#include "Widgets/OverlayLayout.h"

#include <algorithm>
#include <cmath>

namespace vexa::OverlayLayout {
namespace {

using Placed = std::vector<std::pair<WidgetKind, image::Rect>>;

bool intersects(const image::Rect& a, const image::Rect& b) {
    // Rectangles that only share an edge do not intersect, and an empty one meets nothing.
    return !a.isEmpty() && !b.isEmpty() && a.minX() < b.maxX() && b.minX() < a.maxX() &&
           a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool isTop(WidgetSlot slot) {
    return row(slot) == 0;
}

// The widget area of a slot, shortened so its stack stays clear of the logo.
image::Rect edgeArea(WidgetSlot slot, const image::Rect& A, double spacing,
                     const std::optional<image::Rect>& logo) {
    // A logo outside the widget area changes nothing, and the middle slots keep the full area even
    // beside a logo.
    if (!logo || !intersects(*logo, A) || slot == WidgetSlot::middleLeft || slot == WidgetSlot::middleRight)
        return A;
    // The logo's centre decides its column: left third, right third or the centre between.
    const int logoColumn = logo->midX() < A.minX() + A.width / 3   ? 0
                           : logo->midX() > A.maxX() - A.width / 3 ? 2
                                                                   : 1;
    if (column(slot) != logoColumn) return A;
    // Only a logo centred in the top or bottom third takes space, and only from the slots on that
    // edge. With an area from 0 to 1080, a logo ending at 100 and a spacing of 20, a top slot gets
    // 120 to 1080. Heights stop at 0 instead of turning negative.
    if (logo->midY() < A.minY() + A.height / 3) {
        if (isTop(slot)) {
            const double top = logo->maxY() + spacing;
            return {A.minX(), top, A.width, std::max(A.maxY() - top, 0.0)};
        }
    } else if (logo->midY() > A.maxY() - A.height / 3) {
        if (isBottomRow(slot))
            return {A.minX(), A.minY(), A.width, std::max(logo->minY() - spacing - A.minY(), 0.0)};
    }
    return A;
}

const std::vector<WidgetKind>* kindsOf(const std::map<WidgetSlot, std::vector<WidgetKind>>& arrangement,
                                       WidgetSlot slot) {
    const auto found = arrangement.find(slot);
    // A missing slot and an empty list both give null, so callers can rely on at least one kind.
    return found == arrangement.end() || found->second.empty() ? nullptr : &found->second;
}

// Width a centre stack needs at least between the corner stacks, in u.
double centreWidth(WidgetKind kind) {
    // Charts ask for less than their normal width because place can shrink them to the gap; the
    // other kinds ask for their full width, which for a label is 0.
    switch (kind) {
    case WidgetKind::elevation:
    case WidgetKind::trace:
        return 260;
    case WidgetKind::label:
        return 0;
    case WidgetKind::map:
        return 320;
    case WidgetKind::gap:
        return 300;
    case WidgetKind::gear:
        return 132;
    default:
        return 290;
    }
}

bool isChart(WidgetKind kind) {
    return kind == WidgetKind::elevation || kind == WidgetKind::trace;
}

// Stacks a corner's widgets along its edge in `Z`, from the top for a top
// corner and from the bottom for a bottom one. A widget that would leave the
// area, or come within `s` of a widget in `below` (the stack under a top
// corner), starts a new column beside the last, from the edge again; the
// first of a column moves past the widget it meets. A long stack must not run
// under the other corner's widgets or out of the frame. Where no column beside
// is left, the widget stays where it came.
std::vector<image::Rect> stackCorner(WidgetSlot corner, const std::vector<WidgetKind>& kinds, double u,
                                     const image::Rect& Z, double s, const std::vector<image::Rect>& below) {
    const bool top = isTop(corner);
    const bool left = column(corner) == 0;
    const auto blocker = [&](const image::Rect& r) -> const image::Rect* {
        // Widens each rectangle by the spacing on all sides. The comparisons are strict, so a
        // distance of exactly `s` is allowed.
        for (const image::Rect& b : below)
            if (r.minX() < b.maxX() + s && b.minX() - s < r.maxX() && r.minY() < b.maxY() + s &&
                b.minY() - s < r.maxY())
                return &b;
        return nullptr;
    };
    std::vector<image::Rect> rects;
    double line = top ? Z.minY() : Z.maxY();
    double edge = left ? Z.minX() : Z.maxX(); // the column's outer side
    double widest = 0;
    bool columnEmpty = true;
    for (WidgetKind kind : kinds) {
        const double w = widgetSize(kind).width * u;
        const double h = widgetSize(kind).height * u;
        // Reads the current `edge` and `line`, so it must be called again after either changes.
        const auto at = [&] { return integral({left ? edge : edge - w, top ? line : line - h, w, h}); };
        image::Rect rect = at();
        for (;;) {
            const bool leaves = top ? line + h > Z.maxY() : line - h < Z.minY();
            const image::Rect* met = blocker(rect);
            // Stops when the widget fits. It also stops in a fresh column with nothing in the way,
            // since a widget taller than the area would fit no better in another column.
            if ((!leaves && !met) || (columnEmpty && !met)) break;
            // A column in use is left by its widest widget plus the spacing: from a left edge of
            // 40, a width of 290 and a spacing of 20 lead to 350. In the other case `met` cannot
            // be null, because an empty column with nothing met has just left the loop.
            const double next = !columnEmpty ? edge + (left ? widest + s : -(widest + s))
                                             : (left ? met->maxX() + s : met->minX() - s);
            if (left ? next + w > Z.maxX() : next - w < Z.minX()) break;
            edge = next;
            line = top ? Z.minY() : Z.maxY();
            widest = 0;
            columnEmpty = true;
            rect = at();
        }
        rects.push_back(rect);
        // Advances by the unrounded height, so rounding to whole pixels does not add up along the
        // stack.
        line += top ? h + s : -(h + s);
        widest = std::max(widest, w);
        columnEmpty = false;
    }
    return rects;
}

} // namespace

// The square root of the area relative to 1920 by 1080: 3840 by 2160 gives 2, and a portrait 1080
// by 1920 still gives 1. Both sides are tested because two negative ones would give a positive
// area. An unusable frame gives 0.
double unit(image::Size frame) {
    const double area = frame.width * frame.height;
    if (!(std::isfinite(area) && frame.width > 0 && frame.height > 0)) return 0;
    return std::sqrt(area / (1920.0 * 1080.0));
}

// Sizes in u, to be multiplied by the caller. A label has a height but no width, so its rectangle
// marks a position rather than an extent.
image::Size widgetSize(WidgetKind kind) {
    switch (kind) {
    case WidgetKind::speedometer:
    case WidgetKind::tachometer:
        return {290, 290};
    case WidgetKind::map:
        return {320, 320};
    case WidgetKind::gap:
        return {300, 96};
    case WidgetKind::label:
        return {0, 54};
    case WidgetKind::elevation:
    case WidgetKind::trace:
        return {290, 112};
    case WidgetKind::lean:
        return {290, 150};
    case WidgetKind::gear:
        return {132, 132};
    default:
        return {290, 88};
    }
}

// Rounds outwards, so the result always covers the input: x 10.4 with width 20.2 ends at 30.6 and
// becomes x 10 with width 21.
image::Rect integral(const image::Rect& r) {
    const double x = std::floor(r.minX());
    const double y = std::floor(r.minY());
    return {x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y};
}

Placed place(const std::map<WidgetSlot, std::vector<WidgetKind>>& arrangement, double u, const image::Rect& A,
             double s, const std::optional<image::Rect>& logo) {
    Placed result;
    std::map<WidgetSlot, std::vector<image::Rect>> corners;

    // The bottom corners first: a top stack makes way for the one below it.
    for (WidgetSlot corner :
         {WidgetSlot::bottomLeft, WidgetSlot::bottomRight, WidgetSlot::topLeft, WidgetSlot::topRight}) {
        const auto* kinds = kindsOf(arrangement, corner);
        if (!kinds) continue;
        const WidgetSlot below = column(corner) == 0 ? WidgetSlot::bottomLeft : WidgetSlot::bottomRight;
        corners[corner] = stackCorner(corner, *kinds, u, edgeArea(corner, A, s, logo), s,
                                      isTop(corner) ? corners[below] : std::vector<image::Rect>{});
    }
    // The output order is fixed here, top corners first, independently of the order in which the
    // stacks were computed.
    for (WidgetSlot corner :
         {WidgetSlot::topLeft, WidgetSlot::topRight, WidgetSlot::bottomLeft, WidgetSlot::bottomRight})
        if (const auto* kinds = kindsOf(arrangement, corner))
            for (std::size_t i = 0; i < kinds->size(); ++i)
                result.emplace_back((*kinds)[i], corners[corner][i]);

    // The largest or smallest of one edge over a corner's rectangles; `fallback` without any.
    auto extreme = [&](WidgetSlot corner, double (image::Rect::*edge)() const, bool largest,
                       double fallback) {
        // Indexing adds an empty entry for a corner without widgets, which then reads as having no
        // rectangles.
        const auto& rects = corners[corner];
        if (rects.empty()) return fallback;
        double v = (rects.front().*edge)();
        for (const auto& r : rects)
            v = largest ? std::max(v, (r.*edge)()) : std::min(v, (r.*edge)());
        return v;
    };
    auto lowestBottom = [&](WidgetSlot corner, double fallback) {
        return extreme(corner, &image::Rect::maxY, true, fallback);
    };
    auto highestTop = [&](WidgetSlot corner, double fallback) {
        return extreme(corner, &image::Rect::minY, false, fallback);
    };

    for (WidgetSlot middle : {WidgetSlot::middleLeft, WidgetSlot::middleRight}) {
        const auto* kinds = kindsOf(arrangement, middle);
        if (!kinds) continue;
        const bool left = middle == WidgetSlot::middleLeft;
        double total = s * static_cast<double>(kinds->size() - 1);
        for (WidgetKind kind : *kinds)
            total += widgetSize(kind).height * u;
        const WidgetSlot above = left ? WidgetSlot::topLeft : WidgetSlot::topRight;
        const WidgetSlot below = left ? WidgetSlot::bottomLeft : WidgetSlot::bottomRight;
        // The free height lies between the corner stacks on the same side; a corner without
        // widgets leaves it open to the area's edge.
        const double topBound = corners[above].empty() ? A.minY() : lowestBottom(above, 0) + s;
        const double bottomBound = corners[below].empty() ? A.maxY() : highestTop(below, 0) - s;
        // With an area from 0 to 1000, a top stack ending at 300, no bottom stack, a spacing of 20
        // and a total of 200, the free span is 320 to 1000 and y is 560. A stack taller than the
        // area starts at its top edge, because the max is applied last.
        double y = (topBound + bottomBound) / 2 - total / 2;
        y = std::max(std::min(y, A.maxY() - total), A.minY());
        for (WidgetKind kind : *kinds) {
            const double w = widgetSize(kind).width * u;
            const double h = widgetSize(kind).height * u;
            result.emplace_back(kind, integral({left ? A.minX() : A.maxX() - w, y, w, h}));
            y += h + s;
        }
    }

    for (WidgetSlot centre : {WidgetSlot::topCenter, WidgetSlot::bottomCenter}) {
        const auto* kinds = kindsOf(arrangement, centre);
        if (!kinds) continue;
        const bool top = centre == WidgetSlot::topCenter;
        const image::Rect Z = edgeArea(centre, A, s, logo);
        const WidgetSlot leftCorner = top ? WidgetSlot::topLeft : WidgetSlot::bottomLeft;
        const WidgetSlot rightCorner = top ? WidgetSlot::topRight : WidgetSlot::bottomRight;
        double L =
            corners[leftCorner].empty() ? Z.minX() : extreme(leftCorner, &image::Rect::maxX, true, 0) + s;
        double R =
            corners[rightCorner].empty() ? Z.maxX() : extreme(rightCorner, &image::Rect::minX, false, 0) - s;
        double widest = 0;
        for (WidgetKind kind : *kinds)
            widest = std::max(widest, centreWidth(kind) * u);
        double line = top ? Z.minY() : Z.maxY();
        // When the gap between the corners is too narrow for the neediest widget, the stack takes
        // the full width and starts beyond the corner stacks instead. At u 1, a gap from 350 to
        // 600 cannot hold a map, which asks for 320.
        if (R - L < widest) {
            L = Z.minX();
            R = Z.maxX();
            const bool anyCorner = !corners[leftCorner].empty() || !corners[rightCorner].empty();
            if (anyCorner) {
                if (top)
                    line =
                        std::max(lowestBottom(leftCorner, -INFINITY), lowestBottom(rightCorner, -INFINITY)) +
                        s;
                else
                    line = std::min(highestTop(leftCorner, INFINITY), highestTop(rightCorner, INFINITY)) - s;
            }
        }
        for (WidgetKind kind : *kinds) {
            double w = (isChart(kind) ? 600 : widgetSize(kind).width) * u;
            const double h = widgetSize(kind).height * u;
            // Only charts give way to the gap, from a preferred 600 units down to what is there.
            if (isChart(kind) && w > R - L) w = R - L;
            // Centred between L and R rather than in the frame, so a stack in just one corner
            // pushes the centre widgets towards the other side.
            const double x = (L + R) / 2 - w / 2;
            result.emplace_back(kind, integral({x, top ? line : line - h, w, h}));
            line += top ? h + s : -(h + s);
        }
    }
    return result;
}

} // namespace vexa::OverlayLayout
