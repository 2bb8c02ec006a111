/*
 * Turns audio samples into a loudness envelope, beat times, a tempo and a bar phase. Overlapping
 * frames are transformed to spectra, whose rises from frame to frame form onset envelopes;
 * autocorrelation of the full-band envelope gives the beat period, and dynamic programming then
 * places the beats. The low-band envelope and the pitch-class rows decide which beat opens the
 * bar. Both streams accept samples in blocks of varying size and carry unfinished windows or
 * frames between calls, and finish() moves their results out, so it comes last.
 */
#include "Audio/BeatDetector.h"

#include "platform/dsp/RealFFT.h"
#include "platform/dsp/VectorMath.h"
#include "platform/dsp/Window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

namespace vexa::BeatDetector {
namespace {

constexpr int bandCount = 48;
// Stops short of the Nyquist bin, which the transform packs into bin 0.
constexpr int binCount = frameLength / 2;
constexpr double lowBandTop = 200; // Hz
constexpr float bandCompression = 0.048828125f;
// A full window is 21 + 1 + 21 = 43 frames.
constexpr int normalizationHalfWidth = 21;
// Holds lags 0 to 177. The highest one read is a neighbour of the fourth multiple of maxLag: 4 *
// 44 + 1 = 177.
constexpr size_t autocorrelationSize = 178;
constexpr int minLag = 12, maxLag = 44;
constexpr size_t minOnsetFrames = 173;
constexpr double trackingTightness = 100;

double binFrequency(int bin) {
    return bin * sampleRate / frameLength;
}

// Bin numbers of the 49 band edges: bin 3, then 30 Hz to 10 kHz in log steps.
std::array<int, bandCount + 1> bandEdges() {
    std::array<int, bandCount + 1> edges{};
    edges[0] = 3;
    for (int k = 1; k <= bandCount; ++k) {
        const double hz = 30 * std::pow(1000.0 / 3, k / static_cast<double>(bandCount));
        const int bin = static_cast<int>(std::lround(hz * frameLength / sampleRate));
        // Each edge moves at least one bin past the one before, so bands narrower than a bin still
        // get one. The cap keeps edges inside the spectrum, at the price that edges meeting there
        // leave a band empty.
        edges[k] = std::min(std::max(bin, edges[k - 1] + 1), binCount);
    }
    return edges;
}

// Pitch class (0…11) of each bin between 150 Hz and 2.5 kHz, −1 elsewhere.
std::array<int, binCount> pitchClasses() {
    std::array<int, binCount> classes{};
    for (int j = 0; j < binCount; ++j) {
        const double f = binFrequency(j);
        if (f < 150 || f > 2500) {
            classes[j] = -1;
            continue;
        }
        // Note numbers count semitones with 440 Hz at 69, so 440 Hz gives class 69 % 12 = 9 and
        // class 0 is C. Bin 0 was skipped above, which keeps zero out of the logarithm.
        const long note = std::lround(12 * std::log2(f / 440) + 69);
        classes[j] = static_cast<int>(((note % 12) + 12) % 12);
    }
    return classes;
}

// A band counts as low by its lower edge, so the last one counted may reach above 200 Hz.
int countLowBands(const std::array<int, bandCount + 1>& edges) {
    int lowBands = 0;
    while (lowBands < bandCount && binFrequency(edges[lowBands]) <= lowBandTop)
        ++lowBands;
    return lowBands;
}

// Whether every sample is +0.0, compared a run at a time with memcmp, which
// is fast at any optimisation; a rare -0.0 only takes the path of sound.
bool isSilent(std::span<const float> samples) {
    static const std::array<float, 1024> zeros{};
    for (size_t at = 0; at < samples.size(); at += zeros.size()) {
        const size_t count = std::min(zeros.size(), samples.size() - at);
        if (std::memcmp(samples.data() + at, zeros.data(), count * sizeof(float)) != 0) return false;
    }
    return true;
}

// How many samples at the end are +0.0.
size_t silentTailLength(std::span<const float> samples) {
    constexpr size_t run = 256;
    size_t tail = 0;
    while (tail < samples.size()) {
        const size_t count = std::min(run, samples.size() - tail);
        const std::span<const float> chunk = samples.subspan(samples.size() - tail - count, count);
        if (!isSilent(chunk)) {
            size_t sound = count;
            // Needs no lower bound, because the chunk is known to hold a sample that is not +0.0.
            while (isSilent(chunk.subspan(sound - 1, 1)))
                --sound;
            return tail + count - sound;
        }
        tail += count;
    }
    return tail;
}

// A frame's flux rises most for an onset in the hop after the frame's centre,
// which is the song's hop t − 1; a beat found a frame early or late has its
// hit in a hop beside that, and a soft hit under a louder note's start lies a
// hop or two before it, still in the frame's own hops t − 3 … t. The beat is
// the first hit of those and the hop after them, or hop t − 1's middle in silence.
double beatTime(const Attacks& attacks, int frame) {
    const int64_t hop = frame - 1;
    const auto attack = attacks.firstHit(hop - 2, hop + 1);
    // The maximum matters for frame 0, where hop is -1 and its middle would lie half a hop before
    // the song.
    const double sample = attack ? static_cast<double>(*attack) : std::max(hopLength * (hop + 0.5), 0.0);
    return sample / sampleRate;
}

} // namespace

std::vector<float> loudness(std::span<const float> samples, double rate) {
    LoudnessStream stream(rate);
    stream.add(samples);
    return std::move(stream).finish();
}

LoudnessStream::LoudnessStream(double rate) {
    // The lower limit of one sample keeps a rate above the sample rate from giving windows of
    // length zero.
    if (rate > 0) windowLength_ = static_cast<size_t>(std::max(1.0, std::floor(sampleRate / rate)));
}

// The result does not depend on how the sound is cut into blocks: an unfinished window waits in
// window_ and is completed first by the next call. Whole windows after that are measured straight
// from the block, without a copy.
void LoudnessStream::add(std::span<const float> samples) {
    if (windowLength_ == 0) return;
    const auto windowRMS = [](std::span<const float> window) {
        return isSilent(window) ? 0.0f : dsp::rms(window);
    };
    if (!window_.empty()) {
        const size_t taken = std::min(windowLength_ - window_.size(), samples.size());
        window_.insert(window_.end(), samples.begin(), samples.begin() + static_cast<ptrdiff_t>(taken));
        samples = samples.subspan(taken);
        // The block was too short to fill the window, so it has been used up and nothing is left
        // to measure.
        if (window_.size() < windowLength_) return;
        values_.push_back(windowRMS(window_));
        window_.clear();
    }
    for (; samples.size() >= windowLength_; samples = samples.subspan(windowLength_))
        values_.push_back(windowRMS(samples.first(windowLength_)));
    window_.assign(samples.begin(), samples.end());
}

// Scales the envelope so that its loudest window is 1; pure silence stays at zero rather than
// being divided by zero. Samples left in an unfinished window are dropped: 250 samples in windows
// of 100 give two values.
std::vector<float> LoudnessStream::finish() && {
    std::vector<float> envelope = std::move(values_);
    const float loudest = envelope.empty() ? 0.0f : *std::max_element(envelope.begin(), envelope.end());
    if (loudest > 0)
        for (float& value : envelope)
            value /= loudest;
    return envelope;
}

size_t LoudnessStream::bytesHeld() const {
    return (values_.capacity() + window_.capacity()) * sizeof(float);
}

// The per-frame work: windowed spectrum, band energies and the previous frame's.
struct OnsetStream::Spectrum {
    // Must stay declared before lowBands, whose initializer reads it; members are initialized in
    // order of declaration.
    const std::array<int, bandCount + 1> edges = bandEdges();
    const std::array<int, binCount> classes = pitchClasses();
    const int lowBands = countLowBands(edges);
    const std::vector<float> window = dsp::normalizedHannWindow(frameLength);
    dsp::RealFFT fft{frameLength};
    std::vector<float> windowed = std::vector<float>(frameLength);
    std::vector<float> magnitude = std::vector<float>(binCount);
    std::array<float, bandCount> energy{}, previous{};
};

OnsetEnvelopes onsetEnvelopes(std::span<const float> samples) {
    OnsetStream stream;
    stream.add(samples);
    return std::move(stream).finish();
}

// The zeros put in front make the first frame begin leadIn samples before the sound.
OnsetStream::OnsetStream() : spectrum_(std::make_unique<Spectrum>()), pending_(leadIn, 0.0f) {}

// Defined here because the unique_ptr can delete a Spectrum only where that type is complete.
OnsetStream::~OnsetStream() = default;

void OnsetStream::add(std::span<const float> samples) {
    received_ += samples.size();
    attacks_.add(samples);
    // Slices keep the pending samples small however large the block.
    constexpr size_t sliceLength = 16384;
    while (!samples.empty()) {
        const std::span<const float> slice = samples.first(std::min(sliceLength, samples.size()));
        samples = samples.subspan(slice.size());
        pending_.insert(pending_.end(), slice.begin(), slice.end());
        const size_t silentTail = silentTailLength(slice);
        // soundEnd_ is the position in pending_ just after the last sample that is not +0.0. A
        // silent slice leaves it alone, since earlier sound may still lie in frames to come.
        if (silentTail < slice.size()) soundEnd_ = pending_.size() - silentTail;
        size_t start = 0;
        for (; start + frameLength <= pending_.size(); start += hopLength) {
            // With no sound at or after its start, the frame is all zeros.
            if (soundEnd_ <= start)
                addSilentFrame();
            else
                addFrame(start);
        }
        // The next frame starts at `start`, so earlier samples are finished with. soundEnd_ must
        // shift by the same amount: with start 4096, 5000 becomes 904, and 3000 becomes 0.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(start));
        soundEnd_ = soundEnd_ > start ? soundEnd_ - start : 0;
    }
}

// Appends one value to each envelope and one chroma row, so that the three stay matched by frame
// index.
void OnsetStream::addFrame(size_t start) {
    Spectrum& s = *spectrum_;
    dsp::multiply(std::span<const float>(pending_).subspan(start, frameLength), s.window, s.windowed);
    s.fft.forwardMagnitudes(s.windowed, s.magnitude);
    s.magnitude[0] = 0; // DC and Nyquist share the packed bin 0
    ChromaRow& chroma = envelopes_.chroma.emplace_back();
    chroma.fill(0);
    for (int j = 0; j < binCount; ++j)
        if (s.classes[j] >= 0) chroma[s.classes[j]] += s.magnitude[j];
    for (int b = 0; b < bandCount; ++b) {
        // At least 1, because edges that meet at the top of the spectrum would otherwise divide by
        // zero.
        const int width = std::max(s.edges[b + 1] - s.edges[b], 1);
        const float bandSum =
            dsp::sum(std::span<const float>(s.magnitude).subspan(s.edges[b], s.edges[b + 1] - s.edges[b]));
        // Takes the band's mean magnitude, so wide bands do not outweigh narrow ones by size
        // alone; the logarithm damps loud bands and maps silence to 0.
        s.energy[b] = std::log1p(bandCompression * bandSum / static_cast<float>(width));
    }
    float all = 0, low = 0;
    // The first frame has nothing before it, so its onset is 0 rather than its whole energy
    // counted as a rise.
    if (!envelopes_.all.empty()) {
        for (int b = 0; b < bandCount; ++b) {
            // Falling energy is ignored so that notes dying away do not cancel new ones: going
            // from 1.0 to 1.4 adds 0.4, and going back adds 0.
            const float rise = std::max(s.energy[b] - s.previous[b], 0.0f);
            all += rise;
            if (b < s.lowBands) low += rise;
        }
    }
    envelopes_.all.push_back(all);
    envelopes_.low.push_back(low);
    // Stored after the comparison, which needs the energies of the frame before.
    s.previous = s.energy;
}

// A frame of exact zeros has an empty spectrum and every band's energy 0, so
// it rises nowhere: the same values as addFrame, without the transform.
void OnsetStream::addSilentFrame() {
    envelopes_.chroma.emplace_back().fill(0);
    envelopes_.all.push_back(0);
    envelopes_.low.push_back(0);
    // Sound that follows the silence must rise from zero, not from the last audible frame.
    spectrum_->previous.fill(0);
}

OnsetEnvelopes OnsetStream::finish() && {
    // Sound shorter than a frame and a hop has no onsets.
    if (received_ < static_cast<size_t>(frameLength + hopLength)) return {};
    envelopes_.attacks = std::move(attacks_).finish();
    return std::move(envelopes_);
}

size_t OnsetStream::bytesHeld() const {
    return (envelopes_.all.capacity() + envelopes_.low.capacity() + pending_.capacity()) * sizeof(float) +
           envelopes_.chroma.size() * sizeof(ChromaRow) + attacks_.bytesHeld();
}

// Subtracts the mean of the surrounding frames, cuts negatives to 0 and scales the rest to an RMS
// of 1, so that quiet and loud passages become comparable. Running sums give each mean in constant
// time. At the ends the window shrinks and the mean is taken over what remains: frame 0 uses
// frames 0 to 21, which is 22 values.
std::vector<float> normalized(std::span<const float> values) {
    const size_t n = values.size();
    std::vector<double> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i)
        prefix[i + 1] = prefix[i] + values[i];
    std::vector<float> result(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t from = i >= normalizationHalfWidth ? i - normalizationHalfWidth : 0;
        const size_t to = std::min(n, i + normalizationHalfWidth + 1);
        const double localMean = (prefix[to] - prefix[from]) / static_cast<double>(to - from);
        result[i] = std::max(0.0f, static_cast<float>(values[i] - localMean));
    }
    const float scale = dsp::rms(result);
    if (scale > 0)
        for (float& value : result)
            value /= scale;
    return result;
}

