#include "Engine/EngineTracking.h"

#include "Engine/GearModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vexa::EngineTracking {
namespace {

constexpr float quietFloor = -70;
constexpr int salienceWindow = 9;
constexpr double ratioSpeedFloor = 2;
constexpr double hiddenMatch = 0.019802627296179712;    // ln 1.02
constexpr double automaticMatch = 0.058268908123975824; // ln 1.06
constexpr double gearPriorWidth = 0.035;
constexpr float knownGearStrength = 1.5f;
constexpr double knownGearWidth = 0.03;
constexpr double knownGearSpeed = 1;
constexpr double pinReach = 0.25;
constexpr float pinStrength = 3;
constexpr double pinWidth = 0.015;
constexpr size_t shortestGearRun = 12;
constexpr double outputRate = 10;

int64_t nearestWhole(double x) {
    return int64_t(std::round(x));
}

// The analysis frame of a time, unclamped; NaN times give frame 0.
double frameOf(double time, const EngineTracker& tracker) {
    const double frame = std::round((time * EngineTracker::sampleRate - double(tracker.window) / 2) /
                                    double(EngineTracker::hop));
    return std::isnan(frame) ? 0 : frame;
}

int64_t clampFrame(double frame, int64_t frames) {
    return int64_t(std::clamp(frame, 0.0, double(std::max<int64_t>(frames - 1, 0))));
}

} // namespace

