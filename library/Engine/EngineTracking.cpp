/*
 * Turns per-frame pulse scores into an RPM reading in two passes. The first path is searched with
 * empty priors, and its RPM divided by speed gives the ratios that GearModel turns into gear
 * lines. Found lines, known-gear spans and pins then append to one shared list of priors, and the
 * same PathSearch runs again over it, so the list must be filled between the two runs. The second
 * path's frames are labelled heard, filled or unread and resampled to tenths of a second. Between
 * these steps a gear travels as a position in the list of lines, not as a gear number.
 */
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
// Line matches compare logarithms, so the tolerance is the same percentage at any ratio and in
// both directions.
constexpr double hiddenMatch = 0.019802627296179712;    // ln 1.02
constexpr double automaticMatch = 0.058268908123975824; // ln 1.06
constexpr double gearPriorWidth = 0.035;
constexpr float knownGearStrength = 1.5f;
constexpr double knownGearWidth = 0.03;
constexpr double knownGearSpeed = 1;
// Seconds on each side of a pin, so a pin covers about half a second of frames.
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
    // Frame j is centred on sample j * hop + window / 2, and this inverts that. With a hop of 100
    // and a window of 400, sample 500 gives (500 - 200) / 100 = frame 3. The result may be
    // negative or past the end, which applyPins and sampleReading rely on to detect times outside
    // the sound.
    const double frame = std::round((time * EngineTracker::sampleRate - double(tracker.window) / 2) /
                                    double(EngineTracker::hop));
    // NaN has to go before clampFrame, because std::clamp would pass it through and converting it
    // to an integer is undefined.
    return std::isnan(frame) ? 0 : frame;
}

// With no frames this still returns 0, which is not a valid index then, so callers check for an
// empty ride first.
int64_t clampFrame(double frame, int64_t frames) {
    return int64_t(std::clamp(frame, 0.0, double(std::max<int64_t>(frames - 1, 0))));
}

// What every step reads: the evidence's frames, their speeds and the bike.
struct Frames {
    // These are references into the caller's evidence, so a Frames object must not outlive it.
    const EngineEvidence& evidence;
    const EngineTracker& tracker;
    const EngineTracker::Scores& scores;
    int64_t count;      // frames
    int64_t candidates; // scores per frame
    double pulsesPerRev;

    Frames(const EngineEvidence& e, const EngineProfile& profile)
        : evidence(e), tracker(e.tracker), scores(e.scores), count(e.scores.frames),
          candidates(e.scores.count), pulsesPerRev(profile.pulsesPerRev()) {}

    std::optional<double> speedOf(int64_t j) const {
        // The speed list may be shorter than the frames, and frames past its end count as having
        // no known speed. A negative j wraps to a huge index and ends up there too.
        return size_t(j) < evidence.speeds.size() ? evidence.speeds[size_t(j)] : std::nullopt;
    }
    // An unknown speed counts as not moving. A true result also means speedOf(j) holds a value, so
    // callers dereference it without another check.
    bool movingAt(int64_t j, double floor) const {
        const auto s = speedOf(j);
        return s && *s >= floor;
    }
    std::vector<double> rpmOf(const std::vector<int64_t>& path) const {
        std::vector<double> rpm(path.size());
        // Candidates are pulse frequencies in Hz. At 2 pulses per revolution, 50 Hz is 50 * 60 / 2
        // = 1500 RPM.
        for (size_t j = 0; j < path.size(); ++j)
            rpm[j] = tracker.candidates[size_t(path[j])] * 60 / pulsesPerRev;
        return rpm;
    }
};

// A pull of one frame's scores towards some frequencies.
struct Prior {
    std::vector<double> hz;
    float strength;
    double width;
};
using Priors = std::vector<std::vector<Prior>>;

// The candidates the paths may use: the profile's tracked band.
EngineTracker::Band allowedBand(const Frames& frames, const EngineProfile& profile) {
    if (frames.candidates <= 0) return {};
    const auto range = EngineEvidence::trackedRange(profile);
    return frames.tracker.indices(profile.pulseHz(range.low), profile.pulseHz(range.high));
}

