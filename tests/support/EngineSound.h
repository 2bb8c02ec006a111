#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vexa::test {

// A firing engine: Σ (1/h)·sin(2π·h·f·t + φh) up to 2500 Hz with f =
// rpm(t)·pulsesPerRev/60 (the phase integrated, so ramps are smooth), plus
// low white noise.
std::vector<float> engineSound(const std::function<double(double)>& rpm, double pulsesPerRev, double seconds,
                               double rate, double amplitude = 0.1, double noise = 0.002, uint32_t seed = 1);

// Talking: a voiced pulse train with a gliding pitch (100…220 Hz) through
// changing vowel formants, in syllables about 4.5 a second with pauses, and
// hissed consonants.
std::vector<float> speechSound(double seconds, double rate, double amplitude = 0.1, uint32_t seed = 2);

// Wind on a microphone: low-passed noise rumbling below about 200 Hz in slow gusts.
std::vector<float> windSound(double seconds, double rate, double amplitude = 0.2, uint32_t seed = 3);

// a + b, sample by sample, over the longer of the two.
std::vector<float> mixed(const std::vector<float>& a, const std::vector<float>& b);

} // namespace vexa::test
