#pragma once

#include "Engine/EngineAnalysis.h"
#include "Engine/EngineEvidence.h"

#include <vector>

namespace vexa::EngineTracking {

// Turns a ride's evidence into an engine reading for one bike and one tuning:
// best paths through the scores before and after the gear, span and pin
// priors, gear lines from RPM against GPS speed, heard or filled per frame,
// resampled to 10 frames a second. Pure: the evidence is only read. The
// result has no clip.
EngineAnalysis track(const EngineEvidence& evidence, const EngineProfile& profile,
                     const EngineTuning& tuning);

// Centred moving average over window / 2 values each side, in single precision.
std::vector<float> smooth(const std::vector<float>& values, int window);

// The value at the truncated percentile p of the sorted values; 0 for none.
float percentile(std::vector<float> values, double p);

// Jump cost per ten per cent of frequency for a smoothing setting.
float jumpCost(double smoothing);
// Smoothed salience at or above this counts as heard.
float heardThreshold(double readings);

} // namespace vexa::EngineTracking
