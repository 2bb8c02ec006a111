/*
 * Finds the offset of a camera ride within a recorded activity, such that activity time is offset
 * plus camera time. The camera side becomes one value per second in a CameraSignal, and the
 * activity side a Reference holding the seconds near its rows. A Matcher correlates the two at a
 * trial offset, scan walks it over many offsets and refine narrows the best one. align looks
 * around the camera's clock and can fall back on it, while search needs no clock and tries the
 * whole activity.
 */
#include "RideData/ActivityAligner.h"

#include "Core/Job.h"
#include "Project/Ride.h"
#include "Telemetry/TelemetrySeries.h"
#include "platform/geo/Geo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vexa::ActivityAligner {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Activity values are interpolated across rows up to this far apart.
constexpr double maxGap = 10;
// The sampling rule also answers within this distance of a row.
constexpr double nearRow = 1.5;
// No signal covers more than the longest ride a series holds.
constexpr double maxSignalSeconds = TelemetrySeries::maxDuration;
// An activity claiming a longer span is broken; seconds beyond this are ignored.
constexpr double maxReferenceSeconds = 1e10;

struct KindText {
    std::string_view raw, camera, activity;
};
// Indexed by the numeric value of MatchKind, so the rows must keep that order. Shake names speed
// as its activity side because vibration is compared with speed.
constexpr std::array<KindText, 3> kindTexts = {{
    {"speed", "Camera GPS speed", "speed"},
    {"turns", "Camera turning (gyro)", "turning (GPS track)"},
    {"shake", "Camera vibration", "speed"},
}};

bool finite(double x) {
    return std::isfinite(x);
}

double seconds(Date later, Date earlier) {
    return (later - earlier).count();
}

// The finite camera values with their index, prepared once per scan so that
// each offset costs one pass over them and no allocation.
struct Matcher {
    std::vector<std::pair<int64_t, double>> points; // (second, value)
    // Held by reference: the Reference must outlive the matcher.
    const Reference& reference;
    MatchKind kind;

    Matcher(std::span<const double> camera, const Reference& reference, MatchKind kind)
        : reference(reference), kind(kind) {
        for (size_t j = 0; j < camera.size(); ++j)
            if (finite(camera[j])) points.emplace_back(static_cast<int64_t>(j), camera[j]);
    }

    // Pearson correlation of the camera values with the interpolated activity values, or nothing
    // when too few pairs exist or either side is flat.
    std::optional<double> correlation(double offset) const {
        const auto& spans = reference.spans;
        // Camera second j reads activity time offset + j + 0.5: every pair
        // shares one fraction, so the walk steps whole seconds.
        const double base = offset + 0.5;
        // An offset of 12.3 gives 12.8, so camera second 0 reads 80% of the way from activity
        // second 12 to 13.
        const double whole = std::floor(base);
        const double fraction = base - whole;
        // Keeps the conversion to int64_t and the sum with j in range, and the whole seconds
        // exact.
        if (!finite(whole) || std::fabs(whole) > 9e15) return std::nullopt;
        const auto first = static_cast<int64_t>(whole);
        double n = 0, sy = 0, sx = 0, syy = 0, sxx = 0, sxy = 0;
        // Moves forward only. Points and spans are both in ascending order, so one pass serves all
        // the pairs.
        size_t cursor = 0;
        for (const auto& [j, y] : points) {
            const int64_t i = first + j;
            if (i < 0) continue;
            if (i + 1 >= reference.count) break; // later values lie further on
            // Both i and i + 1 must lie in the same span, and end() is exclusive, so a span ending
            // at i + 1 is already too short.
            while (cursor < spans.size() && spans[cursor].end() <= i + 1)
                ++cursor;
            if (cursor == spans.size()) break;
            const auto& span = spans[cursor];
            if (i < span.first) continue;
            const double x0 = span.values[static_cast<size_t>(i - span.first)];
            const double x1 = span.values[static_cast<size_t>(i + 1 - span.first)];
            if (!finite(x0) || !finite(x1)) continue;
            const double x = x0 + fraction * (x1 - x0);
            n += 1;
            sy += y;
            sx += x;
            syy += y * y;
            sxx += x * x;
            sxy += x * y;
        }
        // With 50 finite camera values 20 pairs are needed, with 100 it is 30. Without the share,
        // a short overlap at the activity's edge could win by chance.
        if (n < 20 || n < 0.3 * static_cast<double>(points.size())) return std::nullopt;
        const double d = std::sqrt((n * syy - sy * sy) * (n * sxx - sx * sx));
        // Negated so that it also rejects NaN, which the root gives when rounding makes the
        // product slightly negative.
        if (!(d > 1e-9)) return std::nullopt;
        return (n * sxy - sy * sx) / d;
    }

