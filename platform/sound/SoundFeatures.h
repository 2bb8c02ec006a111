#pragma once

#include <span>

namespace vexa::sound {

// What a one-second window of 16 kHz mono sound is made of, as the spectral
// classifier judges it.
struct SoundFeatures {
    double level = -120; // dB of the mean square
    double combSalience =
        0;             // best harmonic comb (8…400 Hz) over the whitened log spectrum, above the mean comb
    double combHz = 0; // the fundamental of that comb
    double voicedShare = 0;  // share of loud 64 ms frames with clear periodicity at 70…400 Hz
    double pitchSpread = 0;  // spread of ln f0 over the voiced frames
    double modulation = 0;   // depth of 3…8 Hz (syllable-rate) loudness modulation
    double lowShare = 0;     // share of energy below 250 Hz
    double formantShare = 0; // share of energy in 300…3400 Hz

    // Needs at least a quarter second of sound; less gives the silent defaults.
    static SoundFeatures of(std::span<const float> samples);
};

} // namespace vexa::sound
