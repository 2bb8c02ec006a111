#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vexa {

// A streaming low-pass filter and rate converter for mono float sound that
// arrives in pieces: a windowed-sinc FIR, decimated directly when the rate
// ratio is whole, else blended linearly between filtered samples. Output m is
// centred on input sample m × step, so the sound is not delayed.
class Resampler {
  public:
    Resampler(double from, double to);

    // The output that is complete once `samples` are added.
    std::vector<float> push(std::span<const float> samples);
    // The tail: half the filter length plus ⌈step⌉ zeros pushed through.
    std::vector<float> flush();

    // `count` taps of a Hamming-windowed sinc with `cutoff` in cycles per input
    // sample, summing to 1.
    static std::vector<float> lowpass(double cutoff, int64_t count);

    int64_t factor() const { return factor_; }
    double step() const { return step_; }
    const std::vector<float>& taps() const { return taps_; }

  private:
    int64_t factor_ = 0; // the whole decimation factor, 0 for a fractional ratio
    double step_ = 1;    // input samples per output sample
    std::vector<float> taps_;
    std::vector<float> history_; // input not yet consumed
    double phase_ = 0;           // read position into history_ for a fractional ratio
    std::vector<float> filtered_;
};

} // namespace vexa
