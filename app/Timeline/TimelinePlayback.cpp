#include "app/Timeline/TimelinePlayback.h"

#include "app/Core/AppModel.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

namespace {

constexpr double shortestSegment = 0.1; // the montage leaves out entries this long or shorter

bool hasLane(const std::optional<double>& duration) {
    return duration && *duration > shortestSegment;
}

} // namespace

MontageTiming clipTiming(const AppModel& model) {
    return MontageTiming(model.timelineDurations(), model.resolvedTransitions());
}

std::optional<size_t> laneIndex(const std::vector<std::optional<double>>& segmentDurations, size_t selected) {
    if (selected >= segmentDurations.size() || !hasLane(segmentDurations[selected])) return std::nullopt;
    return static_cast<size_t>(std::count_if(
        segmentDurations.begin(), segmentDurations.begin() + static_cast<std::ptrdiff_t>(selected), hasLane));
}

double telltaleTime(double lo, double hi) {
    const double t = lo + std::min((hi - lo) * 0.5, 1.5);
    return std::min(t, hi - 0.05);
}

std::optional<size_t> selectClipOption(const QStringList& arguments, size_t clipCount) {
    const QString prefix = QStringLiteral("--select-clip=");
    for (const QString& argument : arguments) {
        if (!argument.startsWith(prefix)) continue;
        const QString rest = argument.mid(prefix.size());
        // An optional sign, then digits only: no blanks, no fractions.
        const QString digits =
            rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-')) ? rest.mid(1) : rest;
        if (digits.isEmpty() ||
            !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        bool ok = false;
        const qlonglong n = rest.toLongLong(&ok); // fails on overflow
        if (!ok || n < 1 || static_cast<unsigned long long>(n) > clipCount) return std::nullopt;
        return static_cast<size_t>(n);
    }
    return std::nullopt;
}

std::optional<double> selectClipTime(const MontageTiming& timing, size_t number) {
    if (number < 1 || number > timing.starts.size() || number > timing.durations.size()) return std::nullopt;
    const size_t i = number - 1;
    return timing.starts[i] + std::min(timing.durations[i] * 0.5, 1.5);
}

} // namespace vexa::app::timeline
