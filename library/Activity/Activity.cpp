#include "Activity/Activity.h"

#include "Core/TextCap.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vexa {

namespace {

constexpr double mergeWindow = 0.001;         // seconds; closer points are one row
constexpr double firstLapAfter = 1;           // seconds; earlier lap marks restate the start
constexpr double maxFixSpeed = 80;            // m/s; a faster step between fixes is a jump
constexpr double recordingGap = 10;           // seconds; wider holes add no distance nor slope
constexpr double speedHalfWindow = 2.5;       // seconds each side
constexpr double standingSpeed = 0.5;         // m/s of net progress; a slow push uphill makes twice that
constexpr std::size_t altitudeHalfWindow = 5; // rows each side
constexpr double gradeHalfRun = 20;           // metres each side
constexpr double gradeMinRun = 8;             // metres
constexpr double gradeLimit = 40;             // percent
constexpr double holdNearRow = 1.5;           // seconds a lone value is held

bool finite(double v) {
    return std::isfinite(v);
}

template <class Series> bool anyFinite(const Series& series) {
    return std::any_of(series.begin(), series.end(), finite);
}

double seconds(Date date, Date start) {
    return (date - start).count();
}

// Minima and maxima of a distance column over ranges of rows, to find where a
// gradient window ends in logarithmic time. A plain walk would be quadratic
// over a long standstill, where every row lies within the window.
class DistanceExtremes {
  public:
    // Only the inner nodes are kept: the leaves are the column itself, read
    // through lo() and hi(), so a long activity's tree is half the size.
    explicit DistanceExtremes(const std::vector<double>& distance) : distance_(distance) {
        const std::size_t n = distance.size();
        while (size_ < n)
            size_ *= 2;
        lo_.resize(size_);
        hi_.resize(size_);
        for (std::size_t node = size_ - 1; node > 0; --node) {
            lo_[node] = std::min(lo(2 * node), lo(2 * node + 1));
            hi_[node] = std::max(hi(2 * node), hi(2 * node + 1));
        }
    }

    // The last row before `end` whose distance is below `limit` or missing.
    std::optional<std::size_t> lastBelow(std::size_t end, double limit) const {
        std::size_t l = size_;
        std::size_t r = size_ + end;
        std::array<std::size_t, 64> lefts;
        std::size_t leftCount = 0;
        for (; l < r; l /= 2, r /= 2) {
            if (l & 1) lefts[leftCount++] = l++;
            if (r & 1)
                if (lo(--r) < limit)
                    return descend(r, [&](std::size_t a, std::size_t b) { return lo(b) < limit ? b : a; });
        }
        while (leftCount > 0)
            if (std::size_t node = lefts[--leftCount]; lo(node) < limit)
                return descend(node, [&](std::size_t a, std::size_t b) { return lo(b) < limit ? b : a; });
        return std::nullopt;
    }

    // The first row from `begin` on whose distance is above `limit` or missing.
    std::optional<std::size_t> firstAbove(std::size_t begin, double limit) const {
        std::size_t l = size_ + begin;
        std::size_t r = 2 * size_;
        std::array<std::size_t, 64> rights;
        std::size_t rightCount = 0;
        for (; l < r; l /= 2, r /= 2) {
            if (l & 1)
                if (hi(l++) > limit)
                    return descend(l - 1,
                                   [&](std::size_t a, std::size_t b) { return hi(a) > limit ? a : b; });
            if (r & 1) rights[rightCount++] = --r;
        }
        while (rightCount > 0)
            if (std::size_t node = rights[--rightCount]; hi(node) > limit)
                return descend(node, [&](std::size_t a, std::size_t b) { return hi(a) > limit ? a : b; });
        return std::nullopt;
    }

