/*
 * Lays out and paints a chart of RPM against road speed. The static geometry function does the
 * scaling, from the ceilings through dots and gear lines to the labels, and needs no widget.
 * paintEvent calls it anew with the current size and then draws the result. show stores copies of
 * its input and asks for a repaint, so a resize needs nothing more from the caller.
 */
#include "app/Engine/GearChart.h"

#include "app/Engine/EngineTexts.h"
#include "app/Engine/EngineTuningEdits.h"
#include "app/Style/InspectStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

constexpr double margin = 4;

// RPM per unit of displayed speed, from RPM per metre per second: one mph is 0.44704 m/s and one
// km/h is 1/3.6 m/s. A line of 360 becomes 100 RPM per km/h, or about 161 per mph.
double perDisplayUnit(double rpmPerMps, UnitSystem units) {
    return units == UnitSystem::imperial ? rpmPerMps * 0.44704 : rpmPerMps / 3.6;
}

} // namespace

std::optional<GearChart::Geometry> GearChart::geometry(const EngineAnalysis& reading,
                                                       const std::vector<double>& hidden, UnitSystem units,
                                                       QSizeF size) {
    Geometry chart;
    const int64_t topRPM =
        reading.rpm.empty() ? 0 : *std::max_element(reading.rpm.begin(), reading.rpm.end());
    // A reading may go above the bike's maximum, so the higher of the two sets the scale.
    chart.rpmCeiling = std::max(reading.profile.maxRPM, double(topRPM));
    // The negated comparison refuses NaN as well; the ceiling is a divisor further down.
    if (!(chart.rpmCeiling > 0) || !std::isfinite(chart.rpmCeiling)) return std::nullopt;

    const int64_t topSpeed =
        reading.speed.empty() ? -1 : *std::max_element(reading.speed.begin(), reading.speed.end());
    // Rounded up to a full ten and at least 10: a top speed of 93 in display units gives 100, 100
    // stays 100, and 3 gives 10. Without any speeds the default of 10 stands.
    if (topSpeed >= 0)
        chart.speedCeiling = std::max(std::ceil(speed(units, double(topSpeed) / 10) / 10) * 10, 10.0);

    const double w = size.width(), h = size.height();
    chart.origin = {margin, h - margin};
    // Widget y grows downwards, so the RPM part is subtracted from the bottom. On a canvas of 208
    // by 158 with ceilings of 100 and 12000, speed 50 at 6000 RPM lands at (104, 79).
    const auto at = [&](double speed, double rpm) {
        return QPointF(speed / chart.speedCeiling * (w - 2 * margin) + margin,
                       (h - margin) - (h - 2 * margin) * std::min(rpm, chart.rpmCeiling) / chart.rpmCeiling);
    };

    for (size_t i = 0; i < reading.rpm.size() && i < reading.speed.size(); i += 3) {
        // Speeds are stored in tenths, so 20 leaves out frames slower than 2.0; frames without an
        // RPM are left out too.
        if (reading.rpm[i] < 1 || reading.speed[i] < 20) continue;
        // A frame the source series does not reach was not heard.
        const bool heard =
            i < reading.source.size() && reading.source[i] == int64_t(EngineAnalysis::Source::heard);
        chart.dots.push_back(
            {at(speed(units, double(reading.speed[i]) / 10), double(reading.rpm[i])), heard});
    }

    for (size_t i = 0; i < reading.lines.size(); ++i) {
        const GearLine& line = reading.lines[i];
        const double perUnit = perDisplayUnit(line.rpmPerMps, units);
        // A skipped line still uses up its index, so the gears after it keep their numbers and
        // colours.
        if (!(perUnit > 0) || !std::isfinite(perUnit)) continue;
        // The line ends at whichever ceiling it meets first. With ceilings of 100 and 12000, a
        // gear of 200 RPM per unit stops at speed 60 and 12000 RPM, one of 100 at speed 100 and
        // 10000 RPM.
        const double endSpeed = std::min(chart.rpmCeiling / perUnit, chart.speedCeiling);
        const double endRPM = std::min(chart.rpmCeiling, perUnit * endSpeed);
        chart.lines.push_back({at(endSpeed, endRPM), reading.gearNumber(int64_t(i)).value_or(1),
                               line.predicted, EngineTuningEdits::isHidden(hidden, line.rpmPerMps)});
    }

    const auto unit = speedUnit(units);
    chart.speedLabel = QStringLiteral("%1 ").arg(EngineTexts::wholeRPM(chart.speedCeiling).value_or(0)) +
                       QString::fromUtf8(unit.data(), qsizetype(unit.size())).toLower();
    // Thousands with the fraction dropped: 12500 reads as 12k.
    chart.rpmLabel =
        QStringLiteral("%1k rpm").arg(EngineTexts::wholeRPM(chart.rpmCeiling / 1000).value_or(0));
    return chart;
}

