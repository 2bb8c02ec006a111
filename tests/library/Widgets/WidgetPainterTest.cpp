/*
 * Draws widgets with WidgetPainter and reads single pixels back, so geometry is checked without
 * stored pictures. The tests repeat the painter's proportions to find where an arc, needle, tick
 * or bar should be, then look for the accent colour there with at, isAccent and accentWidth. If a
 * proportion changes in the painter, the matching formula here has to change too, or the probe
 * lands beside its target. Both dials start at 225 degrees and run clockwise over 270, so a value
 * v of max lies at 225 - v / max × 270.
 */
#include "Widgets/WidgetPainter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <numbers>

namespace vexa {
namespace {

const image::Color orange = Paint::color(OverlayColor::orange());

struct Pixel {
    int b, g, r, a;
};

// The pixel at (x, y) with y counted upwards from the bottom, as painters draw.
Pixel at(const Picture& picture, double x, double y) {
    // Rows are stored from the top down, hence the flip. The coordinates are cut to whole pixels
    // and not checked against the size, so callers must stay within the picture.
    const uint8_t* p = picture->row(picture->height() - 1 - static_cast<int>(y)) + 4 * static_cast<int>(x);
    return {p[0], p[1], p[2], p[3]};
}

// Strong red with little blue is orange. White and grey text fails on the blue, and clear or dark
// ground fails on the red.
bool isAccent(Pixel p) {
    return p.r > 180 && p.b < 90;
}

// A point on a circle about the middle of a square picture, with angles counted anticlockwise from
// the right and y upwards, ready to pass to at().
image::Point polar(double size, double radius, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {size / 2 + radius * std::cos(a), size / 2 + radius * std::sin(a)};
}

TEST(WidgetPainter, NiceGaugeMax) {
    // At lower speeds the top leaves headroom, with the speed at most 92.5 % of it: 18.5 / 20 and
    // 92.5 / 100 are exactly that, so 18.6 and 92.6 move up a step. At 278 that no longer holds
    // and 300 is kept until the speed passes it; 301 goes to 350. Negative or non-finite speeds
    // get the smallest dial.
    const std::pair<double, double> cases[] = {{0, 20},     {18.5, 20}, {18.6, 30}, {92.5, 100},
                                               {92.6, 120}, {277, 300}, {278, 300}, {290, 300},
                                               {301, 350},  {-5, 20},   {NAN, 20},  {INFINITY, 20}};
    for (const auto& [speed, top] : cases)
        EXPECT_EQ(WidgetPainter::niceGaugeMax(speed), top) << speed;
}

TEST(WidgetPainter, SpeedometerArc) {
    const double s = 290;
    // The middle line of the arc: half the size, less half the arc's thickness and the outer
    // margin. For 290 that is 145 - 8.41 - 14.5 = 122.09 pixels, so the probe hits the stroke's
    // centre and not its soft edge.
    const double R = s / 2 - 0.058 * s / 2 - 0.05 * s;
    const auto half = WidgetPainter::speedometer(s, 50, 100, "KM/H", orange);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 290);
    EXPECT_EQ(half->height(), 290);
    auto probe = [&](const Picture& p, double degrees) {
        const auto point = polar(s, R, degrees);
        return at(p, point.x, point.y);
    };
    // 50 of 100 ends at 225 - 135 = 90 degrees. 160 lies before that point on the sweep and is
    // coloured; 20 lies after it.
    EXPECT_TRUE(isAccent(probe(half, 160)));
    EXPECT_FALSE(isAccent(probe(half, 20))) << "beyond the value";
    // 0.05 of 100 would sweep only 0.135 degrees. Nothing is drawn at the start for so small a
    // value, just as for no value.
    EXPECT_FALSE(isAccent(probe(WidgetPainter::speedometer(s, 0.05, 100, "KM/H", orange), 222)));
    EXPECT_FALSE(isAccent(probe(WidgetPainter::speedometer(s, std::nullopt, 100, "KM/H", orange), 222)));
    // 250 on a dial of 200 is held to the end of the scale at -45 degrees, so the probe at -40 is
    // coloured.
    EXPECT_TRUE(isAccent(probe(WidgetPainter::speedometer(s, 250, 200, "KM/H", orange), -40))) << "full arc";

