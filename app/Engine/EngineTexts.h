#pragma once

#include "Engine/EngineAnalysis.h"
#include "app/Core/ModelRequests.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::EngineTexts {

// "Reading engine sound… 29%": the percent rounded, halves away from zero.
QString jobsPercentLine(double progress);
// The ride being read, and "Ride 3 · 2 more" while others wait.
QString jobsNameLine(const std::vector<EngineJob>& jobs);

// "RPM · gears 1–5", "RPM · 4 gears", "RPM", "RPM · no GPS".
QString badge(const EngineAnalysis& reading);
// "Engine sound read for KTM 300. Click to tune it."
QString badgeHelp(const EngineAnalysis& reading);

// A whole number of RPM for display: the fraction dropped, saturated to the
// range of a 64-bit integer; nothing for a value that is not a number.
std::optional<long long> wholeRPM(double rpm);
// "1500–12000 rpm" in the locale's digits, "—" for a value that is not a number.
QString rpmRange(double idle, double max, const QLocale& locale);

// The Analyze Engine Sound sheet's lines.
struct SheetRide {
    QString name;
    double duration = 0; // s, the whole ride
    bool hasGPS = false; // the camera's own GPS
};
// "Morning loop · 12:04", or "3 rides · 1:02:05".
QString sheetRides(const std::vector<SheetRide>& rides);
QString sheetGPS(const std::vector<SheetRide>& rides);
// About 0.4 s of reading per minute of footage: "3 seconds" at least, minutes from 60 s on.
QString estimate(double seconds);
// "2-stroke single · 1,500–12,000 rpm"
QString sheetEngine(const EngineProfile& bike, const QLocale& locale);
QString sheetGears(const EngineProfile& bike);
// The bike the sheet starts with: the one the first ride was last read with,
// else the project's, else the first choice (which may then match no choice).
std::optional<UUID> initialBike(const std::optional<EngineProfile>& firstRideBike,
                                const std::optional<EngineProfile>& projectBike,
                                const std::vector<EngineProfile>& choices);

} // namespace vexa::app::EngineTexts