    std::optional<double> score(double offset) const {
        auto r = correlation(offset);
        // For turning, just the strength of the match counts: an opposite sign convention between
        // gyro and track scores the same.
        if (r && kind == MatchKind::turns) r = std::fabs(*r);
        return r;
    }

    // The smallest offset from `offset` on at which any pair can form: the
    // scans leap over the stretches of an activity that hold no data.
    double nextUseful(double offset) const {
        if (points.empty()) return infinity;
        const double firstSecond = static_cast<double>(points.front().first);
        const double lastSecond = static_cast<double>(points.back().first);
        const double low = std::floor(offset + firstSecond + 0.5);
        const double high = std::floor(offset + lastSecond + 0.5);
        const double firstPair = std::max(low, 0.0) + 1; // the i + 1 of the lowest pair
        if (!(firstPair < static_cast<double>(reference.count))) return infinity;
        const auto& spans = reference.spans;
        // Finds the first span whose last second can still serve as the upper end of a pair.
        const auto span =
            std::partition_point(spans.begin(), spans.end(), [firstPair](const Reference::Span& s) {
                return static_cast<double>(s.end() - 1) < firstPair;
            });
        if (span == spans.end()) return infinity;
        // The last camera value already reaches this span, so a pair may form here and the offset
        // must be tried.
        if (static_cast<double>(span->first) <= high) return offset;
        // At this offset the last camera value reads the span's first second. With a span from
        // 1000 and a last value at second 59 it is 940.5.
        return static_cast<double>(span->first) - lastSecond - 0.5;
    }
};

// Walks offsets from `from` by repeated addition of `step` while o <= limit()
// (which may move as the scan finds better offsets), visiting each offset that
// has a score. Stretches without data are leapt over in whole steps. Throws
// Cancelled when stopped.
template <typename Limit, typename Visit>
void scan(const Matcher& matcher, double from, double step, Limit limit, Visit visit,
          const std::stop_token& stop) {
    for (double o = from; o <= limit();) {
        throwIfStopped(stop);
        const double useful = matcher.nextUseful(o);
        if (useful > o) {
            if (useful == infinity) break;
            // Rounded down so the scan stays on its grid and never passes a useful offset: from 0
            // in steps of 2, a useful offset of 940.5 leads to 940. A leap of less than one step
            // falls through to a normal visit.
            const double leap = std::floor((useful - o) / step);
            if (leap >= 1) {
                o += leap * step;
                continue;
            }
        }
        if (const auto score = matcher.score(o)) visit(o, *score);
        const double next = o + step;
        if (!(next > o)) break; // a step lost in the offset's magnitude
        o = next;
    }
}

struct Scored {
    double offset;
    double score;
};

// Refines `best` at 0.1 s steps from best - reach on, running on while the
// score keeps rising near the window's end.
void refine(const Matcher& matcher, Scored& best, double reach, const std::stop_token& stop) {
    // The start is fixed, but the limit reads `best` anew each time: with a reach of 2, a better
    // score found at +1.5 moves the end from +2 to +3.5.
    scan(
        matcher, best.offset - reach, 0.1, [&] { return best.offset + reach; },
        [&](double o, double score) {
            if (score > best.score) best = {o, score};
        },
        stop);
}

double tenths(double x) {
    return std::round(x * 10) / 10;
}