    // Unusable maxima still draw a scale, in bounded time.
    for (double max : {0.0, -10.0, double(NAN), 1e9})
        EXPECT_TRUE(WidgetPainter::speedometer(s, 30, max, "MPH", orange)) << max;

    FaceCache faces;
    // The cache is empty for the first call and holds the face for the second. The two pictures
    // must match byte for byte, and the probe afterwards makes sure the value arc is still drawn
    // over a cached face.
    const auto cached = WidgetPainter::speedometer(s, 50, 100, "KM/H", orange, &faces);
    const auto again = WidgetPainter::speedometer(s, 50, 100, "KM/H", orange, &faces);
    EXPECT_EQ(0, std::memcmp(cached->data(), again->data(), cached->byteCount()));
    EXPECT_TRUE(isAccent(probe(cached, 160)));
}

TEST(WidgetPainter, TachometerNeedleAndScale) {
    const double s = 300;
    const auto red = WidgetPainter::tachometer(s, 13500, 14000, "13,500", false, orange);
    ASSERT_TRUE(red);
    // A(13500) = 225 − 13500 / 14000 × 270.
    const double theta = 225 - 13500.0 / 14000 * 270;
    // 13500 of 14000 is about 96 %, past the 90 % where red begins, and its angle is about -35
    // degrees. At 0.3 of the size the probe sits on the needle, well inside the ring of ticks.
    const auto needle = polar(s, 0.3 * s, theta);
    const auto p = at(red, needle.x, needle.y);
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 120) << "needle in red above 90 %";
    const auto idle = WidgetPainter::tachometer(s, std::nullopt, 14000, "--", false, orange);
    EXPECT_GT(at(idle, s / 2, s / 2).r, 200) << "hub drawn without a value";
    EXPECT_TRUE(WidgetPainter::tachometer(s, 5000, 1e12, "5,000", false, orange)) << "scale held to 30,000";
    EXPECT_TRUE(WidgetPainter::tachometer(s, 5000, NAN, "5,000", true, orange));
}

