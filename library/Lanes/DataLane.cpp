/*
 * Answers questions about a lane's samples and words them for display. Single moments go through
 * index, which maps a time to a sample, and from there to value or text; spans go through window,
 * which extent and peak share. summary describes the whole lane from its finite values only, as a
 * range, an average or shares per class. Non-finite samples count as missing throughout, and class
 * lanes store numbers that label looks up in labels.
 */
#include "Lanes/DataLane.h"

#include "Core/FormatText.h"
#include "platform/format/FixedNumber.h"
#include "platform/format/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace vexa {
namespace {

// Rounded to the nearest whole number, halves away from zero; clamped so huge values never overflow.
long long whole(double value) {
    const double r = std::round(value);
    // The negated test also catches NaN, which becomes the smallest long long. The bound of 9.0e18
    // lies just below 2^63, about 9.22e18, so the cast at the end stays in range.
    if (!(r > -9.0e18))
        return r > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    if (r > 9.0e18) return std::numeric_limits<long long>::max();
    return static_cast<long long>(r);
}

// A value for "%.Nf" with `decimals`, never written as "-0".
double shown(float value, int decimals) {
    return format::unsignedZero(static_cast<double>(value), decimals);
}

std::string plain(double value) {
    return std::to_string(whole(value));
}

std::vector<float> finiteValues(const std::vector<float>& values) {
    std::vector<float> finite;
    finite.reserve(values.size());
    for (float v : values)
        if (std::isfinite(v)) finite.push_back(v);
    return finite;
}

struct Share {
    long long classIndex;
    long long percent;
};

// Shares of each class among the finite values, largest first or by class.
std::vector<Share> classShares(const std::vector<float>& finite, bool byClass, size_t limit) {
    std::map<long long, size_t> counts;
    for (float v : finite)
        ++counts[static_cast<long long>(std::trunc(v))];
    // The map yields classes in ascending order, and the stable sort keeps that order among equal
    // counts.
    std::vector<std::pair<long long, size_t>> ordered(counts.begin(), counts.end());
    if (!byClass)
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](auto& a, auto& b) { return a.second > b.second; });
    // The cut comes before the 1 % test, so a dropped share is not replaced by the next one. By
    // class it keeps the lowest classes, not the largest.
    ordered.resize(std::min(limit, ordered.size()));
    std::vector<Share> shares;
    for (auto [cls, count] : ordered) {
        // Percentages are of all finite values, so the shown ones may add up to less than 100.
        // With 400 values, 3 make 0.75, rounded to 1 and kept; 1 makes 0.25 and is dropped.
        const long long percent =
            whole(static_cast<double>(count) / static_cast<double>(finite.size()) * 100);
        if (percent >= 1) shares.push_back({cls, percent});
    }
    return shares;
}

template <typename Name> std::string joinShares(const std::vector<Share>& shares, Name name) {
    std::string text;
    for (const Share& share : shares) {
        if (!text.empty()) text += " · ";
        text += name(share.classIndex) + " " + std::to_string(share.percent) + "%";
    }
    return text;
}

std::string withUnit(const std::string& number, const std::optional<std::string>& unit) {
    return number + " " + unit.value_or("");
}

} // namespace

std::optional<size_t> DataLane::index(double time) const {
    // Sample i covers the time from i / rate up to (i + 1) / rate. At rate 10, 1.27 s is sample
    // 12; times before 0, past the end or NaN have none.
    const double i = std::floor(time * rate);
    if (!(i >= 0) || i >= static_cast<double>(values.size())) return std::nullopt;
    return static_cast<size_t>(i);
}

std::optional<float> DataLane::value(double time) const {
    const auto i = index(time);
    if (!i || !std::isfinite(values[*i])) return std::nullopt;
    return values[*i];
}

