// The rectangular widgets: stat tiles, gear, elevation profile and data trace.
#include "Widgets/WidgetPainter.h"
#include "Widgets/WidgetText.h"
#include "platform/format/UTF8Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexa::WidgetPainter {
namespace {

using draw::Canvas;
using draw::Path;
using image::Point;

// Size is part of the key because everything in a face is scaled from it.
std::string key(const char* kind, double w, double h) {
    return std::string(kind) + "|" + WidgetText::keyNumber(w) + "|" + WidgetText::keyNumber(h);
}

std::string colorKey(image::Color c) {
    return WidgetText::keyNumber(c.red) + "," + WidgetText::keyNumber(c.green) + "," +
           WidgetText::keyNumber(c.blue) + "," + WidgetText::keyNumber(c.alpha);
}

// The chart area and header geometry shared by the elevation profile and the trace.
struct ChartFrame {
    // p is the padding and top the line that header capitals touch. Members are initialised in
    // this order, and top and chart both need p. At height 100, p is 14, top is 88.8 and the chart
    // runs from 9.8 to 59.8, with y growing upwards.
    double w, h, p, top;
    image::Rect chart;

    ChartFrame(double width, double height)
        : w(width), h(height), p(0.14 * height),
          top(height - 0.8 * p), chart{p, 0.7 * p, width - 2 * p, 0.5 * height} {}

    // Only wide frames have room for the heading: 400 by 100 shows it, 300 by 100 does not.
    bool wide() const { return w >= 3.6 * h; }
    // Maps fractions of the chart area to canvas points; fy 0 is the chart's floor and 1 its top.
    Point map(double fx, double fy) const {
        return {chart.minX() + fx * chart.width, chart.minY() + fy * chart.height};
    }
    Point map(Point fraction) const { return map(fraction.x, fraction.y); }

    void face(Canvas& canvas, const std::string& heading) const {
        Paint::panelRect(canvas, {0, 0, w, h}, 0.2 * h);
        if (wide()) {
            const auto line = TextKit::line(heading, 0.13 * h, true, 0.12 * 0.13 * h);
            canvas.drawText(line, {p, top - line.font().capHeight()}, Paint::white(0.62));
        }
    }
    // Value and unit after the heading; the value's x.
    void value(Canvas& canvas, const std::string& heading, const std::string& value, const std::string& unit,
               bool drawUnit) const {
        double x = p;
        // Measures the heading with the same size and kerning that face() draws it with. Change
        // both together, or the value will overlap the heading or drift away from it.
        if (wide()) x = p + TextKit::line(heading, 0.13 * h, true, 0.12 * 0.13 * h).width() + 0.15 * h;
        const auto valueLine = TextKit::line(value, 0.24 * h);
        // Subtracting the cap height lines up the tops of texts of different sizes. The smaller
        // unit then shares the value's baseline.
        const double baseline = top - valueLine.font().capHeight();
        canvas.drawText(valueLine, {x, baseline}, Paint::white(1));
        if (drawUnit)
            canvas.drawText(TextKit::line(unit, 0.12 * h), {x + valueLine.width() + 0.05 * h, baseline},
                            Paint::white(0.72));
    }
    void rightText(Canvas& canvas, const std::string& text, double kern) const {
        const auto line = TextKit::line(text, 0.13 * h, true, kern);
        canvas.drawText(line, {w - p - line.width(), top - line.font().capHeight()}, Paint::white(0.72));
    }
    void dot(Canvas& canvas, Point at, image::Color accent) const {
        canvas.fill(Path::circle(at, 0.045 * h), accent);
        canvas.stroke(Path::circle(at, 0.045 * h), Paint::white(0.95), 0.015 * h);
    }
};

std::string dataKey(const void* data) {
    // This identifies the data by address, not by content, so equal data stored elsewhere gets
    // another key.
    return std::to_string(reinterpret_cast<uintptr_t>(data));
}

double clampedPosition(double position) {
    // Clamping would let NaN through, so it is turned into the end of the chart here.
    return std::isnan(position) ? 1 : std::clamp(position, 0.0, 1.0);
}

} // namespace

