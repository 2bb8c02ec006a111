/*
 * Supplies the wording, colour conversions and number parsing behind the overlay inspector, and
 * picks the one note the engine section shows. The functions share no state: setRiderColor changes
 * the config it is given, and the others only return new values. Numbers that reach a clamp, a
 * cast or a label are tested for being finite first, because stored or typed data may hold NaN or
 * infinity. riderColor and setRiderColor fill gaps by the same rule, so a colour that was only
 * displayed stays the same once the list is padded.
 */
#include "app/Inspect/OverlayText.h"

#include "Telemetry/UnitSystem.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vexa::app::OverlayText {

QString text(std::string_view view) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

std::vector<WidgetKind> compareKinds() {
    using enum WidgetKind;
    return {speedometer, timer, odometer, averageSpeed, map, gap, label};
}

namespace {

// The result keeps the order of singleWidgetKinds, so that list decides the order of the rows
// within a section.
std::vector<WidgetKind> singleKindsOf(WidgetGroup wanted) {
    std::vector<WidgetKind> kinds;
    for (WidgetKind kind : singleWidgetKinds)
        if (group(kind) == wanted) kinds.push_back(kind);
    return kinds;
}

} // namespace

std::vector<WidgetKind> rideKinds() {
    return singleKindsOf(WidgetGroup::ride);
}
std::vector<WidgetKind> riderDataKinds() {
    return singleKindsOf(WidgetGroup::rider);
}
std::vector<WidgetKind> motionKinds() {
    return singleKindsOf(WidgetGroup::motion);
}
std::vector<WidgetKind> engineKinds() {
    return singleKindsOf(WidgetGroup::engine);
}

QString spotHelp(WidgetKind kind, WidgetSlot slot) {
    return text(title(kind)) + QStringLiteral(": ") + text(title(slot)).toLower() +
           QStringLiteral(". Click to move it.");
}

QString fullScale(double gaugeMax, UnitSystem units) {
    // The fraction is cut off, not rounded, so 59.9 reads as 59; NaN or infinity reads as 0. The
    // clamp below keeps the cast to qint64 within range for huge values.
    const double whole = std::isfinite(gaugeMax) ? std::trunc(gaugeMax) : 0;
    return QStringLiteral("Full scale %1 %2")
        .arg(static_cast<qint64>(std::clamp(whole, -1e15, 1e15)))
        .arg(text(speedUnit(units)).toLower());
}

double steppedScale(double value, int steps) {
    // An unusable value steps from 60. Values are not snapped to tens: 63 with one step gives 73,
    // while 295 gives 305 and is held at 300. A negative count steps down.
    const double start = std::isfinite(value) ? value : 60;
    return std::clamp(start + 10.0 * steps, 20.0, 300.0);
}

OverlayColor overlayColor(const QColor& color) {
    if (!color.isValid()) return {1.0, 0.5, 0.0, 1.0};
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), 1.0};
}

QColor qColor(const OverlayColor& color) {
    auto unit = [](double value) {
        // std::clamp would let NaN through, so the finite test has to come first. The alpha of the
        // stored colour is not carried over; the result is opaque.
        return static_cast<float>(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0);
    };
    return QColor::fromRgbF(unit(color.r), unit(color.g), unit(color.b));
}

OverlayColor riderColor(const OverlayConfig& config, size_t index) {
    if (index < config.riderColors.size()) return config.riderColors[index];
    const auto defaults = OverlayConfig().riderColors;
    // An index beyond the defaults takes the last default colour, which relies on the default list
    // not being empty.
    return defaults[std::min(index, defaults.size() - 1)];
}

void setRiderColor(OverlayConfig& config, size_t index, const OverlayColor& color) {
    const auto defaults = OverlayConfig().riderColors;
    // The list grows to at least two entries even for index 0. Setting index 3 on a list of one
    // appends defaults for 1, 2 and 3, and then 3 is overwritten.
    while (config.riderColors.size() <= std::max<size_t>(index, 1))
        config.riderColors.push_back(defaults[std::min(config.riderColors.size(), defaults.size() - 1)]);
    config.riderColors[index] = color;
}

std::optional<double> zoneValue(const QString& typed) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    // The user's locale has the first say, so its reading wins where both would accept the text.
    // The C locale then catches a number typed with a decimal point where the locale uses a comma.
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

QString zoneText(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0) return {};
    // Six significant digits without trailing zeros: 250.0 shows as 250 and 82.5 as 82.5.
    return QLocale().toString(*value, 'g', 6);
}

// The cases are tried in order and the first match returns: a running job, then rides without a
// reading, then numbered gears. An empty ride list matches none of them and leaves the kind at
// none.
EngineNote engineNote(const std::vector<RideReading>& rides, const std::vector<QueuedReading>& jobs) {
    auto isRide = [&](const UUID& id) {
        return std::any_of(rides.begin(), rides.end(),
                           [&](const RideReading& ride) { return ride.id == id; });
    };
    // Jobs for rides outside this list are passed over, and the first match in queue order is
    // reported.
    auto active =
        std::find_if(jobs.begin(), jobs.end(), [&](const QueuedReading& job) { return isRide(job.id); });
    EngineNote note;
    if (active != jobs.end()) {
        const double progress = std::isfinite(active->progress) ? std::clamp(active->progress, 0.0, 1.0) : 0;
        note.kind = EngineNote::Kind::reading;
        note.progress = progress;
        // Both values go into one arg call, which replaces them in a single pass, so a ride name
        // containing "%2" is left as it is. A progress of 0.456 shows as 46%.
        note.text = QStringLiteral("Reading the engine sound of %1… %2%")
                        .arg(active->name, QString::number(std::lround(progress * 100)));
        return note;
    }
    for (const RideReading& ride : rides)
        if (!ride.hasReading) note.missing.push_back(ride.id);
    if (!note.missing.empty()) {
        note.kind = EngineNote::Kind::missing;
        note.text = rides.size() == 1 ? QStringLiteral("This ride has no engine reading yet.")
                                      : QStringLiteral("%1 of %2 rides have no engine reading yet.")
                                            .arg(QLocale().toString(qulonglong(note.missing.size())),
                                                 QLocale().toString(qulonglong(rides.size())));
        return note;
    }
    // Reached only when no ride lacks a reading; one ride with unnamed gears is enough for the
    // hint.
    if (std::any_of(rides.begin(), rides.end(),
                    [](const RideReading& ride) { return ride.hasReading && !ride.gearsNamed; })) {
        note.kind = EngineNote::Kind::gearsNumbered;
        note.text = QStringLiteral(
            "Gears are numbered in the order they were found (1 = lowest used). Add the bike's "
            "gearing in Settings ▸ Bikes and analyze again to show its real gears.");
    }
    return note;
}

} // namespace vexa::app::OverlayText
