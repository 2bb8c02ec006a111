/*
 * Turns 8 kHz sound into a matrix of scores, one row per frame and one column per candidate
 * frequency, and finds the smoothest strong path through it. The constructor lays out the
 * candidate grid, which the other steps index into, so scores belong to the grid that made them.
 * For each frame, scores takes a spectrum, flattens it and applies the comb; addPrior may then
 * raise parts of a row before track searches the rows. The path holds grid indices, which salience
 * compares with the same scores.
 */
#include "Engine/EngineTracker.h"

#include "Engine/SparseComb.h"
#include "platform/dsp/RealFFT.h"
#include "platform/dsp/VectorMath.h"
#include "platform/dsp/Window.h"
#include "platform/image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vexa {
namespace {

constexpr double highestHz = 2500;
// Takes effect below 125 Hz, where more than 20 harmonics would fit under 2500 Hz.
constexpr int64_t mostHarmonics = 20;
constexpr double whiteningHalfWidthHz = 30;
constexpr double lowCutHz = 12;
constexpr float magnitudeFloor = 1e-6f;
// Gives exactly -120 dB, the same as silentLevel.
constexpr float meanSquareFloor = 1e-12f;
constexpr float silentLevel = -120;
constexpr int64_t fewestCandidates = 16;
// Keeps candidate indices well inside the uint16_t back pointers of track.
constexpr int64_t mostCandidates = 1000;
constexpr double jumpReference = 0.09531017980432493; // ln 1.1
constexpr double priorReach = 3;
// Frames scored between two progress reports (and checks for a stop).
constexpr int64_t framesPerReport = 2048;

} // namespace

// Rounding the number of steps up and then dividing the span evenly puts the last candidate on
// maxHz. From 20 to 200 Hz with step 0.01, ln 10 / 0.01 = 230.3 becomes 231 steps, so 232
// candidates with a logStep of 0.00997.
EngineTracker::EngineTracker(double minHz, double maxHz, double step, int64_t window)
    : window(window), nfft(4 * window) {
    const double lo = std::max(minHz, 1.0);
    const double steps = std::ceil(std::log(std::max(maxHz, 1.01 * minHz) / lo) / step);
    // A non-finite or absurd step still gives a grid within the limits.
    const int64_t count =
        std::isfinite(steps)
            ? int64_t(std::clamp(steps + 1, double(fewestCandidates), double(mostCandidates)))
            : fewestCandidates;
    // The grid spans at least one octave, even when maxHz is lower, which keeps logStep above
    // zero.
    const double span = std::log(std::max(maxHz, 2 * lo) / lo);
    logStep = span / double(count - 1);
    candidates.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        candidates[size_t(i)] = lo * std::exp(logStep * double(i));
}

// Rounds outwards, so the band encloses both frequencies: on a grid from 20 Hz with logStep
// 0.00997, 50 to 100 Hz gives 91 to 162. The candidates must not be empty. A band above the grid
// is only brought back onto it by within.
EngineTracker::Band EngineTracker::indices(double minHz, double maxHz) const {
    const double first = candidates.front();
    const int64_t a = std::max<int64_t>(int64_t(std::floor(std::log(minHz / first) / logStep)), 0);
    const int64_t b = std::min<int64_t>(int64_t(std::ceil(std::log(maxHz / first) / logStep)), count() - 1);
    return {a, std::max(a, b)};
}

// The two extra bins leave room for both neighbours of a harmonic at exactly 2500 Hz.
int64_t EngineTracker::binCount() const {
    // Never more bins than the spectrum has, however small the window.
    return std::min<int64_t>(int64_t(std::floor(highestHz / binWidth())) + 2, nfft / 2);
}