// Returns at most four beat periods in frames, best first, or none when the envelope has fewer
// than 177 frames or no lag scores above zero.
std::vector<TempoCandidate> tempoCandidates(std::span<const float> onset) {
    const size_t n = onset.size();
    if (n < autocorrelationSize - 1) return {};
    std::array<double, autocorrelationSize> ac{};
    // Starts at 11 because the shortest lag tried, 12, also reads its lower neighbour. Dividing by
    // the number of overlapping frames keeps long lags from scoring lower just for having fewer
    // products.
    for (size_t lag = 11; lag < std::min(n, autocorrelationSize); ++lag)
        ac[lag] = dsp::dot(onset.first(n - lag), onset.subspan(lag)) / static_cast<double>(n - lag);

    // A true beat period also repeats at its multiples, so up to four are added with weights 1,
    // 1/2, 1/3 and 1/4. The neighbours absorb rounding: a period of 21.2 has its fourth multiple
    // at 84.8, which lag 21 meets at 84 + 1.
    const auto enhanced = [&](int lag) {
        double value = 0;
        for (int i = 1; i <= 4 && lag * i < static_cast<int>(autocorrelationSize) - 1; ++i)
            value += std::max({ac[lag * i - 1], ac[lag * i], ac[lag * i + 1]}) / i;
        return value;
    };
    // One place beyond maxLag stays zero, as does the one below minLag, so the first and last lags
    // can be tested as peaks like the others.
    std::array<double, maxLag + 2> score{};
    for (int lag = minLag; lag <= maxLag; ++lag) {
        // Favours tempos near 120 BPM by distance in octaves: 60 and 240 BPM are one octave away
        // and keep exp(-0.5), about 0.61, of their score.
        const double octaves = std::log2(bpmPerFrameRate / lag / 120);
        score[lag] = std::exp(-0.5 * octaves * octaves) * enhanced(lag);
    }

    std::vector<int> peaks;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (score[lag] > 0 && score[lag - 1] <= score[lag] && score[lag] >= score[lag + 1])
            peaks.push_back(lag);
    // The stable sort leaves the shorter lag first when scores are equal.
    std::stable_sort(peaks.begin(), peaks.end(), [&](int a, int b) { return score[a] > score[b]; });
    if (peaks.size() > 4) peaks.resize(4);

    std::vector<TempoCandidate> candidates;
    for (int lag : peaks) {
        if (score[lag] < 0.5 * score[peaks.front()]) continue;
        // Fits a parabola through the three values to find the peak between whole lags. Values 2,
        // 4 and 3 give a curvature of -3 and a shift of 0.5 * (2 - 3) / -3, about 0.17. Without a
        // downward curve the lag stays whole, since the score's peak need not be one of the plain
        // autocorrelation.
        const double a = ac[lag - 1], b = ac[lag], c = ac[lag + 1];
        const double curvature = a - 2 * b + c;
        double period = lag;
        if (curvature < 0) period += std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
        candidates.push_back({period, score[lag]});
    }
    return candidates;
}

