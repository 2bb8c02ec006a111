/*
 * Draws the rider label, speedometer, tachometer and lean gauge as pictures. Each gauge is split
 * into a face that does not depend on the reading and a moving part that does, both handed to
 * paintWithFace with a key built from the face's inputs. The two round dials also draw their ticks
 * through stillLayer from inside the moving part, so the layers come out as face, arc, scale,
 * number. The label has no such layers and is drawn directly.
 */
#include "Widgets/WidgetPainter.h"

#include "Widgets/WidgetText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vexa::WidgetPainter {
namespace {

using draw::Canvas;
using draw::Path;
using image::Point;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// Degrees run from the positive x axis towards positive y, so 90 lies at centre.y + radius. A
// negative radius gives the point on the opposite side, which the tachometer needle uses for its
// tail.
Point along(Point centre, double radius, double degrees) {
    return {centre.x + radius * std::cos(radians(degrees)), centre.y + radius * std::sin(radians(degrees))};
}

// The clockwise flag must agree with the angles: callers pass true when they fall, as from 225 to
// -45, and false when they rise.
Path arc(Point centre, double radius, double fromDegrees, double toDegrees, bool clockwise) {
    Path path;
    path.moveTo(along(centre, radius, fromDegrees));
    return path.arc(centre, radius, radians(fromDegrees), radians(toDegrees), clockwise);
}

Path segment(Point from, Point to) {
    Path path;
    return path.moveTo(from).lineTo(to);
}

// Puts a bar before each number so that neighbouring values cannot run together, as 1, 23 and 12,
// 3 would.
std::string sizeKey(const char* kind, std::initializer_list<double> numbers) {
    std::string key = kind;
    for (double n : numbers)
        key += "|" + WidgetText::keyNumber(n);
    return key;
}

void dialFace(Canvas& canvas, double s) {
    canvas.fill(Path::circle({s / 2, s / 2}, (s - 2) / 2), Paint::panel);
    canvas.stroke(Path::circle({s / 2, s / 2}, (s - 3) / 2), Paint::hairline, 1);
}

struct TickSteps {
    double minor;
    double major;
};

// Major is twice minor in every case, so every second tick gets a label. A maximum of 60 gives
// steps of 10 and 20, with labels 0, 20, 40 and 60.
TickSteps speedTicks(double maxValue) {
    if (maxValue <= 40) return {5, 10};
    if (maxValue <= 100) return {10, 20};
    if (maxValue <= 160) return {20, 40};
    if (maxValue <= 50 * maxTicks) return {50, 100};
    // A scale far above any road speed still gets a readable number of ticks.
    const double major = std::pow(10, std::ceil(std::log10(maxValue / 10)));
    // Rounding maxValue / 10 up to a power of ten leaves at most 20 minor steps: 25000 would give
    // a major step of 10000 and a minor one of 5000.
    return {major / 2, major};
}

} // namespace

// Returns the first listed scale that covers v plus 8 %: 55 becomes 59.4 and gives 60, while 56
// becomes 60.48 and gives 80. Non-finite and negative values give 20. Past the list, v itself is
// rounded up to a multiple of 50.
double niceGaugeMax(double v) {
    if (!std::isfinite(v)) v = 0;
    const double a = v * 1.08;
    for (double step : {20, 30, 40, 50, 60, 80, 100, 120, 140, 160, 200, 250, 300})
        if (step >= a) return step;
    return std::ceil(v / 50) * 50;
}

// Must use the same fonts and gaps as label, which draws into this size. With h = 40 the title
// starts at 38.8 and the width is 50 plus the title, leaving 11.2 free on the right, with or
// without a subtitle.
image::Size labelSize(double h, const std::string& title, const std::optional<std::string>& subtitle) {
    double width = 0.5 * h + 0.3 * h + TextKit::line(title, 0.36 * h).width() + 0.45 * h;
    if (subtitle) width += 0.25 * h + TextKit::line(*subtitle, 0.28 * h, false).width();
    return {width, h};
}

