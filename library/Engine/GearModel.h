#pragma once

#include "Engine/GearLine.h"

#include <optional>
#include <vector>

namespace vexa::GearModel {

// A line found in RPM-per-speed ratios and the share of ratios on it.
struct FoundLine {
    double ratio = 0;
    double share = 0;

    bool operator==(const FoundLine&) const = default;
};

// Peaks of the log-ratio histogram, strongest first; empty below 100 usable ratios.
std::vector<FoundLine> findLines(const std::vector<double>& ratios);

// Found lines merged with the gearing's predicted ratios (first gear first, may
// be absent): numbered lines with unseen gears filled in, highest ratio first.
std::vector<GearLine> lines(const std::vector<FoundLine>& found,
                            const std::optional<std::vector<double>>& predicted);

// Clears every run of one gear shorter than minRun entries.
std::vector<std::optional<int64_t>> steady(const std::vector<std::optional<int64_t>>& gears, size_t minRun);

// Centred mean over window + 1 entries (window / 2 each side), shrinking at the ends.
std::vector<double> movingAverage(const std::vector<double>& values, int window);

} // namespace vexa::GearModel