// Frames too quiet to read, inside a span the user marked as no engine, or in
// a second of talking when talking is left out.
std::vector<bool> framesLeftOut(const Frames& frames, const EngineTuning& tuning) {
    const auto& sounds = frames.evidence.sounds;
    std::vector<bool> leftOut(size_t(frames.count), false);
    for (int64_t j = 0; j < frames.count; ++j) {
        const double t = frames.evidence.times[size_t(j)];
        bool out = frames.scores.level[size_t(j)] < quietFloor;
        // A span with a gear doesn't leave frames out; it is handled by applyKnownGears. Both ends
        // belong to the span, and they may be stored in either order.
        out =
            out || std::any_of(tuning.spans.begin(), tuning.spans.end(), [&](const EngineTuning::Span& span) {
                return !span.gear && std::min(span.start, span.end) <= t &&
                       t <= std::max(span.start, span.end);
            });
        if (!out && tuning.leaveOutTalking) {
            // Sounds hold one entry per whole second, so a frame at 12.7 s looks at entry 12.
            // Times before 0 or past the list count as not talking.
            const double second = std::floor(t);
            out = second >= 0 && second < double(sounds.size()) && sounds[size_t(second)].isTalking();
        }
        leftOut[size_t(j)] = out;
    }
    return leftOut;
}

// The best path through the working scores: the evidence rows, zero where
// left out, plus each frame's priors. Rows are made as the search reaches them
// instead of copying every score of the ride.
class PathSearch {
  public:
    // The left-out flags and the priors are kept by reference and must outlive the search. Because
    // run() reads the priors afresh, whatever the caller adds to them after one run takes effect
    // in the next.
    PathSearch(const Frames& frames, const std::vector<bool>& leftOut, const Priors& priors, float cost,
               EngineTracker::Band allowed)
        : frames_(frames), leftOut_(leftOut), priors_(priors), cost_(cost), allowed_(allowed),
          backPointers_(frames.evidence.scratch.take()) {}
    // The back pointer buffer is borrowed from the evidence's scratch and handed back here, so
    // both runs of one search share it. Copying is disabled because a copy would hand back a
    // buffer of its own.
    ~PathSearch() { frames_.evidence.scratch.give(std::move(backPointers_)); }
    PathSearch(const PathSearch&) = delete;
    PathSearch& operator=(const PathSearch&) = delete;

    struct Result {
        std::vector<int64_t> path;
        std::vector<float> salience; // smoothed
        std::vector<double> rpm;
    };

    Result run() {
        // The row is overwritten in full before the priors go on top, so nothing left in the
        // buffer leaks into this frame. Priors are applied to left-out frames too, which is how a
        // pin can steer the path through silence or talking.
        const auto workingRow = [this](int64_t frame, float* row) {
            const int64_t C = frames_.candidates;
            if (leftOut_[size_t(frame)])
                std::fill_n(row, C, 0.0f);
            else
                std::copy_n(frames_.scores.row(frame), C, row);
            for (const auto& prior : priors_[size_t(frame)])
                frames_.tracker.addPrior(row, prior.hz, prior.strength, prior.width);
        };
        Result result;
        result.path = frames_.tracker.track(frames_.count, workingRow, cost_, allowed_, backPointers_);
        // Salience is measured on the evidence's own scores, not on the working rows. A prior can
        // therefore move the path, but its strength is not counted as sound that was heard.
        result.salience =
            smooth(frames_.tracker.salience(frames_.scores, result.path, allowed_), salienceWindow);
        result.rpm = frames_.rpmOf(result.path);
        return result;
    }

  private:
    const Frames& frames_;
    const std::vector<bool>& leftOut_;
    const Priors& priors_;
    float cost_;
    EngineTracker::Band allowed_;
    std::vector<uint16_t> backPointers_;
};