Picture label(double h, const std::string& title, const std::optional<std::string>& subtitle,
              image::Color color) {
    const image::Size size = labelSize(h, title, subtitle);
    auto canvas = Paint::context(size.width, size.height);
    if (!canvas) return nullptr;
    Paint::panelRect(*canvas, {0, 0, size.width, size.height}, 0.5 * h);
    canvas->fill(Path::circle({0.5 * h, 0.5 * h}, 0.17 * h), color);
    const auto titleLine = TextKit::line(title, 0.36 * h);
    canvas->drawText(titleLine, {0.97 * h, 0.5 * h - titleLine.font().capHeight() / 2}, Paint::white(1));
    if (subtitle) {
        const auto sub = TextKit::line(*subtitle, 0.28 * h, false);
        canvas->drawText(sub, {0.97 * h + titleLine.width() + 0.25 * h, 0.5 * h - sub.font().capHeight() / 2},
                         Paint::white(0.7));
    }
    return Paint::finish(*canvas);
}

Picture speedometer(double s, std::optional<double> value, double maxValue, const std::string& unit,
                    image::Color accent, const FaceCache* faces) {
    // maxValue is a divisor and the end of the tick loop, so zero, negative or non-finite scales
    // fall back to 20.
    if (!(std::isfinite(maxValue) && maxValue > 0)) maxValue = niceGaugeMax(0);
    const Point c{s / 2, s / 2};
    const double t = 0.058 * s;
    // Keeps the whole stroke 0.05 s inside the edge: with s = 200, t is 11.6 and R is 84.2, so the
    // band spans 78.4 to 90.
    const double R = s / 2 - t / 2 - 0.05 * s;
    auto face = [&](Canvas& canvas) {
        dialFace(canvas, s);
        canvas.setLineCap(draw::LineCap::round);
        canvas.stroke(arc(c, R, 225, -45, true), Paint::white(0.16), t);
        TextKit::centred(canvas, TextKit::line(unit, 0.06 * s, true, 0.006 * s), s / 2, s / 2 - 0.235 * s,
                         Paint::white(0.75));
    };
    // The scale lies over the value arc's glow.
    auto scale = [&](Canvas& canvas) {
        const auto [minor, major] = speedTicks(maxValue);
        const double ro = R - t / 2 - 0.018 * s;
        // The small slack keeps the tick at maxValue despite rounding.
        for (double v = 0; v <= maxValue + 1e-6; v += minor) {
            const bool isMajor = std::fmod(v, major) < 1e-6;
            const double theta = 225 - (v / maxValue) * 270;
            const double ri = ro - (isMajor ? 0.045 : 0.022) * s;
            canvas.stroke(segment(along(c, ro, theta), along(c, ri, theta)),
                          Paint::white(isMajor ? 0.85 : 0.4), (isMajor ? 0.011 : 0.007) * s);
            if (isMajor)
                TextKit::centredAt(canvas, TextKit::line(WidgetText::whole(v), 0.052 * s),
                                   along(c, ri - 0.05 * s, theta), Paint::white(0.7));
        }
    };
    // The key must hold every input of face and scale, here s, maxValue and unit. The reading and
    // accent stay out, as only the moving part uses them.
    const std::string key = sizeKey("speedometer", {s, maxValue}) + unit;
    auto moving = [&](Canvas& canvas) {
        canvas.setLineCap(draw::LineCap::round);
        // A reading above maxValue fills the arc while the number still shows it in full. Negative
        // and NaN readings fail the test below and draw no arc.
        const double f = std::min(value.value_or(0) / maxValue, 1.0);
        if (f > 0.001) {
            canvas.withShadow(0.045 * s, accent, [&](Canvas& target) {
                target.stroke(arc(c, R, 225, 225 - f * 270, true), accent, t);
            });
        }
        drawLayer(canvas, stillLayer(s, s, faces, key + "|scale", scale));
        const auto text = TextKit::line(value ? WidgetText::whole(*value) : WidgetText::missing, 0.25 * s);
        TextKit::centred(canvas, text, s / 2, s / 2 - text.font().capHeight() / 2 + 0.01 * s,
                         Paint::white(1));
    };
    return paintWithFace(s, s, faces, key, face, moving);
}