// Each candidate gains at its harmonics and loses half as much midway below each one. With equal
// peaks at multiples of f, candidate f scores 1, while 2f scores 1 - 0.5, as its negative teeth
// hit the odd peaks, and f/2 scores about 0.5, as half its teeth miss. Dividing by H keeps
// candidates with different numbers of harmonics comparable.
std::vector<float> EngineTracker::combMatrix() const {
    const int64_t K = binCount(), C = count();
    const double B = binWidth();
    std::vector<float> comb(size_t(K * C), 0.0f);
    const auto add = [&](double position, double weight, int64_t c) {
        const double whole = std::floor(position);
        if (!(whole + 1 < double(K))) return;
        const auto i = int64_t(whole);
        // Shares a tooth between its two nearest bins: position 10.25 puts 0.75 of the weight in
        // bin 10 and 0.25 in bin 11.
        const double t = position - whole;
        comb[size_t(i * C + c)] += float(weight * (1 - t));
        comb[size_t((i + 1) * C + c)] += float(weight * t);
    };
    for (int64_t c = 0; c < C; ++c) {
        const double f0 = candidates[size_t(c)];
        const int64_t H = std::clamp<int64_t>(int64_t(std::floor(highestHz / f0)), 1, mostHarmonics);
        for (int64_t h = 1; h <= H; ++h) {
            add(double(h) * f0 / B, 1.0 / double(H), c);
            add((double(h) - 0.5) * f0 / B, -0.5 / double(H), c);
        }
    }
    return comb;
}

EngineTracker::Scores EngineTracker::scores(const std::vector<float>& samples, std::stop_token stop,
                                            const Progress& progress) const {
    Scores result;
    result.count = count();
    const auto N = int64_t(samples.size());
    // Sound shorter than one window gives no frames, but count is already set, so track accepts
    // the result and returns an empty path.
    if (window < 1 || N < window) return result;
    const int64_t F = (N - window) / hop + 1;
    result.frames = F;
    result.values.assign(size_t(F * result.count), 0.0f);
    result.level.assign(size_t(F), silentLevel);

    const int64_t K = binCount(), C = result.count;
    const double B = binWidth();
    const SparseComb comb(combMatrix(), K, C);
    const std::vector<float> hann = dsp::normalizedHannWindow(size_t(window));
    const int64_t D = std::max<int64_t>(int64_t(std::floor(whiteningHalfWidthHz / B)), 1);
    const auto lowCut = int64_t(std::floor(lowCutHz / B));

    // Scores frames [first, end); each band of threads has its own buffers.
    const auto scoreFrames = [&](int64_t first, int64_t end) {
        const auto length = static_cast<size_t>(nfft), bins = static_cast<size_t>(K);
        dsp::RealFFT fft(length);
        // Only the first window samples of frame are filled; the zeros behind them pad the
        // transform to four times the length for finer bins.
        std::vector<float> frame(length, 0.0f), magnitudes(length / 2), logSpectrum(bins), whitened(bins);
        std::vector<double> running(bins + 1);
        for (int64_t f = first; f < end; ++f) {
            const std::span<const float> x(samples.data() + f * hop, size_t(window));
            result.level[size_t(f)] = 10 * std::log10(std::max(dsp::meanSquare(x), meanSquareFloor));
            dsp::multiply(x, hann, std::span<float>(frame.data(), size_t(window)));
            fft.forwardMagnitudes(frame, magnitudes);
            // Bin 0 is the signal's constant offset, which would otherwise raise the local mean of
            // the lowest bins.
            magnitudes[0] = 0;
            running[0] = 0;
            for (int64_t k = 0; k < K; ++k) {
                logSpectrum[size_t(k)] = std::log(magnitudes[size_t(k)] + magnitudeFloor);
                // Running sums make each local mean below one subtraction, however wide the
                // neighbourhood.
                running[size_t(k) + 1] = running[size_t(k)] + logSpectrum[size_t(k)];
            }
            for (int64_t k = 0; k < K; ++k) {
                const int64_t from = std::max<int64_t>(k - D, 0), to = std::min(k + D, K - 1);
                const double localMean =
                    (running[size_t(to) + 1] - running[size_t(from)]) / double(to - from + 1);
                // Keeps only what rises above the neighbourhood's mean. In logs a louder recording
                // shifts both alike, so apart from the floor the gain cancels out.
                whitened[size_t(k)] =
                    k < lowCut ? 0.0f : std::max(0.0f, float(double(logSpectrum[size_t(k)]) - localMean));
            }
            // Each frame writes only its own row and level, so the threads need no lock.
            comb.apply(whitened.data(), result.row(f));
        }
    };

    for (int64_t done = 0; done < F;) {
        // A stop is noticed only between blocks, each up to 2048 frames or about 102 s of sound.
        throwIfStopped(stop);
        const int64_t end = std::min(done + framesPerReport, F);
        image::forEachRowBand(
            int(end - done), nfft, [&](int first, int last) { scoreFrames(done + first, done + last); },
            64 * nfft);
        done = end;
        progress(double(done) / double(F));
    }
    progress(1);
    return result;
}