  private:
    // A row without a distance closes a window from either side; the rows
    // past the last close none.
    double lo(std::size_t node) const {
        if (node < size_) return lo_[node];
        const std::size_t row = node - size_;
        if (row >= distance_.size()) return std::numeric_limits<double>::infinity();
        return finite(distance_[row]) ? distance_[row] : -std::numeric_limits<double>::infinity();
    }
    double hi(std::size_t node) const {
        if (node < size_) return hi_[node];
        const std::size_t row = node - size_;
        if (row >= distance_.size()) return -std::numeric_limits<double>::infinity();
        return finite(distance_[row]) ? distance_[row] : std::numeric_limits<double>::infinity();
    }

    // Walks from a matching node down to the matching leaf `pick` prefers.
    template <class Pick> std::size_t descend(std::size_t node, Pick pick) const {
        while (node < size_)
            node = pick(2 * node, 2 * node + 1);
        return node - size_;
    }

    const std::vector<double>& distance_;
    std::size_t size_ = 1;
    std::vector<double> lo_;
    std::vector<double> hi_;
};

// Metres a second over 2.5 s each side of every row, `metres(a, b)` from the
// window's first row to its last.
template <typename Metres> std::vector<double> windowRate(const std::vector<double>& times, Metres metres) {
    std::vector<double> rate(times.size(), Activity::missing);
    std::size_t a = 0;
    std::size_t b = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        while (times[i] - times[a] > speedHalfWindow)
            ++a;
        if (b < i) b = i;
        while (b + 1 < times.size() && times[b + 1] - times[i] <= speedHalfWindow)
            ++b;
        const double covered = metres(a, b);
        if (finite(covered) && times[b] > times[a]) rate[i] = covered / (times[b] - times[a]);
    }
    return rate;
}

// Negative where the distance falls.
std::vector<double> distanceRate(const std::vector<double>& times, const std::vector<double>& distance) {
    return windowRate(times, [&](std::size_t a, std::size_t b) { return distance[b] - distance[a]; });
}

// The altitude at `at` on the least-squares line through the rows in
// [lo, hi] with a finite altitude, against their distance; their mean where
// they share one distance. It stays within their altitudes, as a smoothed
// altitude never reads beyond those it smooths.
double altitudeOnLine(const std::vector<double>& altitude, const std::vector<double>& distance,
                      std::size_t lo, std::size_t hi, double at) {
    double count = 0;
    double meanX = 0;
    double meanY = 0;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (std::size_t r = lo; r <= hi; ++r)
        if (finite(altitude[r])) {
            meanX += distance[r] - at;
            meanY += altitude[r];
            ++count;
            lowest = std::min(lowest, altitude[r]);
            highest = std::max(highest, altitude[r]);
        }
    meanX /= count;
    meanY /= count;
    double sxx = 0;
    double sxy = 0;
    for (std::size_t r = lo; r <= hi; ++r)
        if (finite(altitude[r])) {
            const double dx = distance[r] - at - meanX;
            sxx += dx * dx;
            sxy += dx * (altitude[r] - meanY);
        }
    const double onLine = sxx > 0 ? meanY - sxy / sxx * meanX : meanY;
    return std::clamp(onLine, lowest, highest);
}

// The columns as a build makes them, before they are kept.
struct ActivityRows {
    std::vector<double> times;
    std::vector<double> lat;
    std::vector<double> lon;
    std::array<std::vector<double>, activityMetricCount> channels;

    std::size_t count() const { return times.size(); }
    bool hasPosition() const { return anyFinite(lat); }
    bool has(ActivityMetric metric) const { return anyFinite(channels[metricIndex(metric)]); }
    std::vector<double>& operator[](ActivityMetric metric) { return channels[metricIndex(metric)]; }
};