// The face depends only on size, label and accent, and these make up its key. Value, unit and dim
// may change without a new face, so they are drawn in `moving`. Anything new that the face reads
// must join the key.
Picture statTile(double w, double h, const std::string& label, const std::string& value,
                 const std::optional<std::string>& unit, image::Color accent, bool dim,
                 const FaceCache* faces) {
    const double b = std::max(0.05 * h, 2.0);
    // Text starts one margin after the accent bar: at height 100 the bar spans 16 to 21 and the
    // text begins at 37.
    const double x0 = 0.16 * h + (0.16 * h + b);
    auto face = [&](Canvas& canvas) {
        Paint::panelRect(canvas, {0, 0, w, h}, 0.22 * h);
        canvas.fill(Path::roundedRect({0.16 * h, 0.2 * h, b, 0.6 * h}, b / 2), accent);
        const auto labelLine = TextKit::line(format::uppercased(label), 0.17 * h, true, 0.12 * 0.17 * h);
        canvas.drawText(labelLine, {x0, h - 0.17 * h - labelLine.font().capHeight()}, Paint::white(0.62));
    };
    auto moving = [&](Canvas& canvas) {
        const auto valueLine = TextKit::line(value, 0.42 * h);
        canvas.drawText(valueLine, {x0, 0.16 * h}, Paint::white(dim ? 0.55 : 1));
        if (unit)
            canvas.drawText(TextKit::line(*unit, 0.19 * h, true, 0.01 * h),
                            {x0 + valueLine.width() + 0.07 * h, 0.16 * h}, Paint::white(0.72));
    };
    return paintWithFace(w, h, faces, key("tile", w, h) + "|" + label + "|" + colorKey(accent), face, moving);
}

Picture gear(double w, double h, std::optional<int64_t> number, image::Color accent, const FaceCache* faces) {
    // Scaling by the shorter side keeps the content inside both wide and tall widgets.
    const double m = std::min(w, h);
    const double barHeight = std::max(0.035 * m, 2.0);
    const double barTop = 0.09 * m + barHeight;
    auto face = [&](Canvas& canvas) {
        Paint::panelRect(canvas, {0, 0, w, h}, 0.18 * m);
        const auto title = TextKit::line("GEAR", 0.12 * m, true, 0.14 * 0.12 * m);
        TextKit::centred(canvas, title, w / 2, h - 0.1 * m - title.font().capHeight(), Paint::white(0.62));
    };
    auto moving = [&](Canvas& canvas) {
        // The bar's colour depends on whether there is a number, so it is drawn here and the
        // face's key needs only the size.
        canvas.fill(Path::roundedRect({w / 2 - 0.16 * m, 0.09 * m, 0.32 * m, barHeight}, barHeight / 2),
                    number ? accent : Paint::white(0.2));
        // Without a number a dimmed dash takes its place.
        const auto line = TextKit::line(number ? std::to_string(*number) : "\u2013", 0.62 * m);
        const double titleCap = TextKit::font(0.12 * m)->capHeight();
        // Centres the digits between the top of the bar and the baseline of the title, which is
        // why the title's cap height is measured again. At 100 by 100 the bar ends at 12.5 and the
        // title's baseline is at 90 less its cap height.
        const double baseline = (h + barTop - 0.1 * m - titleCap) / 2 - line.font().capHeight() / 2;
        TextKit::centred(canvas, line, w / 2, baseline, Paint::white(number ? 1 : 0.45));
    };
    return paintWithFace(w, h, faces, key("gear", w, h), face, moving);
}

Picture elevationProfile(double w, double h, const std::vector<double>& x, const std::vector<double>& y,
                         double position, const std::string& value, const std::optional<std::string>& gain,
                         const std::string& unit, image::Color accent, const FaceCache* faces) {
    const ChartFrame frame(w, h);
    // Surplus values in the longer list are ignored.
    const size_t count = std::min(x.size(), y.size());
    std::vector<Point> points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(frame.map(x[i], y[i]));
    Path line = Path::polyline(points);
    Path area = Path::polyline(points);
    // Drops the ends of the line to the chart's floor to form a fillable shape. The check also
    // protects front() and back() on an empty list.
    if (count >= 2)
        area.lineTo({points.back().x, frame.chart.minY()})
            .lineTo({points.front().x, frame.chart.minY()})
            .close();
    // Draws the whole profile in white only, so the accent is not needed in the key. `moving` then
    // paints the part already covered over it in the accent colour.
    auto face = [&](Canvas& canvas) {
        frame.face(canvas, "ELEVATION");
        if (count < 2) return;
        canvas.fill(area, Paint::white(0.14));
        canvas.stroke(line, Paint::white(0.45), std::max(0.015 * h, 1.0));
    };
    auto moving = [&](Canvas& canvas) {
        frame.value(canvas, "ELEVATION", value, unit, true);
        if (gain) frame.rightText(canvas, *gain + " " + unit, 0);
        if (count < 2) return;
        const double X = frame.chart.minX() + clampedPosition(position) * frame.chart.width;
        canvas.save();
        // Starts 2 units left of the chart so that the stroke's left edge is not cut off.
        canvas.clip(Path::rect({frame.chart.minX() - 2, 0, X - frame.chart.minX() + 2, h}));
        canvas.fill(area, Paint::withAlpha(accent, 0.28));
        canvas.stroke(line, accent, std::max(0.025 * h, 1.5));
        // The clip must end before the dot is drawn, or its right half would be missing.
        canvas.restore();
        double Y = frame.chart.minY();
        for (size_t i = 1; i < count; ++i) {
            // The first point at or beyond X closes the segment holding the dot, which relies on x
            // ascending. Between (10, 30) and (20, 40), X = 14 gives f = 0.4 and Y = 34. Points
            // sharing an x would divide by zero, hence the span check.
            if (points[i].x >= X) {
                const double span = points[i].x - points[i - 1].x;
                const double f = span > 0 ? (X - points[i - 1].x) / span : 0;
                Y = points[i - 1].y + f * (points[i].y - points[i - 1].y);
                break;
            }
        }
        frame.dot(canvas, {X, Y}, accent);
    };
    // A cache lives no longer than the charts' data, so the data's address names the chart.
    const std::string profileKey = key("elevation", w, h) + "|" + dataKey(x.data()) + dataKey(y.data());
    return paintWithFace(w, h, faces, profileKey, face, moving);
}

