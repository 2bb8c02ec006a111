/*
 * Synthesizes mono test sounds sample by sample: a harmonic series for an engine, pulses through
 * resonators for speech and filtered noise for wind. Each generator seeds its own random source,
 * so equal arguments repeat the same samples. The results are plain sample vectors, which mixed()
 * can add together.
 */
#include "EngineSound.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace vexa::test {

std::vector<float> engineSound(const std::function<double(double)>& rpm, double pulsesPerRev, double seconds,
                               double rate, double amplitude, double noise, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> hiss(0, noise);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    // One fixed phase for each harmonic; the 200 entries match the cap on h in the loop below.
    std::vector<double> offsets(200);
    for (auto& offset : offsets)
        offset = angle(random);
    std::vector<float> samples(size_t(seconds * rate));
    double phase = 0; // cycles of the firing frequency
    for (size_t i = 0; i < samples.size(); ++i) {
        const double f = rpm(double(i) / rate) * pulsesPerRev / 60;
        double value = 0;
        // At 3000 rpm and 2 pulses a revolution f is 100, so 25 harmonics sound. The cap of 200
        // also ends the loop when f is zero.
        for (int h = 1; h * f <= 2500 && h <= 200; ++h)
            value += std::sin(2 * M_PI * h * phase + offsets[size_t(h - 1)]) / h;
        samples[i] = float(amplitude * value + hiss(random));
        phase += f / rate;
        // Dropping whole cycles leaves each sine unchanged, because h is an integer, and keeps the
        // phase small over long sounds.
        phase -= std::floor(phase);
    }
    return samples;
}

namespace {

// A two-pole resonator at `hz` with bandwidth `width`.
struct Resonator {
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
    // Sets the coefficients but leaves y1 and y2 alone, so a retuned resonator goes on ringing
    // from its present state.
    void tune(double hz, double width, double rate) {
        const double r = std::exp(-M_PI * width / rate);
        a1 = 2 * r * std::cos(2 * M_PI * hz / rate);
        a2 = -r * r;
        gain = 1 - r;
    }
    double step(double x) {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

} // namespace

std::vector<float> speechSound(double seconds, double rate, double amplitude, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::normal_distribution<double> hiss(0, 1);
    const double vowels[][2] = {{730, 1090}, {270, 2290}, {530, 1840}, {300, 870}, {660, 1720}};
    std::vector<float> samples(size_t(seconds * rate));
    // Until the first syllable change at 0.2 s, first and second have zero gain and stay silent;
    // only third sounds.
    Resonator first, second, third;
    third.tune(2500, 200, rate);
    double pitchPhase = 0, syllableStart = 0, syllableLength = 0.2, pause = 0, base = 140;
    bool hissed = false;
    double level = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        if (t >= syllableStart + syllableLength + pause) {
            syllableStart = t;
            syllableLength = 0.12 + 0.1 * uniform(random);
            pause = uniform(random) < 0.25 ? 0.15 + 0.3 * uniform(random) : 0.03;
            // The remainder keeps the index within the five vowels even if the product rounds up
            // to 5.
            const auto& vowel = vowels[size_t(uniform(random) * 5) % 5];
            first.tune(vowel[0], 90, rate);
            second.tune(vowel[1], 120, rate);
            hissed = uniform(random) < 0.4;
            base = 100 + 120 * uniform(random);
        }
        const double into = t - syllableStart;
        const bool voiced = into < syllableLength;
        const double envelope = voiced ? std::sin(M_PI * into / syllableLength) : 0;
        // Closes 1% of the gap each sample, which smooths the jumps in the envelope between
        // syllables.
        level += (envelope - level) * 0.01;
        const double pitch = base * (1 + 0.15 * std::sin(2 * M_PI * 1.3 * t));
        pitchPhase += pitch / rate;
        double pulse = 0;
        // A single one-sample pulse marks each pitch period; subtracting 1 rather than clearing
        // the phase keeps the fraction, so the average pitch stays exact.
        if (pitchPhase >= 1) {
            pitchPhase -= 1;
            pulse = 1;
        }
        double value = (first.step(pulse) * 3 + second.step(pulse) * 2 + third.step(pulse)) * level * 8;
        if (hissed && into < 0.05) value += 0.15 * hiss(random) * (1 - into / 0.05);
        samples[i] = float(amplitude * value);
    }
    return samples;
}

std::vector<float> windSound(double seconds, double rate, double amplitude, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> samples(size_t(seconds * rate));
    double low = 0, lower = 0, gust = 1, gustTarget = 1;
    const double pole = std::exp(-2 * M_PI * 150 / rate);
    for (size_t i = 0; i < samples.size(); ++i) {
        // A new gust strength is drawn four times a second. The rate must be at least 4, or the
        // divisor becomes zero.
        if (i % size_t(rate / 4) == 0) gustTarget = 0.4 + 1.2 * std::abs(noise(random)) / 2;
        // Moves towards the target with a time constant of one second, so the gusts swell without
        // steps.
        gust += (gustTarget - gust) * (1.0 / rate);
        low = pole * low + (1 - pole) * noise(random);
        // A second pass through the same 150 Hz low-pass steepens the fall above it.
        lower = pole * lower + (1 - pole) * low;
        samples[i] = float(amplitude * 6 * lower * gust + 0.002 * noise(random));
    }
    return samples;
}

std::vector<float> mixed(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> sum(std::max(a.size(), b.size()), 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        sum[i] += a[i];
    for (size_t i = 0; i < b.size(); ++i)
        sum[i] += b[i];
    return sum;
}

} // namespace vexa::test
