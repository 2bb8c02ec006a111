/*
 * Turns readings, gear lines and hand fixes into the short texts the Engine tab shows. The
 * percentages and rates share one rounding helper, which shows a dash for values that are not
 * finite. The RPM field uses a matching pair, number to write and readNumber to read back. Nothing
 * here keeps state.
 */
#include "app/Engine/EnginePanelTexts.h"

#include "Core/TimeFormat.h"
#include "Lanes/DataLane.h"
#include "app/Engine/EngineTexts.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::EnginePanelTexts {
namespace {

// A whole number in the rider's locale, cut toward zero and saturated; "—" for one that is not finite.
QString wholeTowardZero(double value) {
    // This also guarantees the value dereferenced below, since wholeRPM returns nothing only for
    // NaN.
    if (!std::isfinite(value)) return QStringLiteral("—");
    return QLocale().toString(*EngineTexts::wholeRPM(value));
}

// The same, halves away from zero.
QString whole(double value) {
    // Rounding comes first, so the cut that follows changes nothing: 12.5 becomes 13 and -12.5
    // becomes -13.
    return wholeTowardZero(std::round(value));
}

QString clock(double seconds) {
    return QString::fromStdString(TimeFormat::clock(seconds, true));
}

} // namespace

QString pct(double fraction) {
    return whole(fraction * 100) + QStringLiteral("%");
}

QString summary(const EngineAnalysis::Summary& summary) {
    // Heard and filled can add up to more than 1: 0.70 and 0.35 would leave -0.05, shown as 0%.
    // Each part is rounded alone, so the three need not total 100.
    const double rest = std::max(1 - summary.heard - summary.filled, 0.0);
    return QStringLiteral("Heard %1 · from gear %2 · no reading %3")
        .arg(pct(summary.heard), pct(summary.filled), pct(rest));
}

QString evidenceProgress(double fraction) {
    return QStringLiteral("Reading the sound so it can be tuned… ") + pct(fraction);
}

QString gearName(const EngineAnalysis& reading, size_t index) {
    // An index past the last line also falls through to the plain number.
    if (index < reading.lines.size() && reading.lines[index].gear)
        return QString::fromStdString(DataLane::ordinal(*reading.lines[index].gear));
    return QStringLiteral("Gear %1").arg(index + 1);
}

QString gearRate(const GearLine& line, UnitSystem units) {
    const double perUnit = units == UnitSystem::imperial ? line.rpmPerMph() : line.rpmPerKmh();
    return whole(perUnit) + QStringLiteral(" rpm per ") +
           QString::fromUtf8(speedUnit(units).data(), qsizetype(speedUnit(units).size())).toLower();
}

QString gearOffset(const GearLine& line) {
    // A predicted line shows its origin even if it carries an offset.
    if (line.predicted) return QStringLiteral("from gearing");
    if (!line.offset || !std::isfinite(*line.offset)) return {};
    // The sign is always written, so 0.002 reads "+0%" and -0.03 reads "-3%".
    return QString::asprintf("%+.0f%%", *line.offset * 100);
}

QString number(double value, const QLocale& locale) {
    QLocale plain = locale;
    // Grouping has to go, because readNumber refuses it in the same locale.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(value, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> readNumber(const QString& text, const QLocale& locale) {
    QLocale plain = locale;
    // In an English locale "4,321" is refused rather than read as 4321. The range is not checked
    // here.
    plain.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::vector<FixRow> fixRows(const EngineTuning& tuning, bool gearsNamed) {
    std::vector<FixRow> rows;
    for (const EngineTuning::Pin& pin : tuning.pins) {
        rows.push_back(
            {pin.id, pin.time, QStringLiteral("pin"),
             clock(pin.time) + QStringLiteral(" · ") + wholeTowardZero(pin.rpm) + QStringLiteral(" rpm")});
    }
    for (const EngineTuning::Span& span : tuning.spans) {
        QString kind = QStringLiteral("no engine");
        if (span.gear)
            kind = gearsNamed
                       ? QString::fromStdString(DataLane::ordinal(*span.gear)) + QStringLiteral(" gear")
                       : QStringLiteral("gear %1").arg(*span.gear);
        rows.push_back(
            {span.id, span.start, span.gear ? QStringLiteral("gearshape") : QStringLiteral("speaker.slash"),
             clock(span.start) + QStringLiteral("–") + clock(span.end) + QStringLiteral(" · ") + kind});
    }
    // Times come from files too: one that is not a number sorts last.
    const auto key = [](const FixRow& row) { return std::isnan(row.time) ? INFINITY : row.time; };
    // NaN compares false with every time, which would break the ordering the sort relies on, hence
    // the key. Ties keep their order: a pin at 10 s stays ahead of a span starting at 10 s.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const FixRow& a, const FixRow& b) { return key(a) < key(b); });
    return rows;
}

} // namespace vexa::app::EnginePanelTexts
