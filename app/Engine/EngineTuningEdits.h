#pragma once

#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"

#include <optional>
#include <vector>

namespace vexa::app::EngineTuningEdits {

// A gear line counts as hidden when a stored value lies within a factor of 1.02 of it.
bool isHidden(const std::vector<double>& hidden, double rpmPerMps);
// Drops every stored value that matches the line, then stores the line's own
// value at the end when `hide` is set; false, and nothing changed, when the
// hidden lines are as many as a reading holds.
bool setHidden(EngineTuning& tuning, double rpmPerMps, bool hide);

enum class RangeEnd { idle, max };
// The bike with one end of its RPM range changed, or nothing when the value is
// not a usable RPM or the maximum would not stay above twice the idle.
std::optional<EngineProfile> withRange(const EngineProfile& bike, RangeEnd end, double rpm);

// The five settings back at their defaults, the fixes and hidden lines kept.
EngineTuning restoredSettings(const EngineTuning& tuning);
// The bike's RPM range as the saved bike of the same id has it; unchanged when
// no choice has that id.
EngineProfile restoredRange(const EngineProfile& bike, const std::vector<EngineProfile>& choices);

// Where the pin editor starts: the reading at the playhead, else half the
// bike's maximum, else 4000; whole, halves away from zero.
double pinDefault(std::optional<double> rpmAtPlayhead, const std::optional<EngineProfile>& bike);
// A pin needs a usable RPM of at least 300.
bool canPin(double rpm);

// Whether In and Out leave out more than one second of the ride.
bool hasInOut(double clipStart, double clipEnd, double duration);

} // namespace vexa::app::EngineTuningEdits