std::vector<double> derivedDistance(const ActivityRows& rows) {
    const std::vector<double>& times = rows.times;
    const std::vector<double>& lat = rows.lat;
    const std::vector<double>& lon = rows.lon;
    std::vector<double> distance(rows.count(), Activity::missing);
    if (rows.hasPosition()) {
        std::optional<std::size_t> reference;
        double total = 0;
        for (std::size_t i = 0; i < rows.count(); ++i) {
            if (!finite(lat[i]) || !finite(lon[i])) continue;
            if (!reference) {
                distance[i] = 0;
                reference = i;
                continue;
            }
            double d = geo::distance(lat[*reference], lon[*reference], lat[i], lon[i]);
            double dt = times[i] - times[*reference];
            if (d > maxFixSpeed * std::max(dt, 1.0)) continue;
            total += d;
            distance[i] = total;
            reference = i;
        }
        return distance;
    }
    if (!rows.has(ActivityMetric::speed)) return distance;
    const auto& speed = rows.channels[metricIndex(ActivityMetric::speed)];
    double total = 0;
    distance[0] = 0;
    for (std::size_t j = 1; j < rows.count(); ++j) {
        double dt = times[j] - times[j - 1];
        if (finite(speed[j - 1]) && finite(speed[j]) && dt < recordingGap)
            total += (speed[j - 1] + speed[j]) / 2 * dt;
        distance[j] = total;
    }
    return distance;
}

std::vector<double> derivedSpeed(const ActivityRows& rows) {
    std::vector<double> speed =
        distanceRate(rows.times, rows.channels[metricIndex(ActivityMetric::distance)]);
    for (double& v : speed)
        if (finite(v)) v = std::max(0.0, v);
    return speed;
}

std::vector<double> derivedGrade(const ActivityRows& rows) {
    const std::vector<double>& times = rows.times;
    const std::vector<double>& lat = rows.lat;
    const std::vector<double>& lon = rows.lon;
    const std::vector<double>& altitude = rows.channels[metricIndex(ActivityMetric::altitude)];
    const std::vector<double>& distance = rows.channels[metricIndex(ActivityMetric::distance)];
    const std::size_t n = rows.count();
    // A rider standing still piles rows onto one spot: averaged by rows they
    // drag the altitude around a set-off towards the spot, and altitude drift
    // over a stop is no slope. So standing rows are left out of the smoothed
    // altitude and get no gradient, and a run never reaches over a stop: it
    // ends at the last moving row before one and starts at the first after.
    // A row stands when the rider makes less progress around it than a slow
    // walk: the straight line between the window's ends where both have a
    // position, as a receiver standing still wanders, which adds distance but
    // goes nowhere, and a slow climb does not; else the distance covered, whose
    // fall is a fault of the file, not a stop.
    const std::vector<double> progress = windowRate(times, [&](std::size_t a, std::size_t b) {
        const bool placed = finite(lat[a]) && finite(lon[a]) && finite(lat[b]) && finite(lon[b]);
        return placed ? geo::distance(lat[a], lon[a], lat[b], lon[b]) : distance[b] - distance[a];
    });
    std::vector<bool> stands(n);
    for (std::size_t i = 0; i < n; ++i)
        stands[i] = finite(distance[i]) && progress[i] >= 0 && progress[i] < standingSpeed;
    // The altitude at each moving row, read off a line fitted against the
    // distance over the moving rows up to 5 rows each side. A mean would read
    // the altitude at the middle of its rows, which next to a stop or a file's
    // end lies behind the row; a line reads it at the row. The rows reach
    // over no stop, no row without a distance, no hole in the recording and
    // no fall or jump in the distance, where altitude against distance is no
    // line; a jump by the rule of derivedDistance(). False where either
    // distance is missing:
    const auto steps = [&](std::size_t earlier, std::size_t later) {
        const double rise = distance[later] - distance[earlier];
        const double gap = times[later] - times[earlier];
        return gap <= recordingGap && rise >= 0 && rise <= maxFixSpeed * std::max(gap, 1.0);
    };
    std::vector<double> smoothed(n, Activity::missing);
    for (std::size_t i = 0; i < n; ++i) {
        if (stands[i] || !finite(altitude[i]) || !finite(distance[i])) continue;
        std::size_t lo = i;
        std::size_t hi = i;
        while (lo > 0 && i - lo < altitudeHalfWindow && !stands[lo - 1] && steps(lo - 1, lo))
            --lo;
        while (hi + 1 < n && hi - i < altitudeHalfWindow && !stands[hi + 1] && steps(hi, hi + 1))
            ++hi;
        smoothed[i] = altitudeOnLine(altitude, distance, lo, hi, distance[i]);
    }
    std::vector<double> grade(n, Activity::missing);
    const DistanceExtremes extremes(distance);
    // The nearest standing row before each row, and after it, followed along
    // with the rows rather than listed for every one.
    std::optional<std::size_t> standingBefore;
    std::size_t standingAfter = 0; // n when none
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && stands[i - 1]) standingBefore = i - 1;
        if (standingAfter <= i) {
            standingAfter = i + 1;
            while (standingAfter < n && !stands[standingAfter])
                ++standingAfter;
        }
        if (!finite(distance[i]) || !finite(smoothed[i])) continue;
        // The run reaches back and ahead over rows with a distance no more than
        // 20 m from this row's, stopping at the first row that is not, and
        // before a standing row.
        auto before = extremes.lastBelow(i, distance[i] - gradeHalfRun);
        auto after = extremes.firstAbove(i + 1, distance[i] + gradeHalfRun);
        std::size_t j = before ? *before + 1 : 0;
        std::size_t k = after ? *after - 1 : n - 1;
        // Where no row lies within 20 m on a side, as at road speed or with
        // sparse recording, the run takes the next row on that side, unless a
        // jump or a hole in the recording lies between: across one the road
        // may have crossed a hill.
        if (j == i && i > 0 && steps(i - 1, i)) j = i - 1;
        if (k == i && i + 1 < n && steps(i, i + 1)) k = i + 1;
        if (standingBefore) j = std::max(j, *standingBefore + 1);
        if (standingAfter < n) k = std::min(k, standingAfter - 1);
        double run = distance[k] - distance[j];
        if (run > gradeMinRun && finite(smoothed[j]) && finite(smoothed[k]))
            grade[i] = std::clamp(100 * (smoothed[k] - smoothed[j]) / run, -gradeLimit, gradeLimit);
    }
    return grade;
}

