/*
 * Works out how long each timeline clip plays and which moment stands for a clip or a time range.
 * A clip number read from the program arguments by selectClipOption counts from 1, and
 * selectClipTime turns such a number into a time in the montage.
 */
#include "app/Timeline/TimelinePlayback.h"

#include "Core/TimeFormat.h"
#include "app/Core/AppModel.h"
#include "app/Core/ProjectMontage.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

MontageClipTiming clipTiming(const AppModel& model) {
    return model.montageTiming();
}

std::vector<double> clipPlays(const AppModel& model) {
    const FramedMontage& framed = model.posts().framed();
    const std::vector<TimelineClip>& timeline = model.timeline();
    std::vector<double> plays;
    plays.reserve(timeline.size());
    for (size_t i = 0; i < timeline.size(); ++i) {
        const auto start = framed.timing.start(i);
        const auto length = framed.timing.length(i);
        // The frames from the first that shows the clip to the one after its last.
        plays.push_back(start && length ? TimeFormat::frameFrom(*start + *length, framed.frame) -
                                              TimeFormat::frameFrom(*start, framed.frame)
                                        : timeline[i].end - timeline[i].start);
    }
    return plays;
}

// Half way in, but at most 1.5 after lo and no later than 0.05 before hi: 10 to 12 gives 11, 10 to
// 20 gives 11.5.
double telltaleTime(double lo, double hi) {
    const double t = lo + std::min((hi - lo) * 0.5, 1.5);
    return std::min(t, hi - 0.05);
}

// The first argument with the prefix decides, even if a valid one follows. With 3 clips, "3" and
// "+3" give 3, while "0", "-1", "4" and "1.5" give nothing.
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
        // n is at least 1 when the cast is reached, so a negative number cannot turn into a huge
        // count.
        if (!ok || n < 1 || static_cast<unsigned long long>(n) > clipCount) return std::nullopt;
        return static_cast<size_t>(n);
    }
    return std::nullopt;
}

std::optional<double> selectClipTime(const MontageClipTiming& timing, size_t number) {
    // Zero is refused before the subtraction, which would wrap round to the largest size_t.
    if (number < 1) return std::nullopt;
    const auto start = timing.start(number - 1);
    const auto length = timing.length(number - 1);
    if (!start || !length) return std::nullopt;
    return *start + std::min(*length * 0.5, 1.5);
}

} // namespace vexa::app::timeline
