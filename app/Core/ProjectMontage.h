#pragma once

#include "Render/MontageFrames.h"

#include <optional>
#include <string>

namespace vexa::app {

class AppModel;

// The timeline's montage as the video made with a preset holds it, the
// project's preset where the id names none.
FramedMontage framedMontage(const AppModel& model, const std::optional<std::string>& presetID = std::nullopt);

} // namespace vexa::app