// The value arc's glow lies under the scale: a major tick inside the arc shows
// as white as without a value. The outline needle of an estimated RPM starts
// under the hub, so nothing of it shows behind the hub.
TEST(WidgetPainter, DialGlowUnderTheScaleAndNoNeedleBehindTheHub) {
    const double s = 300;
    // The same build-up as for the speedometer with a thinner arc: for 300 it is 150 - 6 - 15 =
    // 129. The tick radius then steps inwards past the arc's edge and a small gap to 111.6.
    const double t = 0.04 * s, R = s / 2 - t / 2 - 0.05 * s;
    const double tickRadius = R - t / 2 - 0.018 * s - 0.02 * s; // within a major tick
    const double theta = 225 - 2000.0 / 14000 * 270;            // the 2000 RPM tick
    const auto tick = polar(s, tickRadius, theta);
    FaceCache faces;
    // Runs once without a cache and once with one, because a stored face and a freshly drawn one
    // must both end up above the glow. The casts give the braced list a single type.
    for (const FaceCache* cache :
         {static_cast<const FaceCache*>(nullptr), static_cast<const FaceCache*>(&faces)}) {
        const auto bare = WidgetPainter::tachometer(s, std::nullopt, 14000, "--", false, orange, cache);
        // 9000 sweeps past the 2000 tick, so that tick has the glowing arc right beside it. Orange
        // light would lower its blue, which is why blue is the channel compared.
        const auto glowing = WidgetPainter::tachometer(s, 9000, 14000, "9,000", false, orange, cache);
        const Pixel under = at(bare, tick.x, tick.y), over = at(glowing, tick.x, tick.y);
        EXPECT_GT(under.b, 180);
        EXPECT_NEAR(over.b, under.b, 12) << "tick not tinted by the glow";
    }
    // The same check on the speedometer: the tick for 20 lies at 225 - 54 = 171 degrees, and a
    // value of 80 carries the arc past it.
    const auto speedTick =
        polar(s, s / 2 - 0.058 * s - 0.05 * s - 0.018 * s - 0.02 * s, 225 - 20.0 / 100 * 270);
    EXPECT_NEAR(
        at(WidgetPainter::speedometer(s, 80, 100, "KM/H", orange), speedTick.x, speedTick.y).b,
        at(WidgetPainter::speedometer(s, std::nullopt, 100, "KM/H", orange), speedTick.x, speedTick.y).b, 12);

    const double needleAngle = 225 - 6000.0 / 14000 * 270;
    // A negative radius gives the point opposite the needle, 15 pixels beyond the centre, where a
    // tail would show.
    const auto behind = polar(s, -0.05 * s, needleAngle);
    const auto estimated = WidgetPainter::tachometer(s, 6000, 14000, "6,000", true, orange);
    // The dial without a value is the reference, so the pixel is compared with the bare face and
    // not with a fixed colour.
    const auto none = WidgetPainter::tachometer(s, std::nullopt, 14000, "--", true, orange);
    const Pixel a = at(estimated, behind.x, behind.y), b = at(none, behind.x, behind.y);
    EXPECT_NEAR(a.r, b.r, 6);
    EXPECT_NEAR(a.g, b.g, 6);
    const auto heard = WidgetPainter::tachometer(s, 6000, 14000, "6,000", false, orange);
    EXPECT_GT(at(heard, behind.x, behind.y).g, b.g + 60) << "a heard needle keeps its tail";
}

TEST(WidgetPainter, LeanArc) {
    const double w = 290, h = 150;
    // The radius is limited by height or width, whichever is tighter: here min(90, 75.4), with the
    // centre at (99.4, 24).
    const double R = std::min(0.6 * h, 0.26 * w);
    const image::Point c{0.16 * h + R, 0.16 * h};
    auto probe = [&](const Picture& p, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return at(p, c.x + R * std::cos(a), c.y + R * std::sin(a));
    };
    // Upright is 90 degrees and a lean to the right runs towards smaller angles. 30 covers 90 down
    // to 60, so 75 is coloured and its mirror at 105 is not.
    EXPECT_TRUE(isAccent(probe(WidgetPainter::leanGauge(w, h, 30, orange), 75)));
    EXPECT_FALSE(isAccent(probe(WidgetPainter::leanGauge(w, h, 30, orange), 105)));
    // Held to 60, a left lean ends at 150 degrees, so 145 is still within it. In the next check a
    // lean of 0.4 leaves no accent at the upright mark.
    EXPECT_TRUE(isAccent(probe(WidgetPainter::leanGauge(w, h, -75, orange), 145))) << "clamped to 60 left";
    EXPECT_FALSE(isAccent(probe(WidgetPainter::leanGauge(w, h, 0.4, orange), 90.2)));
}

// Accent coverage summed across one row, in pixels.
double accentWidth(const Picture& picture, double y, double fromX, double toX) {
    double total = 0;
    for (int x = static_cast<int>(fromX); x < static_cast<int>(toX); ++x) {
        const auto p = at(picture, x, y);
        // Adds a share between 0 and 1 for each column instead of counting it as in or out, so a
        // soft edge adds its part and widths that are not whole pixels can be measured. Neutral
        // colours add nothing, as their red and blue are equal.
        total += std::clamp((p.r - p.b) / 229.0, 0.0, 1.0);
    }
    return total;
}

