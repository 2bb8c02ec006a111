#pragma once

#include <cstddef>
#include <span>

namespace vexa::dsp {

// Vector arithmetic on 32-bit floats. Reductions sum in several float lanes
// so the compiler can vectorise them; an empty input gives 0.

float sum(std::span<const float> x);
float mean(std::span<const float> x);
float meanSquare(std::span<const float> x);
float rms(std::span<const float> x); // √(mean square)

// Σ a[i]·b[i] over a's length; b holds at least as many values.
float dot(std::span<const float> a, std::span<const float> b);

// out[i] = a[i]·b[i] over out's length.
void multiply(std::span<const float> a, std::span<const float> b, std::span<float> out);

// out[i] = |real[i] + i·imag[i]| over out's length.
void magnitudes(std::span<const float> real, std::span<const float> imag, std::span<float> out);

// c (rows × columns) = a (rows × inner) · b (inner × columns), all row by row.
void matrixMultiply(std::span<const float> a, std::span<const float> b, std::span<float> c, std::size_t rows,
                    std::size_t inner, std::size_t columns);

// FIR filtering with decimation: out[m] = Σ_p input[m·decimation + p]·taps[p]
// for every m of out; input holds at least (out.size() − 1)·decimation + taps.size() values.
void decimatingDot(std::span<const float> input, std::size_t decimation, std::span<const float> taps,
                   std::span<float> out);

} // namespace vexa::dsp