// Chooses the chain of frames that best balances strong onsets against even spacing. A forward
// sweep stores the best total ending at each frame and a link to its predecessor, and following
// the links back from a late peak recovers the beats. Envelopes under three frames, or a period
// that is not positive, give zero scores and no beats.
BeatTrack track(std::span<const float> onset, double period, double tightness) {
    const int n = static_cast<int>(onset.size());
    BeatTrack result;
    result.localScore.assign(onset.size(), 0);
    if (n < 3 || !(period > 0)) return result;

    // Local score: the onset envelope smoothed by a Gaussian a little narrower than a beat.
    // Kernel taps and lags beyond the envelope's length would only meet zeros.
    const int d = static_cast<int>(std::min<double>(std::lround(period), n));
    std::vector<float> kernel(2 * d + 1);
    for (int k = -d; k <= d; ++k) {
        // z reaches 1 at k = period / 32, so for a period of 32 the next frame weighs about 0.61
        // and the one after it 0.14.
        const double z = 32.0 * k / period;
        kernel[k + d] = static_cast<float>(std::exp(-0.5 * z * z));
    }
    std::vector<float>& local = result.localScore;
    for (int j = 0; j < n; ++j) {
        // Cuts the kernel to the frames that exist: with d = 20 and j = 5, it starts at k = -5,
        // which is kernel index 15.
        const int from = std::max(-d, -j), to = std::min(d, n - 1 - j);
        local[j] = dsp::dot(std::span<const float>(kernel).subspan(from + d, to - from + 1),
                            onset.subspan(j + from, to - from + 1));
    }

    // Each beat looks back half to two periods for its best predecessor.
    const int lo = static_cast<int>(std::min<double>(std::lround(period / 2), n));
    const int hi = static_cast<int>(std::min<double>(std::lround(2 * period), n));
    std::vector<double> cost(hi + 1, 0);
    for (int lag = std::max(lo, 1); lag <= hi; ++lag) {
        // The penalty is 0 at exactly one period and equal for half and double: with tightness
        // 100, both cost about 100 * 0.48 = 48. Lags start at 1 because the logarithm of 0 is not
        // finite.
        const double ratio = std::log(lag / period);
        cost[lag] = -tightness * ratio * ratio;
    }
    std::vector<double> cumulative(n);
    std::vector<int> link(n, -1);
    for (int j = 0; j < n; ++j) {
        cumulative[j] = local[j];
        if (j < lo) continue;
        double best = -INFINITY;
        int bestLag = 0;
        for (int lag = std::max(lo, 1); lag <= std::min(hi, j); ++lag) {
            const double total = cumulative[j - lag] + cost[lag];
            if (total > best) {
                best = total;
                bestLag = lag;
            }
        }
        // Links only when the predecessor's total outweighs the spacing penalty; otherwise the
        // frame keeps link -1 and starts a new chain.
        if (best > 0) {
            cumulative[j] = best + local[j];
            link[j] = j - bestLag;
        }
    }

    std::vector<int> maxima;
    for (int i = 1; i + 1 < n; ++i)
        if (cumulative[i - 1] < cumulative[i] && cumulative[i] >= cumulative[i + 1]) maxima.push_back(i);
    if (maxima.empty()) return result;
    std::vector<double> peakValues;
    for (int i : maxima)
        peakValues.push_back(cumulative[i]);
    std::nth_element(peakValues.begin(), peakValues.begin() + static_cast<ptrdiff_t>(peakValues.size() / 2),
                     peakValues.end());
    const double median = peakValues[peakValues.size() / 2];
    int last = maxima.back();
    // Takes the latest peak that reaches half the median, which passes over small peaks left after
    // the music has ended.
    for (auto it = maxima.rbegin(); it != maxima.rend(); ++it)
        if (cumulative[*it] >= median / 2) {
            last = *it;
            break;
        }

    std::vector<int>& beats = result.beatFrames;
    // Lags are at least 1, so each link points to an earlier frame and the walk ends at a -1. It
    // yields the beats last to first, hence the reversal.
    for (int frame = last; frame >= 0; frame = link[frame])
        beats.push_back(frame);
    std::reverse(beats.begin(), beats.end());

    // Weak beats at either end are the tracker running on past the music.
    double sumOfSquares = 0;
    for (int frame : beats)
        sumOfSquares += static_cast<double>(local[frame]) * local[frame];
    // Half the RMS of the beats' scores: for 4, 4, 4 and 0.5 that is about 1.74, so the last beat
    // goes. Weak beats between strong ones stay, which keeps the sequence unbroken. The chain
    // holds at least `last`, so the division is by a non-zero count.
    const double threshold = std::sqrt(sumOfSquares / static_cast<double>(beats.size())) / 2;
    auto first = beats.begin();
    while (first != beats.end() && local[*first] <= threshold)
        ++first;
    beats.erase(beats.begin(), first);
    while (!beats.empty() && local[beats.back()] <= threshold)
        beats.pop_back();
    return result;
}

