#pragma once

#include <cstddef>
#include <vector>

namespace vexa::dsp {

// Periodic Hann window of `count` points scaled for unit power over the
// window's support: 0.8165·(1 − cos 2πn/count), about 1.633× the plain Hann.
std::vector<float> normalizedHannWindow(std::size_t count);

} // namespace vexa::dsp