Picture trace(double w, double h, const TraceChart& chart, image::Color accent, const FaceCache* faces) {
    const ChartFrame frame(w, h);
    // Height at which the filled areas close, given as a fraction of the chart like the points.
    const double yB = frame.chart.minY() + chart.baseline * frame.chart.height;
    Path line, area;
    std::vector<Point> run;
    // Adds the collected run as its own line and its own closed area, so nothing is drawn or
    // filled across a gap. A single point between gaps leaves no mark.
    auto closeRun = [&] {
        if (run.size() >= 2) {
            line.append(Path::polyline(run));
            Path runArea;
            runArea.moveTo({run.front().x, yB});
            for (const Point& point : run)
                runArea.lineTo(point);
            runArea.lineTo({run.back().x, yB}).close();
            area.append(runArea);
        }
        run.clear();
    };
    if (chart.points)
        for (const auto& point : *chart.points) {
            if (point)
                run.push_back(frame.map(*point));
            else
                closeRun();
        }
    // The last run has no gap after it to close it.
    closeRun();
    const std::string heading = format::uppercased(chart.title);
    auto face = [&](Canvas& canvas) {
        frame.face(canvas, heading);
        // A baseline at the floor gets no line of its own.
        if (chart.baseline > 0.01)
            canvas.stroke(Path().moveTo({frame.chart.minX(), yB}).lineTo({frame.chart.maxX(), yB}),
                          Paint::white(0.18), 1);
        canvas.fill(area, Paint::white(0.12));
        // Round joins keep sharp peaks from growing long spikes.
        canvas.setLineJoin(draw::LineJoin::round);
        canvas.stroke(line, Paint::white(0.42), std::max(0.015 * h, 1.0));
    };
    auto moving = [&](Canvas& canvas) {
        frame.value(canvas, heading, chart.value, chart.unit, !chart.unit.empty());
        // The minimum is shown only when it exists and the frame is wide; this order also guards
        // the dereference of chart.low.
        const std::string right = !frame.wide() || !chart.low
                                      ? "MAX " + chart.high
                                      : "MIN " + *chart.low + "  \u00B7  MAX " + chart.high;
        frame.rightText(canvas, right, 0.06 * 0.13 * h);
        canvas.save();
        canvas.clip(
            Path::rect({0, 0, frame.chart.minX() + clampedPosition(chart.position) * frame.chart.width, h}));
        canvas.fill(area, Paint::withAlpha(accent, 0.28));
        canvas.setLineJoin(draw::LineJoin::round);
        canvas.stroke(line, accent, std::max(0.025 * h, 1.5));
        canvas.restore();
        // Drawn after the clip is lifted, so the ring around the high point shows even when the
        // position has not reached it.
        if (chart.highPoint)
            canvas.stroke(Path::circle(frame.map(*chart.highPoint), 0.035 * h), Paint::white(0.85),
                          std::max(0.012 * h, 1.0));
        if (chart.now) frame.dot(canvas, frame.map(*chart.now), accent);
    };
    // The heading is in the key because the face draws it: two traces of the same points under
    // different titles need separate faces.
    const std::string traceKey = key("trace", w, h) + "|" + dataKey(chart.points) + "|" + heading;
    return paintWithFace(w, h, faces, traceKey, face, moving);
}

} // namespace vexa::WidgetPainter