// Returns which of the first four beats, 0 to 3, opens a bar, taking bars to be four beats long.
// Each candidate is judged by how much the harmony changes and how strong the bass is on its
// beats. Fewer than eight beats, two bars, give 0.
int barPhase(std::span<const int> beatFrames, std::span<const float> low, const ChromaFrames& chroma) {
    const size_t count = beatFrames.size();
    if (count < 8) return 0;
    const int chromaFrames = static_cast<int>(chroma.size());

    // Unit chroma vector of each beat interval.
    std::vector<std::array<float, 12>> intervals(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        std::array<float, 12>& v = intervals[i];
        v.fill(0);
        const int from = std::clamp(beatFrames[i], 0, chromaFrames);
        // Takes at least one frame even if two beats coincide; a beat at or past the end of the
        // chroma gives an empty range and a zero vector.
        const int to = std::min(std::max(from + 1, std::min(beatFrames[i + 1], chromaFrames)), chromaFrames);
        for (int f = from; f < to; ++f)
            for (int c = 0; c < 12; ++c)
                v[c] += chroma[static_cast<size_t>(f)][c];
        const float length = std::sqrt(dsp::dot(v, v));
        if (length > 0)
            for (float& x : v)
                x /= length;
    }
    // Compares the interval after each beat with the one before it: about 0 for the same mix of
    // pitch classes, 1 for none in common. The first and last beats lack one of the two and keep
    // 0.
    std::vector<double> change(count, 0);
    for (size_t j = 1; j + 1 < count; ++j)
        change[j] = 1 - dsp::dot(intervals[j], intervals[j - 1]);

    const int lastLow = static_cast<int>(low.size()) - 1;
    // Looks two frames either way, since the bass may peak slightly off the beat. An empty
    // envelope makes lastLow -1, so the loop does not run.
    const auto bassAt = [&](int frame) {
        float loudest = 0;
        for (int f = std::max(frame - 2, 0); f <= std::min(frame + 2, lastLow); ++f)
            loudest = std::max(loudest, low[f]);
        return loudest;
    };
    std::array<double, 4> chromaVote{}, bassVote{};
    for (size_t q = 0; q < 4; ++q) {
        int votes = 0;
        for (size_t j = q; j < count; j += 4, ++votes) {
            chromaVote[q] += change[j];
            bassVote[q] += bassAt(beatFrames[j]);
        }
        // Averages, because the groups can differ in size: ten beats give phases 0 and 1 three
        // votes each and phases 2 and 3 two. The minimum of eight beats rules out a zero count.
        chromaVote[q] /= votes;
        bassVote[q] /= votes;
    }
    const auto scaled = [](std::array<double, 4> votes) {
        const auto [least, most] = std::minmax_element(votes.begin(), votes.end());
        // Copied out before the loop, because both iterators point into the array it overwrites.
        // Votes of 2, 4, 3 and 2 become 0, 1, 0.5 and 0, which puts harmony and bass on one scale;
        // equal votes become zeros and decide nothing.
        const double lowest = *least, range = *most - *least;
        for (double& v : votes)
            v = range > 0 ? (v - lowest) / range : 0;
        return votes;
    };
    const std::array<double, 4> chromaScaled = scaled(chromaVote), bassScaled = scaled(bassVote);
    int phase = 0;
    for (int q = 1; q < 4; ++q)
        if (chromaScaled[q] + bassScaled[q] > chromaScaled[phase] + bassScaled[phase]) phase = q;
    return phase;
}

