/*
 * Finds gear lines in a cloud of RPM-per-speed ratios and matches them to the gearing. findLines
 * smooths a logarithmic histogram and returns its peaks, tallest first, and lines depends on that
 * order when it drops duplicates and octaves and hands out gear numbers. steady works separately,
 * on a finished sequence of gears per frame, and removes brief runs.
 */
#include "Engine/GearModel.h"

#include <algorithm>
#include <cmath>

namespace vexa::GearModel {
namespace {

constexpr size_t fewestRatios = 100;
constexpr double histogramStart = 3.912023005428146; // ln 50
constexpr double binWidth = 0.005;
// 921 bins of 0.005 span about ln 100, so the histogram covers ratios from 50 to about 5000.
constexpr int bins = 921;
constexpr double leastProminence = 0.08;
constexpr double memberReach = 0.02955880224154443; // ln 1.03
constexpr double leastShare = 0.02;
constexpr double sameLine = 0.058268908123975824;      // ln 1.06
constexpr double predictedReach = 0.08617769624105241; // ln 1.09

double logDistance(double a, double b) {
    return std::abs(std::log(a / b));
}

} // namespace

std::vector<double> movingAverage(const std::vector<double>& values, int window) {
    if (window < 2 || values.empty()) return values;
    const size_t n = values.size(), half = size_t(window / 2);
    std::vector<double> sums(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + values[i];
    std::vector<double> result(n);
    for (size_t i = 0; i < n; ++i) {
        // A window of 7 takes three values each side. At the ends the average is over fewer
        // values.
        const size_t from = i >= half ? i - half : 0, to = std::min(i + half, n - 1);
        result[i] = (sums[to + 1] - sums[from]) / double(to - from + 1);
    }
    return result;
}

std::vector<FoundLine> findLines(const std::vector<double>& ratios) {
    std::vector<double> kept;
    std::copy_if(ratios.begin(), ratios.end(), std::back_inserter(kept),
                 [](double r) { return r > 0 && std::isfinite(r); });
    // Too few ratios would make chance clusters look like peaks, so no lines are reported.
    if (kept.size() < fewestRatios) return {};

    std::vector<double> histogram(bins, 0);
    for (double r : kept) {
        // A ratio of 100 gives (4.605 - 3.912) / 0.005 = 138.6, so bin 138. Ratios outside the
        // histogram are skipped here but still count in the total that shares are taken from.
        const double b = std::trunc((std::log(r) - histogramStart) / binWidth);
        if (b >= 0 && b <= bins - 1) histogram[size_t(b)] += 1;
    }
    const auto s = movingAverage(histogram, 7);
    const double peak = *std::max_element(s.begin(), s.end());
    if (!(peak > 0)) return {};

    struct Record {
        FoundLine line;
        double height;
    };
    std::vector<Record> records;
    for (size_t i = 1; i + 1 < size_t(bins); ++i) {
        // At least as high as the left neighbour but strictly higher than the right one, so a flat
        // top counts once, at its last bin.
        if (!(s[i] > 0 && s[i] >= s[i - 1] && s[i] > s[i + 1])) continue;
        // Prominence: walk each way until a higher bin or the edge, noting the lowest value, and
        // measure from the higher of the two lows. A peak of 10 with lows of 4 and 7 stands out by
        // 3, enough when the tallest peak is 20, as 8 per cent of that is 1.6.
        double leftFloor = s[i], rightFloor = s[i];
        for (size_t k = i; k-- > 0 && s[k] <= s[i];)
            leftFloor = std::min(leftFloor, s[k]);
        for (size_t k = i + 1; k < size_t(bins) && s[k] <= s[i]; ++k)
            rightFloor = std::min(rightFloor, s[k]);
        if (s[i] - std::max(leftFloor, rightFloor) < leastProminence * peak) continue;
        const double u = std::exp((double(i) + 0.5) * binWidth + histogramStart);
        // Members are counted from the ratios themselves, not the smoothed bins. One ratio may
        // belong to two close peaks, so shares need not add up to 1.
        const auto members = std::count_if(kept.begin(), kept.end(),
                                           [u](double r) { return std::abs(std::log(r / u)) < memberReach; });
        const double share = double(members) / double(kept.size());
        if (share < leastShare) continue;
        records.push_back({{u, share}, s[i]});
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.height > b.height; });
    std::vector<FoundLine> found;
    for (const auto& record : records)
        found.push_back(record.line);
    return found;
}

std::vector<GearLine> lines(const std::vector<FoundLine>& found,
                            const std::optional<std::vector<double>>& predicted) {
    std::vector<double> pred;
    if (predicted)
        std::copy_if(predicted->begin(), predicted->end(), std::back_inserter(pred),
                     [](double r) { return r > 0; });

    const auto near = [](double ratio, const std::vector<double>& to, double reach) {
        return std::any_of(to.begin(), to.end(), [&](double t) { return logDistance(ratio, t) < reach; });
    };
    std::vector<FoundLine> accepted;
    std::vector<double> acceptedRatios;
    for (const auto& line : found) {
        // Taller peaks come first, so of two lines within 6 per cent the taller one stays.
        if (near(line.ratio, acceptedRatios, sameLine)) continue;
        const bool vouched = near(line.ratio, pred, predictedReach);
        // Tracking pulses can lock on to double or half the true frequency, which shows up as a
        // false line. With 100 accepted, 205 is dropped as its double unless the gearing predicts
        // a gear within 9 per cent of it.
        const bool octave = std::any_of(acceptedRatios.begin(), acceptedRatios.end(), [&](double a) {
            return logDistance(line.ratio, 2 * a) < sameLine || logDistance(line.ratio, a / 2) < sameLine;
        });
        if (octave && !vouched) continue;
        accepted.push_back(line);
        acceptedRatios.push_back(line.ratio);
    }

    std::vector<GearLine> result;
    if (!pred.empty()) {
        std::vector<bool> used(pred.size(), false);
        std::vector<double> factors;
        // Each line takes the nearest gear still free, the tallest peak choosing first. A line
        // with no free gear within reach is left out of the numbered result.
        for (const auto& line : accepted) {
            std::optional<size_t> nearest;
            for (size_t g = 0; g < pred.size(); ++g)
                if (!used[g] &&
                    (!nearest || logDistance(line.ratio, pred[g]) < logDistance(line.ratio, pred[*nearest])))
                    nearest = g;
            if (!nearest || !(logDistance(line.ratio, pred[*nearest]) <= predictedReach)) continue;
            used[*nearest] = true;
            // The relative error of the prediction: a line at 210 for a predicted 200 gives 0.05.
            const double offset = line.ratio / pred[*nearest] - 1;
            factors.push_back(offset + 1);
            result.push_back({line.ratio, int64_t(*nearest) + 1, false, offset, line.share});
        }
        if (!factors.empty()) {
            std::sort(factors.begin(), factors.end());
            // The middle factor, the upper one for an even count, corrects the gears not found for
            // an error shared by the whole gearing, such as tyre size, without letting one bad
            // match decide.
            const double scale = factors[factors.size() / 2];
            for (size_t g = 0; g < pred.size(); ++g)
                if (!used[g]) result.push_back({scale * pred[g], int64_t(g) + 1, true, std::nullopt, 0});
        }
    }
    // Reached without a prediction, or when no line matched one: the found lines are then kept
    // unnumbered.
    if (result.empty())
        for (const auto& line : accepted)
            result.push_back({line.ratio, std::nullopt, false, std::nullopt, line.share});
    // Steepest first, which puts the lowest gear at position 0. Callers that count gears by
    // position depend on this order.
    std::stable_sort(result.begin(), result.end(),
                     [](const GearLine& a, const GearLine& b) { return a.rpmPerMps > b.rpmPerMps; });
    return result;
}

std::vector<std::optional<int64_t>> steady(const std::vector<std::optional<int64_t>>& gears, size_t minRun) {
    std::vector<std::optional<int64_t>> result = gears;
    for (size_t start = 0; start < gears.size();) {
        size_t end = start + 1;
        while (end < gears.size() && gears[end] == gears[start])
            ++end;
        // Runs are measured on the input and cleared in the copy, so clearing one cannot join its
        // neighbours. With a minimum of 3, the gears 1 1 1 2 1 1 keep the first three and lose the
        // rest.
        if (gears[start] && end - start < minRun)
            std::fill(result.begin() + ptrdiff_t(start), result.begin() + ptrdiff_t(end), std::nullopt);
        start = end;
    }
    return result;
}

} // namespace vexa::GearModel