namespace {
// The sample window [lo, hi) of a time window over a series of `length` samples.
std::pair<size_t, size_t> window(double start, double end, double rate, size_t length) {
    const double n = static_cast<double>(length);
    const double lo = std::clamp(std::floor(start * rate), 0.0, n);
    double hi = std::ceil(end * rate);
    // Even a window narrower than one sample yields one: at rate 10, 1.0 to 1.0 gives samples [10,
    // 11). A start at or past the end clamps to length, where both bounds meet and the window is
    // empty.
    if (!(hi >= lo + 1)) hi = lo + 1;
    hi = std::min(hi, n);
    return {static_cast<size_t>(lo), static_cast<size_t>(std::max(hi, lo))};
}
} // namespace

std::optional<DataLane::Extent> DataLane::extent(double start, double end) const {
    const auto [lo, hi] = window(start, end, rate, values.size());
    std::optional<Extent> result;
    for (size_t i = lo; i < hi; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        if (!result) result = Extent{v, v};
        result->min = std::min(result->min, v);
        result->max = std::max(result->max, v);
    }
    return result;
}

std::optional<double> DataLane::largest(const std::vector<ClosedRange>& ranges) const {
    std::optional<double> result;
    for (const ClosedRange& range : ranges) {
        // NaN passes through window's clamp, and casting it to size_t is undefined, so such ranges
        // are skipped.
        if (std::isnan(range.lower) || std::isnan(range.upper)) continue;
        const auto found = extent(range.lower, range.upper);
        if (!found) continue;
        // The sign does not matter: an extent of -40 to 30 counts as 40.
        const double magnitude = std::max(std::abs(double(found->min)), std::abs(double(found->max)));
        result = std::max(result.value_or(0), magnitude);
    }
    return result;
}

std::optional<float> DataLane::peak(const std::optional<std::vector<float>>& series, double start,
                                    double end) const {
    if (!series) return std::nullopt;
    // The window is cut to this series' own length, which may differ from that of values, while
    // the rate is shared.
    const auto [lo, hi] = window(start, end, rate, series->size());
    std::optional<float> best;
    for (size_t i = lo; i < hi; ++i) {
        const float v = (*series)[i];
        if (std::isfinite(v) && (!best || v > *best)) best = v;
    }
    return best;
}

std::string DataLane::label(float classValue) const {
    const double i = std::trunc(static_cast<double>(classValue));
    if (!(i >= 0) || i >= static_cast<double>(labels.size())) return "?";
    return labels[static_cast<size_t>(i)];
}

std::string DataLane::text(double time) const {
    const auto i = index(time);
    if (!i || !std::isfinite(values[*i])) return "—";
    const float v = values[*i];
    switch (kind) {
    case DataLaneKind::lean: {
        // Rounded before the side is chosen, so -0.4 reads 0° rather than 0° left.
        const long long r = whole(std::fabs(v));
        if (r == 0) return "0°";
        return std::to_string(r) + "° " + (v > 0 ? "right" : "left");
    }
    case DataLaneKind::gForce:
        return formatText("%.2f g", shown(v, 2));
    case DataLaneKind::audio: {
        std::string text = formatText("%.0f dB", shown(v, 0));
        // marks may be shorter than values, so its length is tested separately.
        if (marks && *i < marks->size()) {
            const float m = (*marks)[*i];
            if (std::isfinite(m) && m > 0.05f) text += " · wind " + plain(m * 100.0) + "%";
        }
        return text;
    }
    case DataLaneKind::scene:
        return sceneName(label(v));
    case DataLaneKind::brightness:
        return plain(v * 100.0) + "%";
    case DataLaneKind::gradient:
        return formatText("%.1f %%", shown(v, 1));
    case DataLaneKind::rpm: {
        std::string text = number(v) + " rpm";
        if (marks && *i < marks->size() && (*marks)[*i] > 0.5f) text += " (from gear)";
        return text;
    }
    case DataLaneKind::gear:
    case DataLaneKind::sounds:
        return label(v);
    case DataLaneKind::power:
    case DataLaneKind::heartRate:
    case DataLaneKind::cadence:
    case DataLaneKind::elevation:
    case DataLaneKind::temperature:
        return withUnit(number(v), unit);
    }
    return "—";
}

