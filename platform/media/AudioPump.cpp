/*
 * Mixes a composition's audio tracks into one interleaved stream, pulled chunk by chunk through
 * read. Each track has a reader that finds the segments overlapping the chunk, decodes them at a
 * rate that fits their target length, applies the volume curve and adds the result to the shared
 * buffer. Seeking moves only the pump's position; the readers notice the jump themselves when the
 * source time they need is not the one their decoder would deliver next.
 */
#include "platform/media/AudioPump.h"

#include "platform/media/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa::media {
namespace {

constexpr size_t chunkFrames = 4096;
// Rates a retimed stretch may be decoded at; beyond them it plays silent.
constexpr double minimumRate = 1000;
constexpr double maximumRate = 768000;

// Both edges of a segment go through this same rounding, so segments that touch in time also touch
// in samples, without a gap or overlap.
int64_t sampleAt(MediaTime t) {
    return t.rescaledTo(AudioPump::sampleRate, MediaTime::Rounding::nearest).value;
}

} // namespace

// One composition audio track: walks its segments, keeping one decoder that reads on
// while the segments follow each other in the same file.
class AudioPump::TrackReader {
  public:
    // Keeps a reference and a plain pointer; the pump's shared pointers hold the composition and
    // the mix they lead to.
    TrackReader(const CompositionTrack& track, const AudioMixInputParameters* volume)
        : track_(track), volume_(volume) {}

    // Adds the track's sound for samples [position, position + count) into `out`.
    void mixInto(float* out, int64_t position, size_t count) {
        // For a chunk of 4096 samples at 4096 and a segment over 6000 to 10000, from is 6000 and
        // to is 8192: 2192 frames are added, starting 1904 frames into `out`.
        const int64_t end = position + static_cast<int64_t>(count);
        for (const CompositionSegment& segment : track_.segments()) {
            const int64_t first = sampleAt(segment.target.start);
            const int64_t last = sampleAt(segment.target.endExclusive());
            const int64_t from = std::max(first, position);
            const int64_t to = std::min(last, end);
            if (from >= to || segment.isEmpty()) continue;
            mixSegment(segment, first, out + (from - position) * channelCount, from,
                       static_cast<size_t>(to - from));
        }
    }

  private:
    void mixSegment(const CompositionSegment& segment, int64_t firstSample, float* out, int64_t position,
                    size_t count) {
        // Present for sure, as mixInto passes over empty segments.
        const SegmentSource& source = *segment.source;
        // A retimed stretch is decoded at a rate that makes its source fill its target
        // length; the sound plays faster or slower with its pitch.
        const double rate = std::round(static_cast<double>(sampleRate) * segment.target.duration.seconds() /
                                       source.range.duration.seconds());
        // Written as a negated range so that NaN, from a source and target both of zero length, is
        // turned away too. As an example of the rate, 2 s of source in a 1 s target at 48000
        // output is decoded at 24000: its 48000 samples then play in 1 s.
        if (!(rate >= minimumRate && rate <= maximumRate)) return;
        const int decodeRate = static_cast<int>(rate);
        // One output sample equals one decoded sample, so the offset is counted at the decode
        // rate: 12000 samples into that segment is 0.5 s into its source.
        const MediaTime sourceTime = source.range.start + MediaTime(position - firstSample, decodeRate);
        if (!decoder_ || file_ != source.file || trackID_ != source.trackID ||
            decoder_->format().sampleRate != decodeRate) {
            // If opening the new file throws, decoder_ stays empty and the next call tries again
            // instead of using a decoder for another source.
            decoder_.reset();
            decoder_ = std::make_unique<AudioDecoder>(source.file, source.trackID,
                                                      AudioFormat{decodeRate, channelCount});
            file_ = source.file;
            trackID_ = source.trackID;
            next_.reset();
        }
        // Seeking only on a break lets consecutive chunks read straight on, without decoding the
        // preroll again or restarting the resampler.
        if (!next_ || *next_ != sourceTime) decoder_->seek(sourceTime);

        samples_.resize(count * channelCount);
        const size_t read = decoder_->read(samples_);
        // Advances by what was really read, so after a short read the next chunk no longer matches
        // and seeks.
        next_ = sourceTime + MediaTime(static_cast<int64_t>(read), decodeRate);
        gains_.resize(read);
        if (volume_)
            volume_->volumes(position, sampleRate, gains_.data(), read);
        else
            std::fill(gains_.begin(), gains_.end(), 1.0f);
        for (size_t i = 0; i < read; ++i)
            for (int c = 0; c < channelCount; ++c)
                out[i * channelCount + c] += samples_[i * channelCount + c] * gains_[i];
    }

    const CompositionTrack& track_;
    const AudioMixInputParameters* volume_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::filesystem::path file_;
    int32_t trackID_ = 0;
    std::optional<MediaTime> next_; // the source time the decoder reads next
    std::vector<float> samples_;
    std::vector<float> gains_;
};

AudioPump::AudioPump(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> audioMix,
                     MediaTime start)
    : composition_(std::move(composition)), audioMix_(std::move(audioMix)) {
    if (!composition_) throw std::invalid_argument("audio pump without a composition");
    for (const CompositionTrack* track : composition_->tracks(MediaType::audio))
        readers_.push_back(std::make_unique<TrackReader>(
            *track, audioMix_ ? audioMix_->parameters(track->trackID()) : nullptr));
    length_ = composition_->duration().rescaledTo(sampleRate, MediaTime::Rounding::up).value;
    seek(start);
}

AudioPump::~AudioPump() = default;

void AudioPump::seek(MediaTime time) {
    position_ =
        time.isValid()
            ? std::clamp<int64_t>(time.rescaledTo(sampleRate, MediaTime::Rounding::down).value, 0, length_)
            : 0;
}

size_t AudioPump::read(std::span<float> out, std::stop_token stop) {
    const size_t frames = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(out.size() / channelCount), length_ - position_));
    size_t done = 0;
    while (done < frames && !stop.stop_requested()) {
        const size_t count = std::min(chunkFrames, frames - done);
        float* chunk = out.data() + done * channelCount;
        std::fill(chunk, chunk + count * channelCount, 0.0f);
        for (const auto& reader : readers_)
            reader->mixInto(chunk, position_, count);
        position_ += static_cast<int64_t>(count);
        done += count;
    }
    return done;
}

} // namespace vexa::media