// Derives distance (from positions, else from speed), speed (from distance)
// and gradient (from altitude over distance), each only when missing.
void fillDerived(ActivityRows& rows) {
    if (rows.count() < 2) return;
    if (!rows.has(ActivityMetric::distance)) rows[ActivityMetric::distance] = derivedDistance(rows);
    if (!rows.has(ActivityMetric::speed) && rows.has(ActivityMetric::distance))
        rows[ActivityMetric::speed] = derivedSpeed(rows);
    if (!rows.has(ActivityMetric::grade) && rows.has(ActivityMetric::altitude) &&
        rows.has(ActivityMetric::distance))
        rows[ActivityMetric::grade] = derivedGrade(rows);
}

} // namespace

Activity::Activity(std::string name, Date start) : name(std::move(name)), start(start) {}

std::optional<Activity> Activity::build(std::string name, std::vector<Sample> samples,
                                        const std::vector<Date>& laps, std::optional<std::string> device,
                                        std::optional<std::string> sport) {
    if (samples.empty()) return std::nullopt;
    const auto earlier = [](const Sample& a, const Sample& b) { return a.date < b.date; };
    // Files record in time order: sorting rows already in order would only
    // move every one of them through a buffer as large as the file's samples.
    if (!std::is_sorted(samples.begin(), samples.end(), earlier))
        std::stable_sort(samples.begin(), samples.end(), earlier);

    // The names come from the file and reach labels.
    Activity activity(cappedText(name, longestName), samples.front().date);
    if (device) activity.device = cappedText(*device, longestName);
    if (sport) activity.sport = cappedText(*sport, longestName);
    // Only a channel some sample measured gets a column: the others would
    // take a row each of a long file, only to be dropped.
    std::array<bool, activityMetricCount> measured{};
    for (const Sample& sample : samples)
        for (std::size_t m = 0; m < activityMetricCount; ++m)
            measured[m] = measured[m] || finite(sample.values[m]);
    ActivityRows rows;
    rows.times.reserve(samples.size());
    rows.lat.reserve(samples.size());
    rows.lon.reserve(samples.size());
    for (std::size_t m = 0; m < activityMetricCount; ++m)
        if (measured[m]) rows.channels[m].reserve(samples.size());

    for (const Sample& sample : samples) {
        double t = seconds(sample.date, activity.start);
        if (!rows.times.empty() && std::abs(t - rows.times.back()) < mergeWindow) {
            if (finite(sample.lat)) {
                rows.lat.back() = sample.lat;
                rows.lon.back() = sample.lon;
            }
            for (std::size_t m = 0; m < activityMetricCount; ++m)
                if (measured[m] && finite(sample.values[m])) rows.channels[m].back() = sample.values[m];
            continue;
        }
        rows.times.push_back(t);
        rows.lat.push_back(sample.lat);
        rows.lon.push_back(sample.lon);
        for (std::size_t m = 0; m < activityMetricCount; ++m)
            if (measured[m]) rows.channels[m].push_back(sample.values[m]);
    }
    // The samples are the size of the columns again: let go of them before
    // the columns are kept.
    samples = {};

    for (Date lap : laps) {
        double t = seconds(lap, activity.start);
        if (t > firstLapAfter) activity.laps.push_back(t);
    }
    std::sort(activity.laps.begin(), activity.laps.end());

    fillDerived(rows);
    for (ActivityMetric metric : allActivityMetrics) {
        auto& column = rows[metric];
        if (anyFinite(column)) activity.channels.emplace(metric, std::move(column));
    }
    activity.times = std::move(rows.times);
    activity.lat = std::move(rows.lat);
    activity.lon = std::move(rows.lon);
    return activity;
}

