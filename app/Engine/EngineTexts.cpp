/*
 * Words the engine feature's job lines, badges and analysis sheet, and picks the bike the sheet
 * starts with. The functions depend only on their arguments and the default locale, and they bring
 * odd numbers into range before converting them to integers. The ride texts share one total, and
 * RPM texts go through wholeRPM.
 */
#include "app/Engine/EngineTexts.h"

#include "Core/TimeFormat.h"
#include "app/Files/FileText.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa::app::EngineTexts {

QString jobsPercentLine(double progress) {
    // NaN has to be caught before the clamp, which would let it through to the rounding. Infinity
    // counts as 0 too, not as done; 0.426 gives 43%.
    const double fraction = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    return QStringLiteral("Reading engine sound… %1%").arg(std::lround(fraction * 100));
}

QString jobsNameLine(const std::vector<EngineJob>& jobs) {
    if (jobs.empty()) return {};
    if (jobs.size() == 1) return jobs.front().name;
    // The first job is named and the rest counted: three jobs end in "2 more".
    return QStringLiteral("%1 · %2 more")
        .arg(jobs.front().name, QLocale().toString(qulonglong(jobs.size() - 1)));
}

QString badge(const EngineAnalysis& reading) {
    const auto gears = reading.gearSeconds();
    if (gears.empty()) return reading.hadSpeed() ? QStringLiteral("RPM") : QStringLiteral("RPM · no GPS");
    // Takes the first and last entries as the ends, so it relies on gearSeconds being in gear
    // order. Gaps do not show: 1, 2 and 4 read "gears 1–4".
    if (reading.gearsNamed())
        return QStringLiteral("RPM · gears %1–%2").arg(gears.front().first).arg(gears.back().first);
    return QStringLiteral("RPM · ") + countText(qsizetype(gears.size()), QStringLiteral("gear"));
}

QString badgeHelp(const EngineAnalysis& reading) {
    return QStringLiteral("Engine sound read for %1. Click to tune it.")
        .arg(QString::fromStdString(reading.profile.name));
}

// Cuts toward zero, so 4999.9 gives 4999. Only NaN gives nothing; infinities end at the limits.
std::optional<long long> wholeRPM(double rpm) {
    if (std::isnan(rpm)) return std::nullopt;
    constexpr double top = 9.2e18; // below the largest 64-bit integer, so the cast is defined
    return static_cast<long long>(std::clamp(std::trunc(rpm), -top, top));
}

QString rpmRange(double idle, double max, const QLocale& locale) {
    const auto text = [&](double rpm) {
        const auto whole = wholeRPM(rpm);
        return whole ? locale.toString(*whole) : QStringLiteral("—");
    };
    return text(idle) + QStringLiteral("–") + text(max) + QStringLiteral(" rpm");
}

namespace {
double totalSeconds(const std::vector<SheetRide>& rides) {
    double total = 0;
    for (const SheetRide& ride : rides)
        if (std::isfinite(ride.duration) && ride.duration > 0) total += ride.duration;
    return total;
}
} // namespace

QString sheetRides(const std::vector<SheetRide>& rides) {
    const QString total = QString::fromStdString(TimeFormat::clock(totalSeconds(rides), false));
    if (rides.size() == 1) return rides.front().name + QStringLiteral(" · ") + total;
    return countText(qsizetype(rides.size()), QStringLiteral("ride")) + QStringLiteral(" · ") + total;
}

QString sheetGPS(const std::vector<SheetRide>& rides) {
    const auto withGPS =
        size_t(std::count_if(rides.begin(), rides.end(), [](const SheetRide& r) { return r.hasGPS; }));
    // With no rides both counts are 0, and the second test keeps that from reading as "Yes".
    if (withGPS == rides.size() && !rides.empty())
        return QStringLiteral("Yes: the gears are found from RPM and speed");
    if (withGPS > 0)
        return QStringLiteral("%1 of %2 rides have GPS (the others get RPM only)")
            .arg(QLocale().toString(qulonglong(withGPS)), QLocale().toString(qulonglong(rides.size())));
    return rides.size() == 1 ? QStringLiteral("No GPS in this clip: RPM only, no gears")
                             : QStringLiteral("No GPS in these clips: RPM only, no gears");
}

// Reckons 0.4 s of work per minute of ride, rounded up and never below 3 s. A ride of 600 s gives
// 4 seconds; 10000 s gives 67 s, which rounds up to 2 minutes.
QString estimate(double seconds) {
    const double total = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // The cap keeps the cast to an integer within range for huge totals.
    const double reading = std::min(std::ceil(total / 60 * 0.4), 1e15);
    const auto s = std::max<long long>(static_cast<long long>(reading), 3);
    if (s < 60) return countText(s, QStringLiteral("second"));
    return countText((s + 59) / 60, QStringLiteral("minute"));
}

QString sheetEngine(const EngineProfile& bike, const QLocale& locale) {
    return QString::fromStdString(bike.engineDescription()) + QStringLiteral(" · ") +
           rpmRange(bike.idleRPM, bike.maxRPM, locale);
}

QString sheetGears(const EngineProfile& bike) {
    if (!bike.gearing) return QStringLiteral("Numbered in order (add the bike's gearing to name them)");
    return QStringLiteral("Named from the gearing (%1)")
        .arg(countText(qsizetype(bike.gearing->gears.size()), QStringLiteral("gear")));
}

// The bike of an earlier reading wins over the project's, and that over the first choice. The
// first two are not checked against the choices; the sheet's lookup does that.
std::optional<UUID> initialBike(const std::optional<EngineProfile>& firstRideBike,
                                const std::optional<EngineProfile>& projectBike,
                                const std::vector<EngineProfile>& choices) {
    if (firstRideBike) return firstRideBike->id;
    if (projectBike) return projectBike->id;
    if (!choices.empty()) return choices.front().id;
    return std::nullopt;
}

} // namespace vexa::app::EngineTexts
