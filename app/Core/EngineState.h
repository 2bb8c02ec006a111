#pragma once

#include "Engine/EngineProfile.h"
#include "app/Core/ModelRequests.h"

#include <optional>
#include <vector>

namespace vexa::app {

// The engine-sound readings as the views see them: the project's bike, the
// queue of readings, the sheet asked for and the evidence read last.
// EngineJobs runs the work.
struct EngineState {
    std::optional<EngineProfile> projectBike;
    std::vector<EngineJob> engineJobs;
    TaskHandle engineTask;
    std::optional<EngineSheetRequest> engineSheet;
    std::optional<RideEvidence> engineEvidence;
    std::optional<EvidenceProgress> evidenceLoading;
};

} // namespace vexa::app