// RPM-per-speed ratios of the clearly heard moving frames of a path.
std::vector<double> gearRatios(const Frames& frames, const std::vector<bool>& leftOut,
                               const PathSearch::Result& first) {
    // Ratios come from the frames that are both moving and among the most salient, since a misread
    // RPM would blur the gear lines. The speed floor also keeps the division below from blowing up
    // near standstill.
    std::vector<int64_t> moving;
    std::vector<float> movingSalience;
    for (int64_t j = 0; j < frames.count; ++j)
        if (!leftOut[size_t(j)] && frames.movingAt(j, ratioSpeedFloor)) {
            moving.push_back(j);
            movingSalience.push_back(first.salience[size_t(j)]);
        }
    // The floor adapts to the ride but never drops under 0.2. With ten moving frames the
    // percentile picks index 6 of the sorted saliences: if that is 0.35, frames from 0.35 up are
    // used; if it is 0.1, frames from 0.2 up.
    const float salienceFloor = std::max(0.2f, percentile(movingSalience, 0.7));
    std::vector<double> ratios;
    for (int64_t j : moving)
        if (first.salience[size_t(j)] >= salienceFloor)
            ratios.push_back(first.rpm[size_t(j)] / *frames.speedOf(j));
    return ratios;
}

// The gear lines the user left visible, and those of them found in the ride
// rather than predicted from the gearing.
struct VisibleLines {
    // Both lists hold positions in the vector of lines they were built from, and mean nothing for
    // another vector.
    std::vector<size_t> all;
    std::vector<size_t> found;

    bool contains(size_t i) const { return std::find(all.begin(), all.end(), i) != all.end(); }
};

VisibleLines visibleLines(const std::vector<GearLine>& lines, const std::vector<double>& hiddenLines) {
    VisibleLines visible;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Hidden lines are stored as ratios rather than positions, because the lines are found
        // anew on each call and may shift a little. A stored 99 still hides a line now found at
        // 100, as they are within 2 per cent.
        const bool hidden = std::any_of(hiddenLines.begin(), hiddenLines.end(), [&](double h) {
            return std::abs(std::log(h / lines[i].rpmPerMps)) < hiddenMatch;
        });
        if (hidden) continue;
        visible.all.push_back(i);
        if (!lines[i].predicted) visible.found.push_back(i);
    }
    return visible;
}

// Pulls moving frames towards the found gear lines, as hard as the user trusts them.
void pullTowardsFoundLines(const Frames& frames, const std::vector<bool>& leftOut,
                           const std::vector<GearLine>& lines, const VisibleLines& visible, double gearTrust,
                           Priors& priors) {
    // The default trust of 0.4 gives a strength of 0.3. Even full trust gives 0.75, half the pull
    // of a known gear and a quarter of a pin's, so the user's explicit fixes outweigh the
    // automatic one.
    const double trust = std::isnan(gearTrust) ? 0 : std::clamp(gearTrust, 0.0, 1.0);
    const auto strength = float(0.75 * trust);
    if (!(strength > 0) || visible.found.empty()) return;
    for (int64_t j = 0; j < frames.count; ++j) {
        if (leftOut[size_t(j)] || !frames.movingAt(j, ratioSpeedFloor)) continue;
        // All found lines go into one prior, as the gear is not known yet. At 10 m/s, a line of
        // 300 RPM per m/s and 2 pulses per revolution give 2 * 10 * 300 / 60 = 100 Hz.
        std::vector<double> hz;
        for (size_t i : visible.found)
            hz.push_back(frames.pulsesPerRev * *frames.speedOf(j) * lines[i].rpmPerMps / 60);
        priors[size_t(j)].push_back({std::move(hz), strength, gearPriorWidth});
    }
}

// The line a known-gear span names: the visible line of that gear, or when no
// line has a number, the span's gear counted among all lines.
std::optional<size_t> lineOfGear(int64_t gear, const std::vector<GearLine>& lines,
                                 const VisibleLines& visible) {
    // A line without a number never equals a gear here, so unnumbered lines fall through to the
    // count below.
    for (size_t i : visible.all)
        if (lines[i].gear == gear) return i;
    const bool anyNumbered =
        std::any_of(lines.begin(), lines.end(), [](const GearLine& l) { return l.gear.has_value(); });
    if (!anyNumbered && gear >= 1 && visible.contains(size_t(gear - 1))) return size_t(gear - 1);
    return std::nullopt;
}

