#pragma once

#include "Engine/EngineProfile.h"
#include "Telemetry/UnitSystem.h"

#include <QString>
#include <optional>

namespace vexa::app::BikeGearing {

// The bike editor's gearing as the user types it.
struct Texts {
    bool knowsGearing = false;
    QString gears;   // "13:33, 16:30, …", first gear first
    QString primary; // crank : clutch
    QString final;   // front : rear sprocket
    QString tire;    // "140/80-18" or metres around ("2.14")
    bool operator==(const Texts&) const = default;
};

// The texts of a bike's gearing; four empty texts without one.
Texts texts(const EngineProfile& bike);

// Cuts the gears text before its first gear past the most a bike holds
// (EngineProfile::Gearing::mostGears); how many gears were cut.
std::size_t keepGears(QString& gears);

// The gearing the texts describe; nothing while any field does not read or the
// tyre is not more than 0.5 m and less than 4 m around. The toggle is not looked at.
std::optional<EngineProfile::Gearing> read(const Texts& texts);

// "RPM per km/h: 1st 190 · 2nd 140 · …", or the hint of what to fill in.
QString preview(const std::optional<EngineProfile::Gearing>& gearing, UnitSystem units);

// Whether the bike sheet may save the bike: a name that is not blank, an idle
// of at least 200, a maximum above twice the idle and at most 100 000 rpm.
bool canSave(const EngineProfile& bike);
// The name without spaces and tabs at either end.
std::string trimmedName(const std::string& name);
// "2-stroke single · 1500–12000 rpm · 6 gears" (RPM cut toward zero).
QString details(const EngineProfile& bike);
// A bike being added: a fresh id, no name, a 2-stroke single at 1500–10000 rpm.
EngineProfile newBike();

} // namespace vexa::app::BikeGearing