std::vector<float> smooth(const std::vector<float>& values, int window) {
    const size_t n = values.size();
    if (n < 2) return values;
    const size_t half = size_t(std::max(window, 0) / 2);
    std::vector<float> sums(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + values[i];
    std::vector<float> result(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= half ? i - half : 0, to = std::min(i + half + 1, n);
        result[i] = (sums[to] - sums[from]) / float(to - from);
    }
    return result;
}

float percentile(std::vector<float> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t last = values.size() - 1;
    return values[std::min(last, size_t(p * double(last)))];
}

float jumpCost(double smoothing) {
    const double s = std::isnan(smoothing) ? 0.5 : std::clamp(smoothing, 0.0, 1.0);
    return 0.1f * std::pow(12.0f, float(s));
}

float heardThreshold(double readings) {
    const double e = !(readings > 0) ? 1 : (0.5 - std::min(readings, 1.0)) * 2;
    return 0.15f * std::pow(2.3f, float(e));
}

EngineAnalysis track(const EngineEvidence& evidence, const EngineProfile& profile,
                     const EngineTuning& tuning) {
    const EngineTracker& tracker = evidence.tracker;
    const EngineTracker::Scores& scores = evidence.scores;
    const int64_t F = scores.frames, C = scores.count;
    const double P = profile.pulsesPerRev();
    const auto& times = evidence.times;
    const auto speedOf = [&](int64_t j) {
        return size_t(j) < evidence.speeds.size() ? evidence.speeds[size_t(j)] : std::nullopt;
    };
    const auto movingAt = [&](int64_t j, double floor) {
        const auto s = speedOf(j);
        return s && *s >= floor;
    };

    // 1. The band the paths may use.
    const auto range = EngineEvidence::trackedRange(profile);
    const EngineTracker::Band allowed =
        C > 0 ? tracker.indices(profile.pulseHz(range.low), profile.pulseHz(range.high))
              : EngineTracker::Band{};

    // 2. Frames left out.
    std::vector<bool> leftOut(size_t(F), false);
    for (int64_t j = 0; j < F; ++j) {
        const double t = times[size_t(j)];
        bool out = scores.level[size_t(j)] < quietFloor;
        out =
            out || std::any_of(tuning.spans.begin(), tuning.spans.end(), [&](const EngineTuning::Span& span) {
                return !span.gear && std::min(span.start, span.end) <= t &&
                       t <= std::max(span.start, span.end);
            });
        if (!out && tuning.leaveOutTalking) {
            const double second = std::floor(t);
            out = second >= 0 && second < double(evidence.sounds.size()) &&
                  evidence.sounds[size_t(second)].isTalking();
        }
        leftOut[size_t(j)] = out;
    }

    // 3.–5. Working scores and the first path.
    EngineTracker::Scores working = scores;
    for (int64_t j = 0; j < F; ++j)
        if (leftOut[size_t(j)]) std::fill_n(working.row(j), C, 0.0f);
    const float cost = jumpCost(tuning.smoothing);
    const auto rpmOf = [&](const std::vector<int64_t>& path) {
        std::vector<double> rpm(path.size());
        for (size_t j = 0; j < path.size(); ++j)
            rpm[j] = tracker.candidates[size_t(path[j])] * 60 / P;
        return rpm;
    };
    const auto firstPath = tracker.track(working, cost, allowed);
    const auto firstSalience = smooth(tracker.salience(scores, firstPath, allowed), salienceWindow);
    const auto firstRPM = rpmOf(firstPath);

    // 6. RPM-per-speed ratios of clearly heard moving frames.
    std::vector<int64_t> moving;
    std::vector<float> movingSalience;
    for (int64_t j = 0; j < F; ++j)
        if (!leftOut[size_t(j)] && movingAt(j, ratioSpeedFloor)) {
            moving.push_back(j);
            movingSalience.push_back(firstSalience[size_t(j)]);
        }
    const float salienceFloor = std::max(0.2f, percentile(movingSalience, 0.7));
    std::vector<double> ratios;
    for (int64_t j : moving)
        if (firstSalience[size_t(j)] >= salienceFloor) ratios.push_back(firstRPM[size_t(j)] / *speedOf(j));

    // 7.–8. Gear lines and the ones the user left visible.
    const auto predicted =
        profile.gearing ? std::optional<std::vector<double>>(profile.gearing->rpmPerMps()) : std::nullopt;
    const std::vector<GearLine> lines = GearModel::lines(GearModel::findLines(ratios), predicted);
    std::vector<size_t> visible, foundVisible;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool hidden = std::any_of(tuning.hiddenLines.begin(), tuning.hiddenLines.end(), [&](double h) {
            return std::abs(std::log(h / lines[i].rpmPerMps)) < hiddenMatch;
        });
        if (hidden) continue;
        visible.push_back(i);
        if (!lines[i].predicted) foundVisible.push_back(i);
    }
    const auto isVisible = [&](size_t i) {
        return std::find(visible.begin(), visible.end(), i) != visible.end();
    };

    // 9. Pull towards the found gear lines.
    const double trust = std::isnan(tuning.gearTrust) ? 0 : std::clamp(tuning.gearTrust, 0.0, 1.0);
    const auto gearStrength = float(0.75 * trust);
    if (gearStrength > 0 && !foundVisible.empty())
        for (int64_t j = 0; j < F; ++j) {
            if (leftOut[size_t(j)] || !movingAt(j, ratioSpeedFloor)) continue;
            std::vector<double> hz;
            for (size_t i : foundVisible)
                hz.push_back(P * *speedOf(j) * lines[i].rpmPerMps / 60);
            tracker.addPrior(working, j, hz, gearStrength, gearPriorWidth);
        }

    // 10. Known-gear spans.
    std::vector<std::optional<size_t>> givenLine(static_cast<size_t>(F));
    const bool anyNumbered =
        std::any_of(lines.begin(), lines.end(), [](const GearLine& l) { return l.gear.has_value(); });
    for (const auto& span : tuning.spans) {
        if (!span.gear || F == 0) continue;
        std::optional<size_t> line;
        for (size_t i : visible)
            if (lines[i].gear == span.gear) {
                line = i;
                break;
            }
        if (!line && !anyNumbered && *span.gear >= 1 && isVisible(size_t(*span.gear - 1)))
            line = size_t(*span.gear - 1);
        if (!line) continue;
        // A span stored with its ends the wrong way round is read with them swapped.
        const double start = std::min(span.start, span.end), end = std::max(span.start, span.end);
        const int64_t j0 = F < 2 ? 0 : clampFrame(frameOf(start, tracker), F);
        const int64_t j1 = F < 2 ? 0 : std::min(std::max(clampFrame(frameOf(end, tracker), F), j0), F - 1);
        for (int64_t j = j0; j <= j1; ++j) {
            if (leftOut[size_t(j)]) continue;
            givenLine[size_t(j)] = line;
            if (movingAt(j, knownGearSpeed))
                tracker.addPrior(working, j, {*speedOf(j) * lines[*line].rpmPerMps * P / 60},
                                 knownGearStrength, knownGearWidth);
        }
    }

    // 11. Pins. A pin that falls on no frame of the ride is skipped.
    std::vector<bool> pinned(size_t(F), false);
    for (const auto& pin : tuning.pins) {
        if (F == 0 || !std::isfinite(pin.time)) continue;
        const double first = frameOf(pin.time - pinReach, tracker),
                     last = frameOf(pin.time + pinReach, tracker);
        if (last < 0 || first > double(F - 1)) continue;
        const int64_t j0 = clampFrame(first, F);
        const int64_t j1 = std::min(std::max(clampFrame(last, F), j0), F - 1);
        for (int64_t j = j0; j <= j1; ++j) {
            pinned[size_t(j)] = true;
            if (pin.rpm > 0) tracker.addPrior(working, j, {P * pin.rpm / 60}, pinStrength, pinWidth);
        }
    }

    // 12. The final path.
    const auto finalPath = tracker.track(working, cost, allowed);
    const auto finalSalience = smooth(tracker.salience(scores, finalPath, allowed), salienceWindow);
    const auto finalRPM = rpmOf(finalPath);

    // 13.–15. Status and gear of each frame.
    const float T = heardThreshold(tuning.readings);
    std::vector<EngineAnalysis::Source> status(size_t(F), EngineAnalysis::Source::none);
    std::vector<std::optional<int64_t>> gear(static_cast<size_t>(F));
    for (int64_t j = 0; j < F; ++j) {
        const size_t at = size_t(j);
        if (leftOut[at] && !pinned[at]) continue;
        std::optional<size_t> automatic;
        const auto s = speedOf(j);
        if (!leftOut[at] && s && *s >= ratioSpeedFloor && finalRPM[at] > 0 && !visible.empty()) {
            const double r = finalRPM[at] / *s;
            double nearest = INFINITY;
            for (size_t i : visible) {
                const double d = std::abs(std::log(r / lines[i].rpmPerMps));
                if (d < nearest) {
                    nearest = d;
                    automatic = i;
                }
            }
            if (!(nearest <= automaticMatch)) automatic.reset();
        }
        const auto chosen = givenLine[at] ? givenLine[at] : automatic;
        if (finalSalience[at] >= T || pinned[at])
            status[at] = EngineAnalysis::Source::heard;
        else if (tuning.fillFromGears && chosen && (givenLine[at] || !lines[*chosen].predicted) && s)
            status[at] = EngineAnalysis::Source::filled;
        if (status[at] != EngineAnalysis::Source::none && chosen) gear[at] = int64_t(*chosen);
    }
    gear = GearModel::steady(gear, shortestGearRun);

    // 16.–17. The reading at 10 frames a second.
    EngineAnalysis reading;
    reading.analyzedAt = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
    reading.profile = profile;
    reading.tuning = tuning;
    reading.duration = evidence.duration;
    reading.rate = outputRate;
    const double entries =
        std::isfinite(evidence.duration) ? std::floor(std::max(evidence.duration, 0.0) * outputRate) + 1 : 1;
    const size_t n = size_t(entries);
    reading.rpm.assign(n, 0);
    reading.confidence.assign(n, 0);
    reading.source.assign(n, 0);
    reading.line.assign(n, -1);
    reading.speed.assign(n, -1);
    if (F > 0)
        for (size_t i = 0; i < n; ++i) {
            const auto j = size_t(clampFrame(frameOf(double(i) / outputRate, tracker), F));
            if (status[j] != EngineAnalysis::Source::none) reading.rpm[i] = nearestWhole(finalRPM[j]);
            const float q = finalSalience[j] / (2 * T);
            reading.confidence[i] = q < 0 ? 0 : nearestWhole(std::min(q, 1.0f) * 100);
            reading.source[i] = int64_t(status[j]);
            reading.line[i] = gear[j] ? *gear[j] : -1;
            if (const auto s = speedOf(int64_t(j))) reading.speed[i] = nearestWhole(*s * 10);
        }
    reading.lines = lines;
    reading.sounds = evidence.sounds;
    return reading;
}

} // namespace vexa::EngineTracking