std::string DataLane::summary() const {
    const std::vector<float> finite = finiteValues(values);
    // An empty gear lane carries its reason in unit, so that is shown in place of a summary.
    if (finite.empty()) return kind == DataLaneKind::gear && unit ? *unit : "no data";
    const auto [minIt, maxIt] = std::minmax_element(finite.begin(), finite.end());
    const float lo = *minIt, hi = *maxIt;
    const auto mean = [&] {
        float sum = 0;
        for (float v : finite)
            sum += v;
        return sum / static_cast<float>(finite.size());
    };
    const auto labelOf = [this](long long cls) { return label(static_cast<float>(cls)); };
    switch (kind) {
    case DataLaneKind::lean:
        return plain(std::fabs(lo)) + "° left … " + plain(hi) + "° right";
    case DataLaneKind::gForce:
        return formatText("peak %.1f g", shown(hi, 1));
    case DataLaneKind::audio: {
        // The peak comes from the second series when there is one; if that has no finite value, it
        // falls back to the main series.
        const auto peakSeries = finiteValues(secondary ? *secondary : values);
        const float top = peakSeries.empty() ? hi : *std::max_element(peakSeries.begin(), peakSeries.end());
        return formatText("peak %.0f dB", shown(top, 0));
    }
    case DataLaneKind::scene:
        return joinShares(classShares(finite, false, 3),
                          [&](long long cls) { return sceneName(labelOf(cls)); });
    case DataLaneKind::brightness:
        return "average " + plain(mean() * 100.0) + "%";
    case DataLaneKind::elevation:
    case DataLaneKind::temperature:
        return number(lo) + " – " + withUnit(number(hi), unit);
    case DataLaneKind::gradient:
        return formatText("%.0f %% … %.0f %%", shown(lo, 0), shown(hi, 0));
    case DataLaneKind::rpm: {
        std::vector<float> sorted = finite;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        // Skips about the highest 0.5 %, so single spikes in a long ride do not set the top: 300
        // values give index 298. With one value both indices are 0.
        const size_t top = std::min(n - 1, static_cast<size_t>(static_cast<double>(n) * 0.995));
        return "median " + number(sorted[n / 2]) + " · top " + number(sorted[top]) + " rpm";
    }
    case DataLaneKind::gear:
        return joinShares(classShares(finite, true, 4), labelOf);
    case DataLaneKind::sounds:
        return joinShares(classShares(finite, false, 4), labelOf);
    case DataLaneKind::power:
    case DataLaneKind::heartRate:
    case DataLaneKind::cadence:
        return "avg " + number(mean()) + " · max " + withUnit(number(hi), unit);
    }
    return "no data";
}

std::string DataLane::sceneName(const std::string& code) {
    static const std::pair<const char*, const char*> names[] = {
        {"VEGE", "Vegetation"}, {"URBA", "Urban"}, {"WATR", "Water"},
        {"SNOW", "Snow"},       {"BEAC", "Beach"}, {"INDO", "Indoor"},
    };
    for (auto [key, name] : names)
        if (code == key) return name;
    // Unknown codes, including the "?" of label, are shown as they are.
    return code;
}

std::string DataLane::ordinal(long long number) {
    const char* suffix = "th";
    // A tens digit of 1 keeps th: 12 and 112 give 12th and 112th, while 22 gives 22nd. Negative
    // numbers take th as well.
    if (number >= 0 && (number / 10) % 10 != 1) {
        switch (number % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(number) + suffix;
}

std::string DataLane::number(float value) {
    return format::wholeNumber(whole(value));
}

// Picks the nearest sample without interpolating: p = 0.5 over 4 values gives 1.5, rounded to
// index 2. values is a copy, so sorting leaves the caller's order alone; it must hold no NaN,
// which would break the sort's ordering.
std::optional<float> DataLanes::percentile(std::vector<float> values, double p) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const double last = static_cast<double>(values.size() - 1);
    double i = std::round(p * last);
    // Catches a negative or NaN p; the min below caps one above 1.
    if (!(i >= 0)) i = 0;
    return values[static_cast<size_t>(std::min(i, last))];
}

} // namespace vexa