TEST(WidgetPainter, TileBarAndGear) {
    for (double h : {40.0, 30.0, 88.0}) {
        const auto tile = WidgetPainter::statTile(290, h, "Power", "250", "W", orange, false);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->height(), static_cast<int>(h));
        // The bar is 5 % of the height but at least 2 pixels: 4.4 for 88, and 2 for both 40 and
        // 30, where 5 % of 30 would be 1.5. The scan covers just the left part of the tile.
        EXPECT_NEAR(accentWidth(tile, h / 2, 0, 0.32 * h + 4), std::max(0.05 * h, 2.0), 0.6) << h;
    }
    const auto none = WidgetPainter::gear(132, 132, std::nullopt, orange);
    const auto third = WidgetPainter::gear(132, 132, 3, orange);
    // A little above the bottom edge, in the middle of the width, where the bar under the digit
    // is. A gear that is not known has no bar.
    const double barY = 0.09 * 132 + 2;
    EXPECT_FALSE(isAccent(at(none, 66, barY)));
    EXPECT_TRUE(isAccent(at(third, 66, barY)));
}

TEST(WidgetPainter, ChartsFollowThePosition) {
    const double w = 600, h = 112;
    const double p = 0.14 * h;
    // The heights are all 0.5, so the line runs level and this one row follows it across the whole
    // chart.
    const double chartY = 0.7 * p + 0.5 * 0.5 * h; // middle of the chart
    const std::vector<double> xs = {0, 0.5, 1}, ys = {0.5, 0.5, 0.5};
    // Positions outside 0..1 are held to the ends. At -0.3 nothing has been passed and the row has
    // no accent; at 1.7 it is coloured almost all the way, with 60 pixels allowed for the insets
    // and the ends.
    const auto start = WidgetPainter::elevationProfile(w, h, xs, ys, -0.3, "120", "+10", "M", orange);
    const auto end = WidgetPainter::elevationProfile(w, h, xs, ys, 1.7, "120", "+10", "M", orange);
    EXPECT_LT(accentWidth(start, chartY, p + 20, w - p - 20), 1);
    EXPECT_GT(accentWidth(end, chartY, p + 20, w - p - 20), w - 2 * p - 60);

    // Present, absent, present, present: the lone first point draws nothing.
    const std::vector<std::optional<image::Point>> points = {image::Point{0, 0.5}, std::nullopt,
                                                             image::Point{0.5, 0.5}, image::Point{1, 0.5}};
    WidgetPainter::TraceChart chart{.title = "Speed",
                                    .points = &points,
                                    .position = 1,
                                    .value = "30",
                                    .unit = "KM/H",
                                    .low = "0",
                                    .high = "40",
                                    .now = std::nullopt,
                                    .highPoint = std::nullopt,
                                    .baseline = 0};
    const auto trace = WidgetPainter::trace(w, h, chart, orange);
    const double chartWidth = w - 2 * p;
    // The first scan covers the lone point and the gap up to 0.45 of the width; the second starts
    // at 0.55, past the point where the line begins again at 0.5. The gap must not be bridged by a
    // line from the first point.
    EXPECT_LT(accentWidth(trace, chartY, p + 2, p + 0.45 * chartWidth), 1);
    EXPECT_GT(accentWidth(trace, chartY, p + 0.55 * chartWidth, w - p - 2), 0.3 * chartWidth);
    EXPECT_TRUE(WidgetPainter::trace(300, 100, chart, orange)) << "narrow trace without heading";
}

TEST(WidgetPainter, LabelSize) {
    // Layout asks for the size before a picture exists, so labelSize and label have to agree; the
    // picture rounds the width up so the last part of a letter isn't cut off.
    const auto size = WidgetPainter::labelSize(54, "Anna", std::string("Ride A"));
    const auto picture = WidgetPainter::label(54, "Anna", std::string("Ride A"), orange);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), static_cast<int>(std::ceil(size.width)));
    EXPECT_GT(size.width, 54 * 1.5);
    // The dot is centred half the height in from the left, which is (27, 27) for a label 54 high.
    EXPECT_TRUE(isAccent(at(picture, 27, 27))) << "the rider's dot";
}

} // namespace
} // namespace vexa