// The frames of the user's known-gear spans get their line, and moving ones a
// pull towards it. Returns each frame's given line.
std::vector<std::optional<size_t>> applyKnownGears(const Frames& frames, const std::vector<bool>& leftOut,
                                                   const std::vector<EngineTuning::Span>& spans,
                                                   const std::vector<GearLine>& lines,
                                                   const VisibleLines& visible, Priors& priors) {
    const int64_t F = frames.count;
    std::vector<std::optional<size_t>> givenLine(static_cast<size_t>(F));
    // Where spans overlap, the later one in the list sets the given line, but the pulls of both
    // stay in the priors.
    for (const auto& span : spans) {
        if (!span.gear || F == 0) continue;
        const auto line = lineOfGear(*span.gear, lines, visible);
        if (!line) continue;
        // A span stored with its ends the wrong way round is read with them swapped.
        const double start = std::min(span.start, span.end), end = std::max(span.start, span.end);
        // With fewer than two frames there is nothing to convert, and the span covers frame 0.
        const int64_t j0 = F < 2 ? 0 : clampFrame(frameOf(start, frames.tracker), F);
        const int64_t j1 =
            F < 2 ? 0 : std::min(std::max(clampFrame(frameOf(end, frames.tracker), F), j0), F - 1);
        for (int64_t j = j0; j <= j1; ++j) {
            // Leaving out wins over a known gear: such a frame gets neither a line nor a pull.
            if (leftOut[size_t(j)]) continue;
            givenLine[size_t(j)] = line;
            // The speed floor is lower than for the automatic steps, since the gear is given and
            // need not be judged from the ratio. Slower frames keep their given line but get no
            // pull, as their expected frequency would be near zero or unknown.
            if (frames.movingAt(j, knownGearSpeed))
                priors[size_t(j)].push_back(
                    {{*frames.speedOf(j) * lines[*line].rpmPerMps * frames.pulsesPerRev / 60},
                     knownGearStrength,
                     knownGearWidth});
        }
    }
    return givenLine;
}

// The frames within reach of each pin, pulled hard to its RPM. A pin that
// falls on no frame of the ride is skipped. Returns which frames are pinned.
std::vector<bool> applyPins(const Frames& frames, const std::vector<EngineTuning::Pin>& pins,
                            Priors& priors) {
    const int64_t F = frames.count;
    std::vector<bool> pinned(size_t(F), false);
    for (const auto& pin : pins) {
        if (F == 0 || !std::isfinite(pin.time)) continue;
        const double first = frameOf(pin.time - pinReach, frames.tracker),
                     last = frameOf(pin.time + pinReach, frames.tracker);
        // This test needs the unclamped frames: after clamping, a pin far outside the sound would
        // land on the first or last frame. A pin just outside still counts if its reach touches a
        // frame.
        if (last < 0 || first > double(F - 1)) continue;
        const int64_t j0 = clampFrame(first, F);
        const int64_t j1 = std::min(std::max(clampFrame(last, F), j0), F - 1);
        for (int64_t j = j0; j <= j1; ++j) {
            // Left-out frames are pinned as well, and classifyFrames then reads them in spite of
            // being left out. A pin without a positive RPM marks its frames but pulls them
            // nowhere.
            pinned[size_t(j)] = true;
            if (pin.rpm > 0)
                priors[size_t(j)].push_back({{frames.pulsesPerRev * pin.rpm / 60}, pinStrength, pinWidth});
        }
    }
    return pinned;
}

// Whether each frame was heard, filled from its gear or not read, and its gear line.
struct FrameStates {
    std::vector<EngineAnalysis::Source> status;
    // Positions in the list of lines, like the given lines, not gear numbers.
    std::vector<std::optional<int64_t>> gear;
};