QColor GearChart::color(int64_t gear) {
    static const QColor colors[] = {{102, 212, 207}, {106, 196, 220}, {100, 210, 255},
                                    {10, 132, 255},  {94, 92, 230},   {191, 90, 242}};
    // Clamped before the subtraction, which keeps the index within 0 to 5: gears 0 and 1 give the
    // first colour, 6 the last, and 7 the first again.
    return colors[(std::max<int64_t>(gear, 1) - 1) % 6];
}

GearChart::GearChart(QWidget* parent) : QWidget(parent) {
    setFixedHeight(150);
    setToolTip(tr("Each dot is a reading (orange: heard clearly); each line a gear."));
}

void GearChart::show(const EngineAnalysis& reading, const std::vector<double>& hidden, UnitSystem units) {
    reading_ = reading;
    hidden_ = hidden;
    units_ = units;
    update();
}

void GearChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor backdrop = palette().color(QPalette::WindowText);
    backdrop.setAlphaF(0.05f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backdrop);
    painter.drawRoundedRect(rect(), 6, 6);
    // Before the first call of show, only the backdrop is painted.
    if (!reading_) return;
    const auto chart = geometry(*reading_, hidden_, units_, size());
    if (!chart) return;

    const QColor secondary = InspectStyle::secondaryColor(this);
    QColor heard(255, 159, 10), faint = secondary;
    heard.setAlphaF(0.45f);
    faint.setAlphaF(0.35f);
    // One fill per colour: an hour's reading has about 12,000 dots.
    QList<QRectF> heardDots, otherDots;
    for (const auto& dot : chart->dots)
        (dot.heard ? heardDots : otherDots).append(QRectF(dot.at - QPointF(1, 1), QSizeF(2, 2)));
    // The faint dots go first, so the ones heard clearly lie on top.
    painter.setBrush(faint);
    painter.drawRects(otherDots);
    painter.setBrush(heard);
    painter.drawRects(heardDots);

    painter.setBrush(Qt::NoBrush);
    for (const auto& line : chart->lines) {
        QColor color = GearChart::color(line.gear);
        color.setAlphaF(line.hidden ? 0.25f : 1.0f);
        QPen pen(color, line.predicted ? 1.0 : 1.8, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Qt counts dash lengths in pen widths, so dividing by the width gives dashes of 4 and
        // gaps of 3 pixels with both the 1.0 and the 1.8 pen.
        if (line.predicted || line.hidden) pen.setDashPattern({4 / pen.widthF(), 3 / pen.widthF()});
        painter.setPen(pen);
        painter.drawLine(chart->origin, line.end);
    }

    QFont small = font();
    small.setPointSizeF(9);
    painter.setFont(small);
    painter.setPen(secondary);
    // Held inside the corners, so a long speed label is never cut by the edge.
    const QRectF inside = QRectF(rect()).adjusted(6, 2, -6, -2);
    painter.drawText(inside, Qt::AlignRight | Qt::AlignBottom, chart->speedLabel);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignTop, chart->rpmLabel);
}

} // namespace vexa::app
