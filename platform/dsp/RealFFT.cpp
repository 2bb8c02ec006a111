#include "platform/dsp/RealFFT.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <fftw3.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vexa::dsp {
namespace {

// One plan per size for the life of the process, made on arrays from
// fftwf_malloc so that every buffer of ours has the alignment the plan expects.
// FFTW's planner is not thread-safe (executing a plan on other arrays is), so
// plans are made and destroyed under one lock.
class PlanCache {
  public:
    fftwf_plan planFor(std::size_t size) {
        std::lock_guard lock(mutex_);
        auto found = plans_.find(size);
        if (found != plans_.end()) return found->second;
        float* in = fftwf_alloc_real(size);
        fftwf_complex* out = fftwf_alloc_complex(size / 2 + 1);
        fftwf_plan plan =
            in && out ? fftwf_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE) : nullptr;
        fftwf_free(in);
        fftwf_free(out);
        if (!plan) throw std::runtime_error("cannot plan an FFT of " + std::to_string(size) + " points");
        plans_.emplace(size, plan);
        return plan;
    }

  private:
    std::mutex mutex_;
    std::map<std::size_t, fftwf_plan> plans_;
};

fftwf_plan planFor(std::size_t size) {
    // Never destroyed: pool tasks may still transform while static destructors run.
    static auto* cache = new PlanCache;
    return cache->planFor(size);
}

} // namespace

RealFFT::RealFFT(std::size_t size) : size_(size) {
    if (size < 2 || size % 2 != 0 || size > (1u << 30))
        throw std::invalid_argument("FFT size must be even and at least 2");
    plan_ = planFor(size);
    input_ = fftwf_alloc_real(size);
    output_ = reinterpret_cast<float*>(fftwf_alloc_complex(size / 2 + 1));
    if (!input_ || !output_) {
        fftwf_free(input_);
        fftwf_free(output_);
        throw std::bad_alloc();
    }
}

RealFFT::~RealFFT() {
    fftwf_free(input_);
    fftwf_free(output_);
}

void RealFFT::transform(std::span<const float> input) {
    assert(input.size() >= size_);
    std::memcpy(input_, input.data(), size_ * sizeof(float));
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), input_, reinterpret_cast<fftwf_complex*>(output_));
}

void RealFFT::forward(std::span<const float> input, std::span<float> real, std::span<float> imag) {
    const std::size_t half = size_ / 2;
    assert(real.size() >= half && imag.size() >= half);
    transform(input);
    real[0] = 2 * output_[0];
    imag[0] = 2 * output_[2 * half];
    for (std::size_t k = 1; k < half; ++k) {
        real[k] = 2 * output_[2 * k];
        imag[k] = 2 * output_[2 * k + 1];
    }
}

void RealFFT::forwardMagnitudes(std::span<const float> input, std::span<float> magnitudes) {
    const std::size_t half = size_ / 2;
    assert(magnitudes.size() >= half);
    transform(input);
    magnitudes[0] = 2 * std::hypot(output_[0], output_[2 * half]);
    for (std::size_t k = 1; k < half; ++k) {
        const float re = output_[2 * k], im = output_[2 * k + 1];
        magnitudes[k] = 2 * std::sqrt(re * re + im * im);
    }
}

} // namespace vexa::dsp