Date Activity::end() const {
    return start + std::chrono::duration<double>(duration());
}

bool Activity::hasPosition() const {
    return std::any_of(lat.begin(), lat.end(), finite);
}

bool Activity::has(ActivityMetric metric) const {
    auto found = channels.find(metric);
    return found != channels.end() && anyFinite(found->second);
}

std::vector<ActivityMetric> Activity::metrics() const {
    std::vector<ActivityMetric> result;
    for (ActivityMetric metric : allActivityMetrics)
        if (has(metric)) result.push_back(metric);
    return result;
}

std::optional<double> Activity::totalDistance() const {
    auto found = channels.find(ActivityMetric::distance);
    if (found == channels.end()) return std::nullopt;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
        if (finite(*it)) return *it;
    return std::nullopt;
}

std::optional<std::size_t> Activity::index(double t) const {
    if (times.empty() || std::isnan(t) || t < times.front()) return std::nullopt;
    auto after = std::upper_bound(times.begin(), times.end(), t);
    return static_cast<std::size_t>(after - times.begin()) - 1;
}

std::optional<double> Activity::sample(const ActivityColumn& series, double t, double maxGap) const {
    auto found = index(t);
    if (!found || *found >= series.size()) return std::nullopt;
    std::size_t i = *found;
    double t0 = times[i];
    double s0 = series[i];
    if (i + 1 >= count()) {
        if (finite(s0) && t - t0 < holdNearRow) return s0;
        return std::nullopt;
    }
    double t1 = times[i + 1];
    double s1 = series[i + 1];
    if (finite(s0) && finite(s1) && t1 - t0 <= maxGap) {
        double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0;
        return s0 + (s1 - s0) * f;
    }
    if (finite(s0) && t - t0 <= holdNearRow) return s0;
    if (finite(s1) && t1 - t <= holdNearRow) return s1;
    return std::nullopt;
}

std::optional<double> Activity::value(ActivityMetric metric, double t, double maxGap) const {
    auto found = channels.find(metric);
    if (found == channels.end()) return std::nullopt;
    return sample(found->second, t, maxGap);
}

std::optional<Activity::Position> Activity::position(double t, double maxGap) const {
    auto la = sample(lat, t, maxGap);
    if (!la) return std::nullopt;
    auto lo = sample(lon, t, maxGap);
    if (!lo) return std::nullopt;
    return Position{*la, *lo};
}

Activity Activity::shifted(double seconds) const {
    Activity copy = *this;
    copy.start += std::chrono::duration<double>(seconds);
    return copy;
}

} // namespace vexa
