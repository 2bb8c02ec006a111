#pragma once

#include "Core/UUID.h"
#include "Widgets/OverlayColor.h"
#include "Widgets/OverlayConfig.h"
#include "Widgets/WidgetKind.h"

#include <QColor>
#include <QString>
#include <optional>
#include <vector>

namespace vexa::app::OverlayText {

QString text(std::string_view view);

// The widget rows of each inspector section.
std::vector<WidgetKind> compareKinds();
std::vector<WidgetKind> rideKinds();
std::vector<WidgetKind> riderDataKinds();
std::vector<WidgetKind> motionKinds();
std::vector<WidgetKind> engineKinds();

// "Speedometer: top left. Click to move it."
QString spotHelp(WidgetKind kind, WidgetSlot slot);

// "Full scale 60 km/h": the whole part of the scale and the overlay's unit.
QString fullScale(double gaugeMax, UnitSystem units);
// The next stepper value from `value` by `steps` of 10, within 20...300.
double steppedScale(double value, int steps);

// A colour picked in the dialog, as the overlay stores it: sRGB, opaque; an
// invalid colour becomes orange (1, 0.5, 0).
OverlayColor overlayColor(const QColor& color);
QColor qColor(const OverlayColor& color);
// The rider colour at `index`, padded with the defaults when stored data has fewer.
OverlayColor riderColor(const OverlayConfig& config, size_t index);
// `config` with rider colour `index` set, padding the list first.
void setRiderColor(OverlayConfig& config, size_t index, const OverlayColor& color);

// A zone reference typed by the user, in their locale: a finite number above
// 0, or absent for an empty field and anything else.
std::optional<double> zoneValue(const QString& typed);
// The stored value as the field shows it: empty when absent or unusable.
QString zoneText(std::optional<double> value);

// What the Engine section says about the rides' readings.
struct EngineNote {
    enum class Kind { none, reading, missing, gearsNumbered };
    Kind kind = Kind::none;
    QString text;
    double progress = 0;       // while reading
    std::vector<UUID> missing; // the rides to analyze
};
struct RideReading {
    UUID id;
    bool hasReading = false;
    bool gearsNamed = false;
};
struct QueuedReading {
    UUID id;
    QString name;
    double progress = 0;
};
EngineNote engineNote(const std::vector<RideReading>& rides, const std::vector<QueuedReading>& jobs);

} // namespace vexa::app::OverlayText
