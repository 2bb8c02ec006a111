#pragma once

#include <cstddef>
#include <span>

namespace vexa::dsp {

// Forward FFT of a real signal of `size` points (even, at least 2) with the
// packed split-complex output and scaling that the analysis code relies on:
// twice the plain DFT X (X[k] = Σ x[n]·e^(−2πi·kn/size)), with
//   real[0] = 2·X[0] (DC) and imag[0] = 2·X[size/2] (Nyquist),
//   real[k] + i·imag[k] = 2·X[k] for 0 < k < size/2.
// Plans are made once per size for the whole process and shared; one RealFFT
// owns its work buffers, so use one object per thread.
class RealFFT {
  public:
    explicit RealFFT(std::size_t size); // throws std::invalid_argument for an odd size or one below 2
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    std::size_t size() const { return size_; }

    // input holds size() samples; real and imag take size()/2 values each.
    void forward(std::span<const float> input, std::span<float> real, std::span<float> imag);
    // The magnitudes of forward()'s size()/2 packed values; entry 0 mixes DC
    // and Nyquist, as the packing does.
    void forwardMagnitudes(std::span<const float> input, std::span<float> magnitudes);

  private:
    void transform(std::span<const float> input);

    std::size_t size_;
    void* plan_;
    float* input_;
    float* output_; // size/2 + 1 interleaved complex values
};

} // namespace vexa::dsp