Picture tachometer(double s, std::optional<double> rpm, double M, const std::string& text, bool estimated,
                   image::Color accent, const FaceCache* faces) {
    if (!(M <= maxTachometerRPM)) M = maxTachometerRPM; // NaN too
    const Point c{s / 2, s / 2};
    const double t = 0.04 * s;
    const double R = s / 2 - t / 2 - 0.05 * s;
    // Maps engine speed to an angle from 225 down to -45: with M = 10000, 5000 lies at 90 and 9000
    // at -18. Readings at or above M, and a NaN ratio, stop at -45.
    auto A = [M](double r) {
        const double ratio = r / M;
        if (!(ratio < 1)) return -45.0;
        return 225 - std::clamp(ratio, 0.0, 1.0) * 270;
    };
    auto face = [&](Canvas& canvas) {
        dialFace(canvas, s);
        canvas.setLineCap(draw::LineCap::butt);
        canvas.stroke(arc(c, R, 225, A(M), true), Paint::white(0.16), t);
        canvas.stroke(arc(c, R, A(0.9 * M), A(M), true), Paint::withAlpha(Paint::redline, 0.55), t);
        TextKit::centred(canvas, TextKit::line("\u00D71000 RPM", 0.04 * s, true, 0.08 * 0.04 * s), s / 2,
                         s / 2 - 0.155 * s, Paint::white(0.55));
    };
    // The scale lies over the value arc's glow.
    auto scale = [&](Canvas& canvas) {
        if (!(M + 1e-6 >= 0)) return;
        canvas.setLineCap(draw::LineCap::butt);
        // Labels are thousands, and above 12000 only every other one is printed, so a scale of
        // 14000 shows 0, 2, 4 and so on up to 14.
        const double labelStep = M > 12000 ? 2000 : 1000;
        const double ro = R - t / 2 - 0.018 * s;
        for (double v = 0; v <= M + 1e-6; v += 500) {
            const bool isMajor = std::fmod(v, 1000) < 1e-6;
            const bool red = v >= 0.9 * M - 1e-6;
            const double ri = ro - (isMajor ? 0.045 : 0.022) * s;
            const image::Color color = red ? Paint::redline : Paint::white(isMajor ? 0.85 : 0.4);
            canvas.stroke(segment(along(c, ro, A(v)), along(c, ri, A(v))), color,
                          (isMajor ? 0.011 : 0.007) * s);
            if (std::fmod(v, labelStep) < 1e-6)
                TextKit::centredAt(canvas, TextKit::line(WidgetText::whole(v / 1000), 0.058 * s),
                                   along(c, ri - 0.05 * s, A(v)), red ? Paint::redline : Paint::white(0.75));
        }
    };
    const std::string key = sizeKey("tachometer", {s, M});
    auto moving = [&](Canvas& canvas) {
        const bool turning = rpm && *rpm > 0;
        if (turning) {
            canvas.setLineCap(draw::LineCap::butt);
            auto arcs = [&](Canvas& target) {
                // The arc is split at 90 % of M: at 9500 of 10000 the accent runs to -18 degrees
                // and the redline colour on to -31.5. Butt caps let the parts meet without an
                // overlap, which would show in the translucent colours of an estimate.
                target.stroke(arc(c, R, 225, A(std::min(0.9 * M, *rpm)), true),
                              estimated ? Paint::withAlpha(accent, 0.45) : accent, t);
                if (*rpm > 0.9 * M)
                    target.stroke(arc(c, R, A(0.9 * M), A(*rpm), true),
                                  estimated ? Paint::withAlpha(Paint::redline, 0.6) : Paint::redline, t);
            };
            if (estimated)
                arcs(canvas);
            else
                canvas.withShadow(0.035 * s, accent, arcs);
        }
        drawLayer(canvas, stillLayer(s, s, faces, key + "|scale", scale));
        TextKit::centred(canvas, TextKit::line(text, 0.125 * s), s / 2, s / 2 - 0.37 * s,
                         Paint::white(!rpm || estimated ? 0.55 : 1));
        if (turning) {
            const double theta = A(*rpm);
            const Point tip = along(c, R - 0.2 * t, theta);
            // The outline of an estimated needle starts under the hub, so nothing of it shows behind.
            const Point base = along(c, estimated ? 0.0 : -0.06 * s, theta);
            const Point side{-std::sin(radians(theta)) * 0.018 * s, std::cos(radians(theta)) * 0.018 * s};
            Path needle;
            needle.moveTo(tip)
                .lineTo({base.x + side.x, base.y + side.y})
                .lineTo({base.x - side.x, base.y - side.y});
            needle.close();
            canvas.withShadow(0.02 * s, {0, 0, 0, 0.6}, [&](Canvas& target) {
                if (estimated) {
                    target.setLineJoin(draw::LineJoin::round);
                    target.stroke(needle, Paint::white(0.75), 0.007 * s);
                } else {
                    target.fill(needle, *rpm > 0.9 * M ? Paint::redline : Paint::white(0.97));
                }
            });
        }
        // Painted after the needle so that the hub covers its middle; a measured needle's tail
        // reaches 0.06 s and shows past the hub's 0.04 s.
        canvas.fill(Path::circle(c, 0.04 * s), Paint::white(0.95));
        canvas.fill(Path::circle(c, 0.018 * s), accent);
    };
    return paintWithFace(s, s, faces, key, face, moving);
}