void EngineTracker::addPrior(Scores& scores, int64_t frame, const std::vector<double>& hz, float strength,
                             double width) const {
    if (frame < 0 || frame >= scores.frames) return;
    addPrior(scores.row(frame), hz, strength, width);
}

// Each frequency adds a bell curve: the full strength on it, 0.61 of that one width away and
// nothing beyond about three. The curves meet in a separate row first, so close frequencies do not
// pile up.
void EngineTracker::addPrior(float* target, const std::vector<double>& hz, float strength,
                             double width) const {
    if (!(strength > 0)) return;
    const int64_t C = count();
    const auto reach = int64_t(std::ceil(priorReach * width / logStep));
    std::vector<float> row(static_cast<size_t>(C), 0.0f);
    for (double h : hz) {
        if (!(h > 0)) continue;
        const double p = std::log(h / candidates.front()) / logStep;
        if (!std::isfinite(p)) continue;
        // The limits stay floating point and are cut to the grid, so a frequency far outside
        // leaves the loop empty, while one just outside still raises the edge.
        const double from = std::max(std::floor(p) - double(reach), 0.0);
        const double to = std::min(std::ceil(p) + double(reach), double(C - 1));
        for (auto k = int64_t(from); double(k) <= to; ++k) {
            const double d = logStep * (double(k) - p);
            row[size_t(k)] =
                std::max(row[size_t(k)], float(strength * std::exp(-d * d / (2 * width * width))));
        }
    }
    for (int64_t k = 0; k < C; ++k)
        if (row[size_t(k)] > 0) target[k] += row[size_t(k)];
}

std::vector<int64_t> EngineTracker::track(const Scores& scores, float jumpCost,
                                          std::optional<Band> allowed) const {
    // Scores from another grid would be read at the wrong places, so the path is all zeros
    // instead.
    if (scores.count != count()) return std::vector<int64_t>(size_t(std::max<int64_t>(scores.frames, 0)), 0);
    std::vector<uint16_t> backPointers;
    const auto copyRow = [&](int64_t frame, float* row) {
        std::copy_n(scores.row(frame), scores.count, row);
    };
    return track(scores.frames, copyRow, jumpCost, allowed, backPointers);
}

EngineTracker::Band EngineTracker::within(std::optional<Band> allowed, int64_t count) {
    const int64_t lower = allowed ? std::clamp<int64_t>(allowed->lower, 0, count - 1) : 0;
    // Clamping against lower keeps at least one candidate: with 232 of them, a band of 300 to 400
    // becomes 231 to 231.
    const int64_t upper = allowed ? std::clamp<int64_t>(allowed->upper, lower, count - 1) : count - 1;
    return {lower, upper};
}