FrameStates classifyFrames(const Frames& frames, const std::vector<bool>& leftOut,
                           const std::vector<bool>& pinned,
                           const std::vector<std::optional<size_t>>& givenLine,
                           const std::vector<GearLine>& lines, const VisibleLines& visible,
                           const PathSearch::Result& path, float heard, bool fillFromGears) {
    const int64_t F = frames.count;
    FrameStates states{std::vector<EngineAnalysis::Source>(size_t(F), EngineAnalysis::Source::none),
                       std::vector<std::optional<int64_t>>(static_cast<size_t>(F))};
    for (int64_t j = 0; j < F; ++j) {
        const size_t at = size_t(j);
        // A left-out frame stays unread and without a gear unless a pin covers it.
        if (leftOut[at] && !pinned[at]) continue;
        std::optional<size_t> automatic;
        const auto s = frames.speedOf(j);
        // The automatic line is the visible one nearest to the frame's ratio. A ratio of 300 takes
        // a line at 290, about 3.4 per cent away, but not one at 270, about 11 per cent away.
        if (!leftOut[at] && s && *s >= ratioSpeedFloor && path.rpm[at] > 0 && !visible.all.empty()) {
            const double r = path.rpm[at] / *s;
            double nearest = INFINITY;
            for (size_t i : visible.all) {
                const double d = std::abs(std::log(r / lines[i].rpmPerMps));
                if (d < nearest) {
                    nearest = d;
                    automatic = i;
                }
            }
            // Written as a negated test so that a distance that is NaN or still infinite also
            // clears the line.
            if (!(nearest <= automaticMatch)) automatic.reset();
        }
        // The user's gear beats the automatic one, even if the path's RPM lies far from that line.
        const auto chosen = givenLine[at] ? givenLine[at] : automatic;
        auto& status = states.status[at];
        // A pinned frame counts as heard however weak its sound. Filling needs a known speed and a
        // line that was either given by the user or found in the ride; a merely predicted line is
        // too weak a ground by itself. Filled is a label: the RPM still comes from the path.
        if (path.salience[at] >= heard || pinned[at])
            status = EngineAnalysis::Source::heard;
        else if (fillFromGears && chosen && (givenLine[at] || !lines[*chosen].predicted) && s)
            status = EngineAnalysis::Source::filled;
        if (status != EngineAnalysis::Source::none && chosen) states.gear[at] = int64_t(*chosen);
    }
    // Short runs lose their gear but keep their status, so a frame can stay filled with no line.
    // This has to follow the loop, as it needs the neighbouring frames.
    states.gear = GearModel::steady(states.gear, shortestGearRun);
    return states;
}

// The reading at 10 entries a second over the ride; entries past the last
// frame (sound shorter than the ride) stay unread.
void sampleReading(const Frames& frames, const FrameStates& states, const PathSearch::Result& path,
                   float heard, EngineAnalysis& reading) {
    const double duration = frames.evidence.duration;
    // The extra entry is the one at time 0: a ride of 12.34 s gives 123 + 1 = 124 entries, from
    // 0.0 to 12.3 s. A negative or non-finite duration gives a single entry.
    const double entries = std::isfinite(duration) ? std::floor(std::max(duration, 0.0) * outputRate) + 1 : 1;
    const size_t n = size_t(entries);
    reading.duration = duration;
    reading.rate = outputRate;
    reading.rpm.assign(n, 0);
    reading.confidence.assign(n, 0);
    reading.source.assign(n, 0);
    reading.line.assign(n, -1);
    reading.speed.assign(n, -1);
    const int64_t F = frames.count;
    if (F == 0) return;
    for (size_t i = 0; i < n; ++i) {
        const double frame = frameOf(double(i) / outputRate, frames.tracker);
        // The last frame's centre lies before the end of the sound, so entries a little past it
        // still read that frame. With 50 frames, a window of 400 and a hop of 100, entries up to
        // frame 54 use frame 49. Times rise, so the first entry beyond that ends the loop.
        if (frame > double(F) + double(frames.tracker.window) / double(EngineTracker::hop)) break;
        const auto j = size_t(clampFrame(frame, F));
        if (states.status[j] != EngineAnalysis::Source::none) reading.rpm[i] = nearestWhole(path.rpm[j]);
        // Confidence is relative to the heard threshold: salience right at it gives 50, and twice
        // the threshold or more gives 100.
        const float q = path.salience[j] / (2 * heard);
        reading.confidence[i] = q < 0 ? 0 : nearestWhole(std::min(q, 1.0f) * 100);
        reading.source[i] = int64_t(states.status[j]);
        reading.line[i] = states.gear[j] ? *states.gear[j] : -1;
        // Speeds are stored in tenths, so 12.34 m/s becomes 123, and -1 stays where the speed is
        // unknown.
        if (const auto s = frames.speedOf(int64_t(j))) reading.speed[i] = nearestWhole(*s * 10);
    }
}

} // namespace