Picture leanGauge(double w, double h, std::optional<double> degrees, image::Color accent,
                  const FaceCache* faces) {
    const double R = std::min(0.6 * h, 0.26 * w);
    const Point c{0.16 * h + R, 0.16 * h};
    const double t = 0.045 * h;
    auto face = [&](Canvas& canvas) {
        Paint::panelRect(canvas, {0, 0, w, h}, 0.14 * h);
        const auto title = TextKit::line("LEAN", 0.1 * h, true, 0.012 * h);
        canvas.drawText(title, {0.12 * h, h - 0.1 * h - title.font().capHeight()}, Paint::white(0.62));
        canvas.setLineCap(draw::LineCap::round);
        canvas.stroke(arc(c, R, 150, 30, true), Paint::white(0.16), t);
        // Lean is positive to the right, so 90 - lean puts it on the clockwise side: 30 lies at 60
        // degrees and -30 at 120.
        for (int lean = -60; lean <= 60; lean += 15) {
            const bool major = lean % 30 == 0;
            const double outer = R - 0.9 * t;
            const double inner = outer - (major ? 0.07 : 0.04) * h;
            canvas.stroke(segment(along(c, outer, 90 - lean), along(c, inner, 90 - lean)),
                          Paint::white(major ? 0.7 : 0.35), 0.012 * h);
        }
    };
    auto moving = [&](Canvas& canvas) {
        canvas.setLineCap(draw::LineCap::round);
        if (degrees) {
            // Limits only the needle and arc to the 60 degrees of the scale; the number uses the
            // unclamped reading, so a lean of 70 shows 70 with the needle at the end.
            const double d = std::isnan(*degrees) ? 0 : std::clamp(*degrees, -60.0, 60.0);
            if (std::abs(d) > 0.5)
                canvas.withShadow(0.04 * h, accent, [&](Canvas& target) {
                    target.stroke(arc(c, R, 90, 90 - d, d > 0), accent, t);
                });
            canvas.stroke(segment(c, along(c, R - 1.4 * t, 90 - d)), Paint::white(0.95), 0.022 * h);
        }
        canvas.fill(Path::circle(c, 0.03 * h), Paint::white(0.95));
        // The middle between the dial's right edge and the panel's, moved 0.04 h further: for w =
        // 240 and h = 100 that is 188 + 4 = 192.
        const double x = 0.04 * h + (w + c.x + R) / 2;
        TextKit::centred(
            canvas,
            TextKit::line(degrees ? WidgetText::whole(std::abs(*degrees)) + "\u00B0" : WidgetText::missing,
                          0.3 * h),
            x, 0.42 * h, Paint::white(1));
        std::string side;
        if (degrees) side = std::abs(*degrees) < 1 ? "LEVEL" : *degrees > 0 ? "RIGHT" : "LEFT";
        TextKit::centred(canvas, TextKit::line(side, 0.1 * h, true, 0.012 * h), x, 0.42 * h - 1.8 * 0.1 * h,
                         Paint::white(0.7));
    };
    return paintWithFace(w, h, faces, sizeKey("lean", {w, h}), face, moving);
}

} // namespace vexa::WidgetPainter
