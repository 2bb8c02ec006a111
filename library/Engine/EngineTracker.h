#pragma once

#include "Core/Job.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace vexa {

// Finds an engine's firing frequency frame by frame in 8 kHz mono sound: a
// grid of candidate frequencies evenly spaced in log frequency, each scored by
// how well a harmonic comb on it fits the frame's whitened log spectrum, and a
// best path through the scores with a cost per step along the grid.
struct EngineTracker {
    static constexpr double sampleRate = 8000;
    static constexpr int64_t hop = 400;

    // Candidate indices, both ends included.
    struct Band {
        int64_t lower = 0;
        int64_t upper = 0;

        bool operator==(const Band&) const = default;
    };

    struct Scores {
        int64_t frames = 0;
        int64_t count = 0;
        std::vector<float> values; // frames × count, row by row
        std::vector<float> level;  // dB per frame

        float* row(int64_t frame) { return values.data() + frame * count; }
        const float* row(int64_t frame) const { return values.data() + frame * count; }

        bool operator==(const Scores&) const = default;
    };

    std::vector<double> candidates; // Hz, ascending
    double logStep = 0;
    int64_t window = 0; // samples per frame
    int64_t nfft = 0;   // 4 × window

    EngineTracker() = default;
    EngineTracker(double minHz, double maxHz, double step, int64_t window);

    int64_t count() const { return int64_t(candidates.size()); }
    Band indices(double minHz, double maxHz) const;

    // Bin width in Hz and the number of spectrum bins looked at.
    double binWidth() const { return sampleRate / double(nfft); }
    int64_t binCount() const;

    // Weight of bin k for candidate c at k × count + c.
    std::vector<float> combMatrix() const;

    // Scores every 50 ms frame of `samples`, frames spread over threads, as a
    // job (Core/Job.h): progress on the calling thread, Cancelled once `stop`
    // is requested.
    Scores scores(const std::vector<float>& samples, std::stop_token stop = {},
                  const Progress& progress = {}) const;

    // Raises the frame's scores near each frequency of `hz` (several combine by
    // their maximum); width is a standard deviation in natural-log frequency.
    void addPrior(Scores& scores, int64_t frame, const std::vector<double>& hz, float strength,
                  double width) const;
    // The same on one row of count() scores.
    void addPrior(float* row, const std::vector<double>& hz, float strength, double width) const;

    // Best candidate per frame with `jumpCost` per ten per cent of frequency.
    std::vector<int64_t> track(const Scores& scores, float jumpCost, std::optional<Band> allowed = {}) const;
    // The same over rows made frame by frame by `row` (which fills count()
    // scores), so a caller that changes a few rows need not copy them all.
    // `backPointers` is working space the caller may keep between searches.
    using RowSource = std::function<void(int64_t frame, float* row)>;
    std::vector<int64_t> track(int64_t frames, const RowSource& row, float jumpCost,
                               std::optional<Band> allowed, std::vector<uint16_t>& backPointers) const;

    // How far each path candidate stands above the mean of its frame's band,
    // the band clamped to the candidates as `track` clamps it.
    std::vector<float> salience(const Scores& scores, const std::vector<int64_t>& path,
                                std::optional<Band> allowed = {}) const;

    // `allowed` clamped to `count` candidates (count ≥ 1); all of them when absent.
    static Band within(std::optional<Band> allowed, int64_t count);
};

} // namespace vexa
