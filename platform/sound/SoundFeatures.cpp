/*
 * Turns up to 16384 samples of 16 kHz sound into the figures a classifier judges. Level comes
 * first, then the harmonic comb and band energies from spectra of each half, then voicing and
 * pitch from the autocorrelation of 1024-sample frames, and last the syllable-rate modulation of
 * the loudness envelope. A figure that cannot be measured keeps its default. Nothing is carried
 * from one call to the next but two constant window tables.
 */
#include "platform/sound/SoundFeatures.h"

#include "platform/dsp/RealFFT.h"
#include "platform/dsp/VectorMath.h"
#include "platform/dsp/Window.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace vexa::sound {
namespace {

constexpr double rate = 16000;
constexpr size_t spectrumLength = 16384;
constexpr double highestHz = 2500;
constexpr double whiteningHz = 30;
constexpr double lowCutHz = 12;
constexpr double lowestComb = 8, highestComb = 400, combStep = 0.01;
constexpr int mostHarmonics = 20;
constexpr size_t pitchFrame = 1024;
constexpr size_t lowestLag = 40, highestLag = 228; // 400 Hz … 70 Hz
constexpr double voicedPeriodicity = 0.45;
constexpr size_t envelopeBlock = 160; // 10 ms

// Value of a spectrum at a fractional bin.
double at(const std::vector<float>& values, double bin) {
    const auto i = size_t(bin);
    // The last bin has no right neighbour to blend with, so positions from there on read as 0.
    if (i + 1 >= values.size()) return 0;
    const double t = bin - double(i);
    return values[i] * (1 - t) + values[i + 1] * t;
}

struct Spectrum {
    std::vector<float> power; // per bin of spectrumLength
    double combSalience = 0;
    double combHz = 0;
};

// Power and whitened comb of one stretch of sound, zero-padded to 16384 points.
Spectrum spectrumOf(std::span<const float> samples) {
    // The samples must number at most spectrumLength, or the windowed copy would run past the
    // frame; the caller trims them first.
    dsp::RealFFT fft(spectrumLength);
    std::vector<float> frame(spectrumLength, 0.0f);
    const auto window = dsp::normalizedHannWindow(samples.size());
    dsp::multiply(samples, window, std::span<float>(frame.data(), samples.size()));
    std::vector<float> real(spectrumLength / 2), imag(spectrumLength / 2);
    fft.forward(frame, real, imag);
    Spectrum spectrum;
    spectrum.power.resize(spectrumLength / 2);
    // Bin 0 stays zero, because the transform packs the constant part and the top frequency into
    // real[0] and imag[0].
    for (size_t k = 1; k < real.size(); ++k)
        spectrum.power[k] = real[k] * real[k] + imag[k] * imag[k];

    const double binHz = rate / double(spectrumLength);
    // A bin is 16000 / 16384 = 0.977 Hz wide, so K is 2560 + 2 = 2562, which leaves a right
    // neighbour for interpolation at 2500 Hz. The whitening reaches 30 bins to each side and the
    // low cut falls at bin 12.
    const auto K = size_t(highestHz / binHz) + 2;
    const auto half = size_t(whiteningHz / binHz);
    const auto lowCut = size_t(lowCutHz / binHz);
    std::vector<double> logs(K), running(K + 1, 0);
    for (size_t k = 0; k < K; ++k) {
        // The small addend keeps the logarithm finite for an empty bin. running[k + 1] holds the
        // sum of logs[0] to logs[k], so the mean of any range takes one subtraction.
        logs[k] = std::log(std::sqrt(double(spectrum.power[k])) + 1e-6);
        running[k + 1] = running[k] + logs[k];
    }
    std::vector<float> whitened(K, 0.0f);
    for (size_t k = lowCut; k < K; ++k) {
        // The range shrinks at the edges and the mean is taken over the bins left: k = 12 averages
        // bins 0 to 42, which is 43 bins.
        const size_t from = k >= half ? k - half : 0, to = std::min(k + half, K - 1);
        whitened[k] =
            float(std::max(0.0, logs[k] - (running[to + 1] - running[from]) / double(to - from + 1)));
    }
    double best = -1e9, total = 0;
    int count = 0;
    // Candidates rise by about 1 % each, so the relative precision is the same at 8 Hz as at 400
    // Hz; that makes 392 of them.
    for (double f0 = lowestComb; f0 <= highestComb; f0 *= std::exp(combStep), ++count) {
        // Teeth stop at 2500 Hz: a 400 Hz comb has 6, while 125 Hz and below have the full 20.
        const int H = std::clamp(int(highestHz / f0), 1, mostHarmonics);
        double score = 0;
        // Energy midway between teeth counts against a candidate. This holds down twice the true
        // fundamental, whose midpoints fall on the odd harmonics.
        for (int h = 1; h <= H; ++h)
            score += at(whitened, h * f0 / binHz) - 0.5 * at(whitened, (h - 0.5) * f0 / binHz);
        // The mean per tooth keeps low candidates from winning merely by having more teeth.
        score /= H;
        total += score;
        if (score > best) {
            best = score;
            spectrum.combHz = f0;
        }
    }
    // Measured against the average candidate, so noise that lifts all combs alike gives little
    // salience.
    spectrum.combSalience = best - total / std::max(count, 1);
    return spectrum;
}

// Normalised autocorrelation peak of one frame in the voice's pitch range, with its lag.
std::pair<double, size_t> periodicity(std::span<const float> frame, const std::vector<float>& window,
                                      const std::vector<double>& windowCorrelation, dsp::RealFFT& fft) {
    // The transform is twice the frame's length, and the zero padding keeps the circular
    // autocorrelation from wrapping round at the lags searched.
    const size_t n = fft.size();
    std::vector<float> padded(n, 0.0f), real(n / 2), imag(n / 2);
    dsp::multiply(frame, window, std::span<float>(padded.data(), frame.size()));
    fft.forward(padded, real, imag);
    // The power spectrum is real and even, so a forward transform of it is the autocorrelation.
    std::vector<float> power(n, 0.0f);
    // real[0] and imag[0] are the packed constant and top-frequency terms, so they go to bins 0
    // and n / 2 instead of being summed as one pair.
    power[0] = real[0] * real[0];
    power[n / 2] = imag[0] * imag[0];
    for (size_t k = 1; k < n / 2; ++k)
        power[k] = power[n - k] = real[k] * real[k] + imag[k] * imag[k];
    fft.forward(power, real, imag);
    // A silent frame has no energy at lag 0 to divide by.
    if (!(real[0] > 0)) return {0, 0};
    double best = 0;
    size_t lag = 0;
    for (size_t tau = lowestLag; tau <= highestLag; ++tau) {
        // The window's taper alone makes correlation fall with lag; dividing by its own
        // correlation stops short lags from being favoured.
        const double r = real[tau] / real[0] / windowCorrelation[tau];
        if (r > best) {
            best = r;
            lag = tau;
        }
    }
    return {best, lag};
}

// The window's own autocorrelation, 1 at lag 0, which divides out of a windowed frame's.
std::vector<double> autocorrelation(const std::vector<float>& window) {
    std::vector<double> correlation(window.size(), 0);
    for (size_t tau = 0; tau < window.size(); ++tau)
        for (size_t i = 0; i + tau < window.size(); ++i)
            correlation[tau] += double(window[i]) * window[i + tau];
    // Runs down to lag 0 so that the divisor is changed last; going upwards would set it to 1
    // before the other lags were divided.
    for (size_t tau = window.size(); tau-- > 0;)
        correlation[tau] /= correlation[0];
    return correlation;
}

} // namespace