std::vector<float> smooth(const std::vector<float>& values, int window) {
    const size_t n = values.size();
    if (n < 2) return values;
    // The division truncates, so windows 8 and 9 both average up to nine values. A negative window
    // gives no neighbours.
    const size_t half = size_t(std::max(window, 0) / 2);
    // Running totals make the cost independent of the window. Near the ends the sum is divided by
    // the number of values really there, so the edges are not dragged towards zero.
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

// Takes a copy because it sorts. The values must not contain NaN, which would break the sort's
// ordering, and p must not be negative.
float percentile(std::vector<float> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t last = values.size() - 1;
    return values[std::min(last, size_t(p * double(last)))];
}

float jumpCost(double smoothing) {
    const double s = std::isnan(smoothing) ? 0.5 : std::clamp(smoothing, 0.0, 1.0);
    // Grows exponentially from 0.1 at smoothing 0 through about 0.35 at 0.5 to 1.2 at 1. NaN
    // counts as the middle setting.
    return 0.1f * std::pow(12.0f, float(s));
}

float heardThreshold(double readings) {
    // The exponent runs from 1 at readings 0 to -1 at readings 1, so the threshold falls from
    // 0.345 through 0.15 at 0.5 to about 0.065. NaN and negative settings give the strictest
    // threshold.
    const double e = !(readings > 0) ? 1 : (0.5 - std::min(readings, 1.0)) * 2;
    return 0.15f * std::pow(2.3f, float(e));
}

EngineAnalysis track(const EngineEvidence& evidence, const EngineProfile& profile,
                     const EngineTuning& tuning) {
    const Frames frames(evidence, profile);
    const EngineTracker::Band allowed = allowedBand(frames, profile);
    const std::vector<bool> leftOut = framesLeftOut(frames, tuning);
    const float cost = jumpCost(tuning.smoothing);

    // A first path without priors finds the gear lines; the user's fixes and
    // the lines then pull the final path.
    Priors priors(static_cast<size_t>(frames.count));
    PathSearch search(frames, leftOut, priors, cost, allowed);
    const auto first = search.run();
    const auto predicted =
        profile.gearing ? std::optional<std::vector<double>>(profile.gearing->rpmPerMps()) : std::nullopt;
    // Found lines come from the first path, which no prior has touched, so an earlier gear guess
    // cannot confirm itself.
    const std::vector<GearLine> lines =
        GearModel::lines(GearModel::findLines(gearRatios(frames, leftOut, first)), predicted);
    const VisibleLines visible = visibleLines(lines, tuning.hiddenLines);
    pullTowardsFoundLines(frames, leftOut, lines, visible, tuning.gearTrust, priors);
    const auto givenLine = applyKnownGears(frames, leftOut, tuning.spans, lines, visible, priors);
    const auto pinned = applyPins(frames, tuning.pins, priors);
    // The same search object now sees the filled priors. The first path is finished with once its
    // ratios are taken.
    const auto final = search.run();

    const float heard = heardThreshold(tuning.readings);
    const FrameStates states = classifyFrames(frames, leftOut, pinned, givenLine, lines, visible, final,
                                              heard, tuning.fillFromGears);
    EngineAnalysis reading;
    reading.analyzedAt = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
    reading.profile = profile;
    reading.tuning = tuning;
    sampleReading(frames, states, final, heard, reading);
    // The reading's line entries are positions in this list, so it must be stored in the order
    // used above.
    reading.lines = lines;
    reading.sounds = evidence.sounds;
    return reading;
}

} // namespace vexa::EngineTracking
