#pragma once

#include "Engine/EngineAnalysis.h"
#include "Engine/EngineEvidence.h"
#include "Project/Ride.h"

#include <memory>
#include <stop_token>

namespace vexa::RideEngine {

// The ride's chapters as the engine sound analysis reads them.
std::vector<EngineEvidence::Chapter> chapters(const Ride& ride);

// The evidence of the ride's sound and GPS; a job (Core/Job.h) like EngineEvidence::read.
std::shared_ptr<const EngineEvidence> readEvidence(const Ride& ride, const EngineProfile& profile,
                                                   bool useGPS, std::stop_token stop = {},
                                                   const Progress& progress = {});

// The identity of the ride's files as they are on disk now.
EngineAnalysis::Clip clip(const Ride& ride);

// Whether a stored reading belongs to the ride (same file names and duration).
bool matches(const EngineAnalysis& reading, const Ride& ride);

// A whole reading in one call, as a job (Core/Job.h): the evidence (its
// progress scaled to 0…0.92), tracking and the ride's clip.
EngineAnalysis analyze(const Ride& ride, const EngineProfile& profile, const EngineTuning& tuning,
                       bool useGPS, std::stop_token stop = {}, const Progress& progress = {});

} // namespace vexa::RideEngine