// Seconds of activity time that can hold a value: near a recorded row.
std::vector<std::pair<int64_t, int64_t>> coveredSeconds(const Activity& activity, int64_t count) {
    std::vector<std::pair<int64_t, int64_t>> ranges; // [first, end)
    const double last = static_cast<double>(count - 1);
    for (double t : activity.times) {
        if (!finite(t)) continue;
        // A row at 100.4 covers seconds 99 to 110, stored as [99, 111): 1.5 s back and 10 s on,
        // where the next row may still be joined by interpolation.
        const double lo = std::max(std::ceil(t - nearRow), 0.0);
        const double hi = std::min(std::floor(t + std::max(maxGap, nearRow)), last);
        if (lo > hi) continue;
        ranges.emplace_back(static_cast<int64_t>(lo), static_cast<int64_t>(hi) + 1);
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& range : ranges) {
        // Ranges that overlap or just touch become one. The result is sorted with real gaps
        // between entries, which Matcher and Reference::at rely on for their searches.
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

// A missing speed becomes NaN, which later steps pass over, so the span keeps one value per
// second.
double speedAt(const Activity& activity, int64_t k) {
    return activity.value(ActivityMetric::speed, static_cast<double>(k), maxGap).value_or(nan);
}

// Heading change over each second, radians, positive clockwise; only while
// moving faster than 2 m/s.
std::vector<double> turningRates(const Activity& activity, const Reference::Span& speed, int64_t count) {
    const size_t size = speed.values.size();
    std::vector<std::optional<Activity::Position>> positions(size);
    for (size_t m = 0; m < size; ++m)
        positions[m] = activity.position(static_cast<double>(speed.first + static_cast<int64_t>(m)), maxGap);
    std::vector<double> turns(size, nan);
    // Each turn needs the seconds before and after it, so the first and last of a span stay NaN.
    for (size_t m = 1; m + 1 < size; ++m) {
        const int64_t k = speed.first + static_cast<int64_t>(m);
        if (k < 1 || k > count - 2) continue;
        const auto &p0 = positions[m - 1], &p1 = positions[m], &p2 = positions[m + 1];
        // The comparison with 2 drops headings taken at a crawl, where small position errors swing
        // the bearing widely.
        if (!p0 || !p1 || !p2 || !finite(speed.values[m]) || !(speed.values[m] > 2)) continue;
        const double b1 = geo::bearing(p0->lat, p0->lon, p1->lat, p1->lon);
        const double b2 = geo::bearing(p1->lat, p1->lon, p2->lat, p2->lon);
        // Takes the shorter way round: from 350° to 10° gives fmod(200, 360) - 180 = 20°, not
        // -340°.
        turns[m] = geo::radians(std::fmod(b2 - b1 + 540, 360) - 180);
    }
    return smooth(turns, 1);
}

} // namespace

std::string_view rawValue(MatchKind kind) {
    return kindTexts[static_cast<size_t>(kind)].raw;
}
std::string_view cameraTitle(MatchKind kind) {
    return kindTexts[static_cast<size_t>(kind)].camera;
}
std::string_view activityTitle(MatchKind kind) {
    return kindTexts[static_cast<size_t>(kind)].activity;
}

double CameraSignal::coverage(std::span<const double> list) {
    if (list.empty()) return 0;
    const auto finiteCount = std::count_if(list.begin(), list.end(), finite);
    return static_cast<double>(finiteCount) / static_cast<double>(list.size());
}

// Tries the kinds in order of preference: speed against speed, then turning against the track,
// then vibration against speed. Each needs finite values in more than 30% of the camera's seconds
// and its counterpart in the activity.
std::optional<CameraSignal::Match> CameraSignal::match(const Activity& activity) const {
    const bool activitySpeed = activity.has(ActivityMetric::speed);
    if (coverage(speed) > 0.3 && activitySpeed) return Match{MatchKind::speed, speed};
    if (coverage(turns) > 0.3 && activity.hasPosition()) return Match{MatchKind::turns, turns};
    if (coverage(shake) > 0.3 && activitySpeed) return Match{MatchKind::shake, shake};
    return std::nullopt;
}

// The span before the first one starting after k is the only one that can hold it. Seconds before
// all spans or in a gap give NaN.
double Reference::at(int64_t k) const {
    const auto span = std::upper_bound(spans.begin(), spans.end(), k,
                                       [](int64_t value, const Span& s) { return value < s.first; });
    if (span == spans.begin()) return nan;
    const auto& candidate = *(span - 1);
    return k < candidate.end() ? candidate.values[static_cast<size_t>(k - candidate.first)] : nan;
}

// The ride must have a series, since it is dereferenced here.
CameraSignal signal(const Ride& ride, double clockCorrection) {
    return signal(ride.duration(), *ride.series(), ride.telemetry(), ride.creationDate(), clockCorrection);
}

CameraSignal signal(double duration, const TelemetrySeries& series, const Telemetry& telemetry,
                    std::optional<Date> creationDate, double clockCorrection) {
    // Whole seconds are counted, capped at the longest ride; a duration under one second still
    // gets one slot, so the lists are never empty.
    const double seconds = std::min(std::floor(duration), maxSignalSeconds);
    const size_t n = seconds >= 1 ? static_cast<size_t>(seconds) : 1;
    CameraSignal signal;
    signal.duration = duration;
    signal.speed.assign(n, nan);
    signal.turns.assign(n, nan);
    signal.shake.assign(n, nan);

    if (series.isValid()) {
        const size_t count = series.count();
        // The series is read as ten samples per second: slot i averages samples 10i to 10i + 9,
        // leaving out those without a fix. A second with no fix stays NaN.
        for (size_t i = 0; i < n && 10 * i < count; ++i) {
            double sum = 0;
            int fixed = 0;
            for (size_t k = 10 * i; k < std::min(10 * (i + 1), count); ++k)
                if (series.hasFix()[k]) {
                    sum += series.speed()[k];
                    ++fixed;
                }
            if (fixed > 0) signal.speed[i] = sum / fixed;
        }
    }

    // A sample's second, truncated toward zero; absent outside the signal.
    const double binLimit = static_cast<double>(n);
    auto binOf = [binLimit](double time) -> std::optional<size_t> {
        if (!(time > -1 && time < binLimit)) return std::nullopt;
        return static_cast<size_t>(std::trunc(time));
    };
    struct Bin {
        int count = 0;
        double sumM = 0, sumM2 = 0, sx = 0, sy = 0, sz = 0;
        int turnCount = 0;
        double turnSum = 0;
    };
    std::vector<Bin> bins(n);
    // Must finish before the gyro loop, which projects each sample on its second's summed
    // acceleration.
    for (const auto& sample : telemetry.accel) {
        const auto bin = binOf(sample.time);
        if (!bin) continue;
        const double m = std::sqrt(sample.x * sample.x + sample.y * sample.y + sample.z * sample.z);
        auto& b = bins[*bin];
        ++b.count;
        b.sumM += m;
        b.sumM2 += m * m;
        b.sx += sample.x;
        b.sy += sample.y;
        b.sz += sample.z;
    }
    for (const auto& sample : telemetry.gyro) {
        const auto bin = binOf(sample.time);
        if (!bin) continue;
        auto& b = bins[*bin];
        const double s2 = b.sx * b.sx + b.sy * b.sy + b.sz * b.sz;
        // Without five accelerometer samples, or with a zero sum, there is no usable direction to
        // project on.
        if (b.count < 5 || !(s2 > 0)) continue;
        // The part of the rotation about the mean acceleration, which is mostly gravity, so the
        // camera may be mounted at any angle. With a sum of (0, 0, 50), a sample of (0.1, 0, 0.3)
        // counts as 0.3.
        b.turnSum += (sample.x * b.sx + sample.y * b.sy + sample.z * b.sz) / std::sqrt(s2);
        ++b.turnCount;
    }
    for (size_t i = 0; i < n; ++i) {
        const auto& b = bins[i];
        if (b.count >= 5) {
            const double mean = b.sumM / b.count;
            // Standard deviation of the acceleration's magnitude. Rounding can push the variance
            // just below zero, which the max keeps from turning into NaN.
            signal.shake[i] = std::sqrt(std::max(0.0, b.sumM2 / b.count - mean * mean));
        }
        if (b.turnCount >= 5) signal.turns[i] = b.turnSum / b.turnCount;
    }
    signal.shake = smooth(signal.shake, 1);
    signal.turns = smooth(signal.turns, 1);

    // The camera's GPS time takes precedence over the file date, and the clock correction is not
    // applied to it.
    if (telemetry.source == Telemetry::Source::gopro && telemetry.utcAtZero) {
        signal.clockStart = telemetry.utcAtZero;
        signal.clockIsGPS = true;
    } else {
        // Without a creation date the clock start stays empty, and align then returns nothing.
        if (creationDate) signal.clockStart = *creationDate + std::chrono::duration<double>(clockCorrection);
        signal.clockIsCorrected = clockCorrection != 0;
    }
    return signal;
}

// Moving average over the finite values within `radius` places. NaN entries stay NaN and do not
// count for their neighbours: {1, NaN, 3, 5} with radius 1 gives {1, NaN, 4, 4}.
std::vector<double> smooth(std::span<const double> list, int radius) {
    std::vector<double> result(list.begin(), list.end());
    if (radius < 1) return result;
    // Prefix sums of the finite values and of their count.
    std::vector<double> sums(list.size() + 1, 0);
    std::vector<size_t> counts(list.size() + 1, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        const bool ok = finite(list[i]);
        sums[i + 1] = sums[i] + (ok ? list[i] : 0);
        counts[i + 1] = counts[i] + (ok ? 1 : 0);
    }
    const size_t r = static_cast<size_t>(radius);
    for (size_t i = 0; i < list.size(); ++i) {
        if (!finite(list[i])) {
            result[i] = nan;
            continue;
        }
        // The window is cut off at both ends of the list. The divisor is never zero, because the
        // value at i is finite.
        const size_t lo = i > r ? i - r : 0;
        const size_t hi = std::min(list.size() - 1, i + std::min(r, list.size()));
        result[i] = (sums[hi + 1] - sums[lo]) / static_cast<double>(counts[hi + 1] - counts[lo]);
    }
    return result;
}

Reference reference(const Activity& activity, MatchKind kind) {
    Reference reference;
    double whole = std::ceil(activity.duration());
    // A negative or NaN duration is treated as zero.
    if (!(whole >= 0)) whole = 0;
    // Both end seconds count: a duration of 59.2 s gives 61 values, for seconds 0 to 60.
    reference.count = static_cast<int64_t>(std::min(whole, maxReferenceSeconds)) + 1;
    for (const auto& [first, end] : coveredSeconds(activity, reference.count)) {
        Reference::Span span{first, {}};
        span.values.reserve(static_cast<size_t>(end - first));
        for (int64_t k = first; k < end; ++k)
            span.values.push_back(speedAt(activity, k));
        // Turning is worked out from the speeds just read, which tell it when the rider was
        // moving. Shake keeps the speeds, as that is what it is compared with.
        if (kind == MatchKind::turns) span.values = turningRates(activity, span, reference.count);
        reference.spans.push_back(std::move(span));
    }
    return reference;
}

Reference speed1Hz(const Activity& activity) {
    return reference(activity, MatchKind::speed);
}

std::optional<double> correlation(std::span<const double> camera, const Reference& reference, double offset) {
    // The kind has no effect here: only score() looks at it, so the sign is kept.
    return Matcher(camera, reference, MatchKind::speed).correlation(offset);
}

std::optional<double> score(std::span<const double> camera, const Reference& reference, double offset,
                            MatchKind kind) {
    return Matcher(camera, reference, kind).score(offset);
}

// Share of the camera's time that falls inside the activity. For 100 s at offset -40 in a 1000 s
// activity, 60 s lie inside, giving 0.6.
double overlap(double duration, const Activity& activity, double offset) {
    if (!(duration > 0)) return 0;
    return std::max(0.0, std::min(activity.duration(), offset + duration) - std::max(0.0, offset)) / duration;
}

std::optional<ActivityAlignment> search(const CameraSignal& signal, const Activity& activity,
                                        std::stop_token stop) {
    const auto match = signal.match(activity);
    if (!match) return std::nullopt;
    const Reference ref = reference(activity, match->kind);
    const Matcher matcher(match->series, ref, match->kind);
    const double d = signal.duration;

    std::vector<Scored> coarse;
    // The range from -d / 2 to here keeps at least half of the ride within an activity that is
    // long enough.
    const double end = activity.duration() - d / 2;
    scan(
        matcher, -d / 2, 2, [end] { return end; },
        [&](double o, double score) {
            coarse.push_back({o, score});
        },
        stop);
    if (coarse.empty()) return std::nullopt;

    Scored best = coarse.front();
    for (const auto& candidate : coarse)
        if (candidate.score > best.score) best = candidate;
    // The best score more than 15 s from the winner; nearer ones belong to the same peak. With no
    // such candidate it stays at -1, the lowest possible correlation.
    double rival = -1;
    for (const auto& candidate : coarse)
        if (std::fabs(candidate.offset - best.offset) > 15) rival = std::max(rival, candidate.score);
    refine(matcher, best, 2, stop);

    // The last value is the lead over the rival: 0.8 against 0.6 gives 0.2. A small lead means
    // another place in the activity fits almost as well.
    ActivityAlignment result{tenths(best.offset), ActivityAlignment::Method::matched, best.score,
                             std::nullopt, best.score - rival};
    if (signal.clockStart) result.clockOffset = seconds(*signal.clockStart, activity.start);
    return result;
}

std::optional<ActivityAlignment> align(const CameraSignal& signal, const Activity& activity,
                                       std::stop_token stop) {
    if (!signal.clockStart) return std::nullopt;
    const double clock = seconds(*signal.clockStart, activity.start);
    using Method = ActivityAlignment::Method;

    // A file date is often off by whole half-hours of time zone.
    std::vector<double> candidates{clock};
    // A GPS or corrected clock is taken at its word. Otherwise 28 half-hours either way, 14 hours,
    // are tried as well.
    if (!signal.clockIsGPS && !signal.clockIsCorrected) {
        for (int k = -28; k <= 28; ++k)
            if (k != 0) candidates.push_back(clock + k * 1800.0);
    }
    std::vector<double> kept;
    // Offsets that put 30% or less of the ride inside the activity are dropped before any scoring.
    for (double c : candidates)
        if (overlap(signal.duration, activity, c) > 0.3) kept.push_back(c);
    if (kept.empty()) return std::nullopt;
    // The clock itself was pushed first, so it heads the list exactly when it passed the overlap
    // test.
    const bool clockKept = kept.front() == clock;
    const Method clockMethod = signal.clockIsGPS ? Method::gpsClock : Method::cameraClock;

    const auto match = signal.match(activity);
    // With nothing to compare, the clock alone decides, and a shifted candidate is not accepted
    // without a score to support it.
    if (!match) {
        if (!clockKept) return std::nullopt;
        return ActivityAlignment{clock, clockMethod, std::nullopt, clock, std::nullopt};
    }
    const Reference ref = reference(activity, match->kind);
    const Matcher matcher(match->series, ref, match->kind);
    // Seconds searched on each side. At 600 s, the windows around candidates 1800 s apart do not
    // overlap.
    const double window = signal.clockIsGPS ? 20 : 600;
    const double step = signal.clockIsGPS ? 0.5 : 2;

    std::optional<Scored> best;
    // One best is kept across all the windows, so the time zone shift is settled by score as well.
    for (double c : kept) {
        const double limit = c + window;
        scan(
            matcher, c - window, step, [limit] { return limit; },
            [&](double o, double score) {
                if (!best || score > best->score) best = Scored{o, score};
            },
            stop);
    }
    if (best) {
        // One coarse step either way is enough, as the coarse scan has tried the offsets around
        // the best.
        refine(matcher, *best, step, stop);
        best->offset = tenths(best->offset);
    }

    // Empty when the clock's own offset has too few pairs to score.
    const auto clockScore = matcher.score(clock);
    const double threshold = match->kind == MatchKind::shake ? 0.4 : 0.5;
    auto result = [clock](double offset, Method method, std::optional<double> score) {
        return ActivityAlignment{offset, method, score, clock, std::nullopt};
    };
    if (signal.clockIsGPS) {
        if (!best) return result(clock, Method::gpsClock, clockScore);
        // A good match close by just fine-tunes the GPS clock, so the method is still reported as
        // the clock.
        if (best->score >= threshold && std::fabs(best->offset - clock) <= 5)
            return result(best->offset, Method::gpsClock, best->score);
        // Overruling a GPS clock takes a score of 0.7 and a lead of more than 0.2. If the clock
        // scores 0.6, a match of 0.75 further off is not enough. A clock without a score counts as
        // -1.
        if (best->score >= 0.7 && best->score > clockScore.value_or(-1) + 0.2)
            return result(best->offset, Method::matched, best->score);
        return result(clock, Method::gpsClock, clockScore);
    }
    // Without a GPS clock a sufficient match wins at any distance within the windows. The camera
    // clock is used next, provided it overlapped the activity.
    if (best && best->score >= threshold) return result(best->offset, Method::matched, best->score);
    if (!clockKept) return std::nullopt;
    return result(clock, Method::cameraClock, clockScore);
}

} // namespace vexa::ActivityAligner
