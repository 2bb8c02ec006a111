#pragma once

#include "Core/UUID.h"
#include "Engine/EngineAnalysis.h"
#include "Engine/EngineTuning.h"
#include "Telemetry/UnitSystem.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::EnginePanelTexts {

// A fraction as a whole percent, halves away from zero: "13%".
QString pct(double fraction);
// "Heard 70% · from gear 35% · no reading 0%"; the rest is never below 0.
QString summary(const EngineAnalysis::Summary& summary);
// "Reading the sound so it can be tuned… 42%"
QString evidenceProgress(double fraction);

// The ordinal of the line's gear ("2nd"), or "Gear 3" for the third line without one.
QString gearName(const EngineAnalysis& reading, size_t index);
// "6 rpm per km/h", "9 rpm per mph".
QString gearRate(const GearLine& line, UnitSystem units);
// "from gearing", "-3%", "+0%", or nothing.
QString gearOffset(const GearLine& line);

// An RPM field's text in the locale, without grouping: "4321.7" or "4321,7".
QString number(double value, const QLocale& locale);
// What the user typed, read in the locale; grouping separators are refused.
std::optional<double> readNumber(const QString& text, const QLocale& locale);

// One pin or span of the fixes list.
struct FixRow {
    UUID id;
    double time = 0; // the pin's time, or the span's start
    QString symbol;  // icon name
    QString text;    // "1:23.4 · 4500 rpm", "0:10.0–0:20.5 · no engine"
    bool operator==(const FixRow&) const = default;
};
// Pins, then spans, each in its own order, stably sorted by time.
std::vector<FixRow> fixRows(const EngineTuning& tuning, bool gearsNamed);

} // namespace vexa::app::EnginePanelTexts