SoundFeatures SoundFeatures::of(std::span<const float> samples) {
    SoundFeatures features;
    if (samples.size() < size_t(rate / 4)) return features;
    samples = samples.first(std::min(samples.size(), spectrumLength));
    // The floor of 1e-12 gives -120 dB, the same as the default level.
    features.level = 10 * std::log10(std::max(double(dsp::meanSquare(samples)), 1e-12));

    // Harmonic comb on each half second (a ramping engine smears less), and band energies.
    const size_t halves = samples.size() >= 12000 ? 2 : 1;
    // An odd sample at the end is left out of the spectra: 12001 samples give two halves of 6000.
    const size_t halfLength = samples.size() / halves;
    std::vector<double> power(spectrumLength / 2, 0);
    for (size_t h = 0; h < halves; ++h) {
        const auto spectrum = spectrumOf(samples.subspan(h * halfLength, halfLength));
        // Salience and frequency are taken together, so both describe the same half.
        if (h == 0 || spectrum.combSalience > features.combSalience) {
            features.combSalience = spectrum.combSalience;
            features.combHz = spectrum.combHz;
        }
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += spectrum.power[k];
    }
    const double binHz = rate / double(spectrumLength);
    double total = 0, low = 0, formant = 0;
    for (size_t k = 1; k < power.size(); ++k) {
        const double hz = double(k) * binHz;
        total += power[k];
        // The bands do not add up to the whole: 250 to 300 Hz and everything above 3400 Hz count
        // in the total only.
        if (hz < 250) low += power[k];
        if (hz >= 300 && hz <= 3400) formant += power[k];
    }
    if (total > 0) {
        features.lowShare = low / total;
        features.formantShare = formant / total;
    }

    // Voicing and pitch of 64 ms frames that are within 30 dB of the loudest.
    dsp::RealFFT fft(2 * pitchFrame);
    // Built by the first call and only read afterwards, so later calls and other threads can share
    // both tables.
    static const auto window = dsp::normalizedHannWindow(pitchFrame);
    static const auto windowCorrelation = autocorrelation(window);
    std::vector<double> frameLevels;
    // A partial frame at the end is dropped: 16000 samples give 15 frames.
    for (size_t start = 0; start + pitchFrame <= samples.size(); start += pitchFrame)
        frameLevels.push_back(dsp::meanSquare(samples.subspan(start, pitchFrame)));
    const double loudest =
        frameLevels.empty() ? 0 : *std::max_element(frameLevels.begin(), frameLevels.end());
    std::vector<double> pitches;
    size_t loud = 0;
    for (size_t f = 0; f < frameLevels.size(); ++f) {
        // The second limit, -90 dB, keeps near-silence from counting as loud when the whole window
        // is quiet.
        if (!(frameLevels[f] > loudest * 1e-3 && frameLevels[f] > 1e-9)) continue;
        ++loud;
        const auto [r, lag] =
            periodicity(samples.subspan(f * pitchFrame, pitchFrame), window, windowCorrelation, fft);
        // Logarithms make the spread a ratio, so an octave counts the same for a low voice as for
        // a high one.
        if (r > voicedPeriodicity && lag > 0) pitches.push_back(std::log(rate / double(lag)));
    }
    features.voicedShare = loud ? double(pitches.size()) / double(loud) : 0;
    if (pitches.size() > 1) {
        double mean = 0, square = 0;
        for (double p : pitches)
            mean += p;
        mean /= double(pitches.size());
        for (double p : pitches)
            square += (p - mean) * (p - mean);
        features.pitchSpread = std::sqrt(square / double(pitches.size()));
    }

    // Syllable-rate modulation of the 10 ms loudness envelope.
    std::vector<double> envelope;
    for (size_t start = 0; start + envelopeBlock <= samples.size(); start += envelopeBlock)
        envelope.push_back(dsp::rms(samples.subspan(start, envelopeBlock)));
    double mean = 0;
    for (double e : envelope)
        mean += e;
    mean /= double(std::max<size_t>(envelope.size(), 1));
    // A silent envelope would divide by zero below, so its modulation stays 0.
    if (mean > 0) {
        const double blocksPerSecond = rate / double(envelopeBlock);
        double energy = 0;
        for (int hz = 3; hz <= 8; ++hz) {
            std::complex<double> sum = 0;
            // Taking the mean off first keeps steady loudness from leaking in when the envelope
            // does not hold whole cycles.
            for (size_t i = 0; i < envelope.size(); ++i)
                sum += (envelope[i] - mean) * std::polar(1.0, -2 * M_PI * hz * double(i) / blocksPerSecond);
            // The factor 2 / size turns the sum into the swing's amplitude. A mean of 1 swinging
            // by 0.5 at 4 Hz over 100 blocks adds 0.25, which ends as a modulation of 0.5.
            energy += std::norm(sum * (2.0 / double(envelope.size())));
        }
        features.modulation = std::sqrt(energy) / mean;
    }
    return features;
}

} // namespace vexa::sound
