/*
 * Turns irregularly timed sensor rows into evenly spaced lane samples and cleans up the result.
 * The binning functions average rows into steps of 1 / rate seconds and leave NaN where nothing
 * landed; the filters then work on such vectors, treating non-finite samples as gaps. They keep
 * the length, so a sample's index still gives its time, except finiteValues, which closes the gaps
 * up. No state is kept between calls.
 */
#include "Lanes/LaneFilters.h"

#include "Lanes/DataLane.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vexa::DataLanes {
namespace {

// At a rate of 10, time 0.25 gives 2.5 and so bin 2. Times before zero or past the last bin give
// nullopt.
std::optional<size_t> binOf(double time, size_t steps) {
    const double k = std::floor(time * rate);
    // Written as a negation so that a NaN time is rejected as well, before the cast to an integer.
    if (!(k >= 0) || k >= static_cast<double>(steps)) return std::nullopt;
    return static_cast<size_t>(k);
}

} // namespace

std::vector<float> bin(const SensorStream& stream, size_t column, size_t steps, const ValueFilter& filter) {
    std::vector<double> sums(steps, 0);
    std::vector<size_t> counts(steps, 0);
    for (size_t r = 0; r < stream.count(); ++r) {
        const auto k = binOf(stream.times[r], steps);
        if (!k) continue;
        float v = static_cast<float>(stream.value(r, column));
        // Checked after narrowing to float, so a double too large for a float is dropped too, and
        // the filter sees only finite values.
        if (!std::isfinite(v)) continue;
        if (filter) {
            const auto kept = filter(v);
            if (!kept) continue;
            v = *kept;
        }
        sums[*k] += v;
        ++counts[*k];
    }
    std::vector<float> means(steps, missing);
    for (size_t k = 0; k < steps; ++k)
        if (counts[k]) means[k] = static_cast<float>(sums[k] / static_cast<double>(counts[k]));
    return means;
}

std::vector<std::vector<float>> binVectors(const SensorStream& stream, const std::vector<size_t>& columns,
                                           size_t steps) {
    std::vector<std::vector<double>> sums(columns.size(), std::vector<double>(steps, 0));
    std::vector<size_t> counts(steps, 0);
    // Checking the highest column alone shows that a row holds all of them.
    const size_t widest = columns.empty() ? 0 : *std::max_element(columns.begin(), columns.end());
    for (size_t r = 0; r < stream.count(); ++r) {
        const auto k = binOf(stream.times[r], steps);
        // Row r occupies offsets[r] up to offsets[r + 1]. With columns 0 and 2, a row of two
        // values starting at 10 ends at 12, and 10 + 2 >= 12 skips it whole, which lets the
        // columns share one count.
        if (!k || stream.offsets[r] + widest >= stream.offsets[r + 1]) continue;
        for (size_t c = 0; c < columns.size(); ++c)
            sums[c][*k] += stream.values[stream.offsets[r] + columns[c]];
        ++counts[*k];
    }
    std::vector<std::vector<float>> means(columns.size(), std::vector<float>(steps, missing));
    for (size_t c = 0; c < columns.size(); ++c)
        for (size_t k = 0; k < steps; ++k)
            if (counts[k]) means[c][k] = static_cast<float>(sums[c][k] / static_cast<double>(counts[k]));
    return means;
}

// With a limit of 2, {5, NaN, NaN, NaN, 7} becomes {5, 5, 5, NaN, 7}. A gap at the start stays, as
// there is no earlier value to hold.
std::vector<float> fillGaps(std::vector<float> values, size_t limit) {
    std::optional<float> last;
    size_t run = 0;
    for (float& v : values) {
        if (std::isfinite(v)) {
            last = v;
            run = 0;
        } else if (last && run++ < limit) {
            v = *last;
        }
    }
    return values;
}

std::vector<float> smooth(const std::vector<float>& values, int radius) {
    if (radius <= 0 || values.size() < 2) return values;
    // Signed, because i - radius goes below zero near the start.
    const ptrdiff_t n = static_cast<ptrdiff_t>(values.size());
    std::vector<float> out(values.size(), missing);
    for (ptrdiff_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) continue;
        double sum = 0;
        int count = 0;
        for (ptrdiff_t j = std::max<ptrdiff_t>(0, i - radius); j <= std::min(n - 1, i + radius); ++j)
            if (std::isfinite(values[j])) sum += values[j], ++count;
        // The count is at least 1, since sample i itself is finite and inside its window. With
        // radius 1, {2, 4, NaN, 9} gives {3, 3, NaN, 9}.
        out[i] = static_cast<float>(sum / count);
    }
    return out;
}

std::vector<float> modeFilter(const std::vector<float>& values, int radius) {
    const ptrdiff_t n = static_cast<ptrdiff_t>(values.size());
    std::vector<float> out(values.size(), missing);
    std::map<float, int> counts;
    for (ptrdiff_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) continue;
        counts.clear();
        for (ptrdiff_t j = std::max<ptrdiff_t>(0, i - radius); j <= std::min(n - 1, i + radius); ++j)
            if (std::isfinite(values[j])) ++counts[values[j]];
        // Starting from the sample's own value and replacing it only on a strictly higher count is
        // what lets it win ties. Between other values that tie, the smallest wins because the map
        // runs in ascending order: 3 amid 1, 1, 2, 2 becomes 1.
        float best = values[i];
        int bestCount = counts[best];
        for (auto [value, count] : counts)
            if (count > bestCount) best = value, bestCount = count;
        out[i] = best;
    }
    return out;
}

size_t gridSteps(double duration) {
    // Rounded up so a partial last step gets a bin: 12.34 s gives 124.
    const double steps = std::ceil(duration * rate);
    // Also catches a NaN duration; the cap below is applied before the cast, so infinity is
    // bounded too.
    if (!(steps >= 1)) return 1;
    return static_cast<size_t>(std::min(steps, 4.0e6));
}

std::vector<float> finiteValues(const std::vector<float>& values) {
    std::vector<float> out;
    for (float v : values)
        if (std::isfinite(v)) out.push_back(v);
    return out;
}

} // namespace vexa::DataLanes
