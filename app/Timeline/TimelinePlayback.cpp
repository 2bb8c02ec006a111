#include "app/Timeline/TimelinePlayback.h"

#include "app/Core/AppModel.h"

#include <algorithm>
#include <cmath>

namespace vexa::app::timeline {

MontageClipTiming clipTiming(const AppModel& model) {
    return model.montageTiming();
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

std::optional<double> selectClipTime(const MontageClipTiming& timing, size_t number) {
    if (number < 1) return std::nullopt;
    const auto start = timing.start(number - 1);
    const auto length = timing.length(number - 1);
    if (!start || !length) return std::nullopt;
    return *start + std::min(*length * 0.5, 1.5);
}

} // namespace vexa::app::timeline
