/*
 * Turns sound from one sample rate into another by filtering out the high frequencies and then
 * stepping through the filtered result. The constructor settles step, taps and leading zeros; each
 * push adds to history_, emits the outputs that have a full filter span under them and drops spent
 * input, so pieces must come in sound order, with flush last.
 */
#include "Engine/Resampler.h"

#include "platform/dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vexa {

Resampler::Resampler(double from, double to) {
    const double target = to > 1 ? to : 1;
    // A rate that is not a positive finite number passes the sound through, filtered.
    const double ratio = from / target;
    step_ = std::isfinite(ratio) && ratio > 0 ? ratio : 1;
    const auto half = int64_t(std::ceil(std::max(step_, 1.0) * 6));
    taps_ = lowpass(std::min(0.45 / step_, 0.45), 2 * half + 1);
    // Half a filter of zeros ahead of the sound centres the first output on sample 0. For 48000 to
    // 16000 the step is 3, half is 18 and there are 37 taps.
    history_.assign(size_t(half), 0.0f);
    const double nearest = std::round(step_);
    factor_ = std::abs(step_ - nearest) < 0.000001 ? std::max<int64_t>(int64_t(nearest), 1) : 0;
}

std::vector<float> Resampler::lowpass(double cutoff, int64_t count) {
    std::vector<float> taps(size_t(std::max<int64_t>(count, 0)));
    const int64_t centre = count / 2;
    double sum = 0;
    std::vector<double> values(taps.size());
    for (int64_t i = 0; i < count; ++i) {
        const auto c = double(i - centre);
        // At the centre the sinc is 0 / 0, so its limit 2 × cutoff is used.
        double h = i == centre ? 2 * cutoff : std::sin(2 * M_PI * cutoff * c) / (M_PI * c);
        if (count > 1) h *= 0.54 - 0.46 * std::cos(2 * M_PI * double(i) / double(count - 1));
        values[size_t(i)] = h;
        sum += h;
    }
    for (size_t i = 0; i < taps.size(); ++i)
        taps[i] = float(values[i] / sum);
    return taps;
}

std::vector<float> Resampler::push(std::span<const float> samples) {
    history_.insert(history_.end(), samples.begin(), samples.end());
    const size_t H = history_.size(), L = taps_.size();
    if (H < L) return {};
    std::vector<float> out;
    if (factor_ >= 1) {
        const size_t k = size_t(factor_), n = (H - L) / k;
        out.resize(n + 1);
        dsp::decimatingDot(history_, k, taps_, out);
        history_.erase(history_.begin(), history_.begin() + ptrdiff_t(k * (n + 1)));
        return out;
    }
    const size_t d = H - L + 1;
    filtered_.resize(d);
    dsp::decimatingDot(history_, 1, taps_, filtered_);
    while (phase_ + 1 < double(d)) {
        const double whole = std::floor(phase_);
        const auto i = size_t(whole);
        const auto weight = float(phase_ - whole);
        out.push_back(filtered_[i] * (1 - weight) + filtered_[i + 1] * weight);
        phase_ += step_;
    }
    // The whole part of the read position is dropped from history_ and its fraction kept, so the
    // blend carries on evenly into the next piece.
    const size_t used = std::min(H, size_t(std::floor(phase_)));
    history_.erase(history_.begin(), history_.begin() + ptrdiff_t(used));
    phase_ -= double(used);
    return out;
}

std::vector<float> Resampler::flush() {
    const std::vector<float> zeros((taps_.size() - 1) / 2 + size_t(std::ceil(step_)), 0.0f);
    return push(zeros);
}

} // namespace vexa