MusicAnalysis analyze(std::span<const float> samples) {
    return analyze(onsetEnvelopes(samples), loudness(samples, MusicAnalysis{}.envelopeRate),
                   static_cast<double>(samples.size()) / sampleRate);
}

// The envelope and duration are set first, so sound too short or without a usable tempo still
// returns them, with no beats added.
MusicAnalysis analyze(const OnsetEnvelopes& onsets, std::vector<float> envelope, double duration) {
    MusicAnalysis analysis;
    analysis.envelope = std::move(envelope);
    analysis.duration = duration;
    if (onsets.all.size() < minOnsetFrames) return analysis;
    const std::vector<float> onset = normalized(onsets.all);
    const std::vector<TempoCandidate> candidates = tempoCandidates(onset);
    if (candidates.empty()) return analysis;

    const double period = candidates.front().period;
    const BeatTrack beats = track(onset, period, trackingTightness);
    // One time is added per beat frame in the same order, so barPhase, worked out from the frames,
    // also counts along analysis.beats.
    for (int frame : beats.beatFrames)
        analysis.beats.push_back(beatTime(onsets.attacks, frame));
    analysis.barPhase = barPhase(beats.beatFrames, normalized(onsets.low), onsets.chroma);
    // The tempo comes from the fractional period, not from the spacing of the placed beats, and is
    // set only when at least two beats were found.
    if (analysis.beats.size() >= 2) analysis.bpm = bpmPerFrameRate / period;
    return analysis;
}

} // namespace vexa::BeatDetector