// Dynamic programming: each frame takes, for every candidate, the best predecessor after jump
// costs, then adds its own score. As the cost grows evenly with distance, two sweeps along the
// grid find all predecessors without comparing every pair.
std::vector<int64_t> EngineTracker::track(int64_t F, const RowSource& rowOf, float jumpCost,
                                          std::optional<Band> allowed,
                                          std::vector<uint16_t>& backPointers) const {
    const int64_t C = count();
    if (F <= 0) return {};
    if (C < 2) return std::vector<int64_t>(static_cast<size_t>(F), 0);
    // Candidates outside the allowed band carry a penalty no score can make
    // up, so they never win a frame nor carry a path: searching the band alone
    // gives the same path with less work.
    const auto [lower, upper] = within(allowed, C);
    const auto n = static_cast<size_t>(upper - lower + 1);
    std::vector<float> score(n), best(n), values(static_cast<size_t>(C));
    std::vector<uint16_t> from(n);
    // Every pointer is written before it is read: left-over contents do no harm.
    if (backPointers.size() < static_cast<size_t>(F) * n) backPointers.resize(static_cast<size_t>(F) * n);
    uint16_t* const back = backPointers.data();
    const float* band = values.data() + lower;
    rowOf(0, values.data());
    std::copy_n(band, n, score.begin());
    // Rescales the cost from ten per cent of frequency to one grid step, so a finer grid does not
    // make jumps dearer.
    const auto cost = float(double(jumpCost) * (logStep / jumpReference));
    for (int64_t k = 1; k < F; ++k) {
        // Written without branches: which neighbour wins is data, not a prediction.
        best[0] = score[0];
        from[0] = 0;
        for (size_t c = 1; c < n; ++c) {
            const float carried = best[c - 1] - cost;
            const bool better = score[c] < carried;
            best[c] = better ? carried : score[c];
            from[c] = better ? from[c - 1] : uint16_t(c);
        }
        // The second sweep brings in predecessors from above. With scores 5, 0, 1, 6 and cost 1,
        // the first leaves 5, 4, 3, 6 and this one 5, 4, 5, 6, coming from 0, 0, 3, 3.
        for (size_t c = n - 1; c-- > 0;) {
            const float carried = best[c + 1] - cost;
            const bool better = best[c] < carried;
            best[c] = better ? carried : best[c];
            from[c] = better ? from[c + 1] : from[c];
        }
        rowOf(k, values.data());
        uint16_t* pointers = back + size_t(k) * n;
        float highest = -std::numeric_limits<float>::infinity();
        for (size_t c = 0; c < n; ++c) {
            score[c] = best[c] + band[c];
            pointers[c] = from[c];
            highest = std::max(highest, score[c]);
        }
        // Shifting all scores alike changes no choice but keeps the sums small, so floats stay
        // precise over a long ride.
        for (float& s : score)
            s -= highest;
    }
    std::vector<int64_t> path(static_cast<size_t>(F));
    auto at = size_t(std::max_element(score.begin(), score.end()) - score.begin());
    path[size_t(F - 1)] = lower + int64_t(at);
    for (int64_t k = F - 1; k > 0; --k) {
        // Row k names the candidate held in frame k - 1, counted from lower; row 0 is never read.
        at = back[size_t(k) * n + at];
        path[size_t(k - 1)] = lower + int64_t(at);
    }
    return path;
}

// Needs a path no longer than the scores and with indices inside their rows.
std::vector<float> EngineTracker::salience(const Scores& scores, const std::vector<int64_t>& path,
                                           std::optional<Band> allowed) const {
    if (scores.count < 1) return std::vector<float>(path.size(), 0.0f);
    const Band band = within(allowed, scores.count);
    std::vector<float> result;
    result.reserve(path.size());
    for (size_t f = 0; f < path.size(); ++f) {
        const float* row = scores.row(int64_t(f));
        const float mean =
            dsp::mean(std::span<const float>(row + band.lower, size_t(band.upper - band.lower + 1)));
        result.push_back(row[path[f]] - mean);
    }
    return result;
}

} // namespace vexa
