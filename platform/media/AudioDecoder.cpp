/*
 * Turns one audio track into interleaved float samples that the caller pulls through read. When
 * pending holds too little, decodeMore takes a frame from the stream decoder, resamples it and
 * places it on the output timeline, where short gaps become silence and overlaps are cut. The
 * variable position is the output index of the first unread sample; seek resets it together with
 * pending, resampledPosition and the resampler, because they all describe one place in the stream.
 * decodeAll runs the same reading loop over a whole track.
 */
#include "platform/media/AudioDecoder.h"

#include "platform/ffmpeg/Input.h"
#include "platform/ffmpeg/StreamDecoder.h"
#include "platform/media/FFmpegTime.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vexa::media {

namespace {

struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFree>;

// Owns an AVChannelLayout, which can hold an allocated channel map for custom orders. Copying is
// off because two plain copies would free the same map.
struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
};

// Sample index at `rate` of `ticks` of `timeBase`, rounded to nearest.
int64_t samplePosition(__int128 ticks, AVRational timeBase, int rate) {
    // The product needs 128 bits, since 64-bit ticks times a sample rate can overflow. Halves
    // round away from zero on both sides: 1 tick of 1/96000 at 48000 gives (48000 + 48000) / 96000
    // = 1, and -1 tick gives -1.
    const __int128 numerator = ticks * timeBase.num * rate;
    const __int128 denominator = timeBase.den;
    const __int128 half = denominator / 2;
    const __int128 rounded =
        numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
    // A quarter of the 64-bit range leaves room for later arithmetic: endSample - position cannot
    // overflow even with the two at opposite limits.
    return static_cast<int64_t>(std::clamp<__int128>(rounded, std::numeric_limits<int64_t>::min() / 4,
                                                     std::numeric_limits<int64_t>::max() / 4));
}

int64_t samplePosition(MediaTime time, int rate) {
    return samplePosition(time.value, {1, time.timescale}, rate);
}

// Streams may jump (damaged files, joined recordings); jumps beyond this are
// not filled with silence, so a hostile timestamp cannot make us allocate hours.
constexpr int64_t maxGapSeconds = 10;
// Decoding starts this far before a seek target so the codec's overlap settles.
const MediaTime seekPreroll{1, 10};

} // namespace

struct AudioDecoder::Impl {
    std::filesystem::path file;
    AssetTrack track;
    AudioFormat format;
    std::optional<ffmpeg::StreamDecoder> decoder;
    // Taken from the decoder, so it is usable only while the decoder lives and is not freed here.
    AVStream* stream = nullptr;
    int64_t originTicks = 0; // the timeline's 0 on the stream's clock (Asset::timelineOrigin)
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    ChannelLayout outLayout;
    ResamplerPtr resampler;
    // The input the resampler was set up for.
    int inRate = 0, inFormat = -1;
    ChannelLayout inLayout;

    std::vector<float> pending; // interleaved output not yet read, from pendingOffset on
    size_t pendingOffset = 0;
    int64_t position = 0;                     // output sample index of the first pending sample
    int64_t endSample = 0;                    // the track's end, in output samples
    std::optional<int64_t> resampledPosition; // where the next resampled sample lands
    bool flushed = false;

    size_t pendingFrames() const { return (pending.size() - pendingOffset) / format.channelCount; }

    // Rebuilds the resampler only when the input's rate, sample format or layout differs from the
    // last frame's. Otherwise the existing one stays, because its filter history must run on from
    // frame to frame.
    void setUpResampler(const AVFrame& f) {
        // A missing or invalid layout is replaced by the default for its channel count, so 2
        // unlabelled channels are taken as stereo.
        ChannelLayout layout;
        if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f.ch_layout) == 0)
            av_channel_layout_default(&layout.layout, std::max(1, f.ch_layout.nb_channels));
        else
            av_channel_layout_copy(&layout.layout, &f.ch_layout);
        if (resampler && f.sample_rate == inRate && f.format == inFormat &&
            av_channel_layout_compare(&layout.layout, &inLayout.layout) == 0)
            return;
        SwrContext* raw = nullptr;
        int result =
            swr_alloc_set_opts2(&raw, &outLayout.layout, AV_SAMPLE_FMT_FLT, format.sampleRate, &layout.layout,
                                static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
        // Ownership is taken before the result is checked, so a throw frees the new context and
        // leaves the old resampler and its input description in step with each other.
        ResamplerPtr fresh(raw);
        // Downmixes are scaled so no output channel can exceed full scale.
        if (result >= 0) result = av_opt_set_double(fresh.get(), "rematrix_maxval", 1.0, 0);
        if (result >= 0) result = swr_init(fresh.get());
        if (result < 0) throw ffmpeg::ffmpegError(result, "Setting up the resampler", file);
        resampler = std::move(fresh);
        inRate = f.sample_rate;
        inFormat = f.format;
        av_channel_layout_uninit(&inLayout.layout);
        av_channel_layout_copy(&inLayout.layout, &layout.layout);
    }

    // Places resampled samples starting at output sample `at` after the pending ones.
    void place(const float* samples, int64_t count, int64_t at) {
        const int channels = format.channelCount;
        // With position 1000 and 200 frames pending, the next free place is 1200. Samples meant
        // for 1300 get 100 frames of silence in front; 1024 samples meant for 1150 lose their
        // first 50.
        const int64_t pendingEnd = position + static_cast<int64_t>(pendingFrames());
        int64_t skip = 0;
        if (at > pendingEnd) {
            // A jump too far is carried on as if continuous.
            const int64_t gap = at - pendingEnd;
            if (gap <= maxGapSeconds * format.sampleRate)
                pending.insert(pending.end(), static_cast<size_t>(gap * channels), 0.0f);
        } else {
            // Capping at count lets a block that lies wholly before pendingEnd add nothing, which
            // is how the preroll decoded after a seek is dropped.
            skip = std::min(pendingEnd - at, count); // before the read position, or overlapping
        }
        pending.insert(pending.end(), samples + skip * channels, samples + count * channels);
    }

    // Converts one frame, or with a null frame drains what the resampler still holds back, and
    // hands the result to place.
    void resample(const AVFrame* f) {
        const int capacity = swr_get_out_samples(resampler.get(), f ? f->nb_samples : 0);
        if (capacity <= 0) return;
        std::vector<float> out(static_cast<size_t>(capacity) * format.channelCount);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int got =
            swr_convert(resampler.get(), outPlanes, capacity,
                        f ? const_cast<const uint8_t**>(f->extended_data) : nullptr, f ? f->nb_samples : 0);
        if (got < 0) throw ffmpeg::ffmpegError(got, "Resampling audio", file);
        // Without a known position, as after a seek to frames that carry no timestamps, the
        // samples are assumed to land at the read position.
        const int64_t at = resampledPosition.value_or(position);
        place(out.data(), got, at);
        resampledPosition = at + got;
    }

    // Decodes one more frame into `pending`; false at the end of the stream.
    bool decodeMore() {
        // Returning true means a frame was consumed, not that pending grew: the samples may lie
        // before the read position or still sit in the resampler. Callers therefore have to loop.
        while (decoder->receive(*frame)) {
            if (frame->nb_samples <= 0 || frame->sample_rate <= 0) {
                av_frame_unref(frame.get());
                continue;
            }
            setUpResampler(*frame);
            // Follow the stream's own timestamps when they move away from
            // the running count by more than a frame (a gap or a jump).
            if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
                const int64_t stamped =
                    samplePosition(static_cast<__int128>(frame->best_effort_timestamp) - originTicks,
                                   stream->time_base, format.sampleRate);
                // The tolerance is 20 ms of output, 960 samples at 48000. It absorbs timestamp
                // rounding and the few samples the resampler holds back. With a running count of
                // 48000, a stamp of 48500 is ignored, while one of 50000 moves the count and lets
                // place fill 2000 samples.
                const int64_t tolerance = std::max<int64_t>(format.sampleRate / 50, 1);
                if (!resampledPosition || std::abs(stamped - *resampledPosition) > tolerance)
                    resampledPosition = stamped;
            }
            resample(frame.get());
            av_frame_unref(frame.get());
            return true;
        }
        // The tail is drained once per run to the end; seek clears the flag so that the next run
        // drains again. If no frame was ever decoded there is no resampler and nothing to drain.
        if (!flushed && resampler) resample(nullptr);
        flushed = true;
        return false;
    }

    // Moves the decoder to a little before the target but sets position to the target itself, so
    // place discards the samples in between.
    void seek(MediaTime time) {
        // The origin turns file time into the stream's clock. With a time base of 1/48000 and an
        // origin of 1000 ticks, a seek to 2 s aims at 1.9 * 48000 + 1000 = 92200.
        const __int128 target =
            static_cast<__int128>(toTicks(time - seekPreroll, stream->time_base)) + originTicks;
        // The lowest 64-bit value is left out because FFmpeg uses it as AV_NOPTS_VALUE, meaning no
        // timestamp.
        decoder->seek(static_cast<int64_t>(std::clamp<__int128>(
            target, std::numeric_limits<int64_t>::min() + 1, std::numeric_limits<int64_t>::max())));
        // Old filter history must not bleed into the new place, and an empty resampledPosition
        // makes the first stamped frame set the count afresh.
        resampler.reset();
        resampledPosition.reset();
        pending.clear();
        pendingOffset = 0;
        position = samplePosition(time, format.sampleRate);
        flushed = false;
        // Negative times: silence up to the start.
        if (position < 0)
            pending.assign(
                static_cast<size_t>(std::min<int64_t>(-position, maxGapSeconds * format.sampleRate)) *
                    format.channelCount,
                0.0f);
    }

    // Counts in whole frames; floats of `out` beyond the returned frames are left untouched.
    size_t read(std::span<float> out) {
        const size_t channels = static_cast<size_t>(format.channelCount);
        size_t wanted = out.size() / channels;
        // Nothing is handed out past endSample, and a position already beyond it gives 0 rather
        // than a negative count.
        wanted =
            static_cast<size_t>(std::clamp<int64_t>(endSample - position, 0, static_cast<int64_t>(wanted)));
        while (pendingFrames() < wanted && decodeMore()) {
        }
        const size_t frames = std::min(wanted, pendingFrames());
        std::copy_n(pending.begin() + static_cast<ptrdiff_t>(pendingOffset), frames * channels, out.begin());
        pendingOffset += frames * channels;
        position += static_cast<int64_t>(frames);
        // Consumed samples are erased only once they make up more than half of the buffer, so each
        // erase moves fewer floats than have been read since the last one.
        if (pendingOffset > pending.size() / 2) {
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(pendingOffset));
            pendingOffset = 0;
        }
        return frames;
    }
};

AudioDecoder::AudioDecoder(const std::filesystem::path& file, int32_t trackID, AudioFormat format)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.file = file;
    d.format = format;
    // Checked before the file is opened. The lower channel bound also protects the divisions by
    // channelCount in pendingFrames and read.
    if (format.sampleRate < 1000 || format.sampleRate > 768000 || format.channelCount < 1 ||
        format.channelCount > 16)
        throw ffmpeg::mediaError("Unsupported output audio format", file);
    ffmpeg::InputPtr input = ffmpeg::openInput(file);
    const auto asset = Asset::describe(*input, file);
    const auto track = trackID == 0 ? asset->firstTrack(MediaType::audio) : asset->track(trackID);
    // A lookup by ID can find a video or other track, so the type is checked as well.
    if (!track || track->mediaType != MediaType::audio)
        throw ffmpeg::mediaError(
            trackID == 0 ? "No audio track" : "No audio track " + std::to_string(trackID), file);
    d.track = *track;
    d.decoder.emplace(std::move(input), d.track.streamIndex, 1, file, "Decoding audio");
    d.stream = &d.decoder->stream();
    // The origin has to be known before the seek below, which adds it to its target.
    d.originTicks = toTicks(asset->timelineOrigin(), d.stream->time_base);
    av_channel_layout_default(&d.outLayout.layout, format.channelCount);
    // Durations guessed from the bit rate (raw streams, some MP3s) must not cut the sound short.
    const bool exactEnd = d.decoder->input().duration_estimation_method != AVFMT_DURATION_FROM_BITRATE &&
                          d.track.timeRange.duration.value > 0;
    // A track starting at 0.5 s and lasting 2 s ends at sample 120000 at 48000. Without an exact
    // end the limit is practically unreachable, and reading stops when the decoder runs dry.
    d.endSample = exactEnd ? samplePosition(d.track.timeRange.endExclusive(), format.sampleRate)
                           : std::numeric_limits<int64_t>::max() / 4;
    d.position = samplePosition(d.track.timeRange.start, format.sampleRate);
    // A track that starts late is read from its own start: at 0.5 s and 48000 the first read
    // begins at sample 24000, not with silence from 0.
    if (d.position > 0) d.seek(d.track.timeRange.start);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
AudioDecoder::~AudioDecoder() = default;

const AssetTrack& AudioDecoder::track() const {
    return impl_->track;
}
AudioFormat AudioDecoder::format() const {
    return impl_->format;
}
void AudioDecoder::seek(MediaTime time) {
    impl_->seek(time);
}
size_t AudioDecoder::read(std::span<float> out) {
    return impl_->read(out);
}

std::optional<std::vector<float>> AudioDecoder::decodeAll(const std::filesystem::path& file, int32_t trackID,
                                                          AudioFormat format, std::stop_token stop,
                                                          const std::function<void(double)>& progress) {
    AudioDecoder decoder(file, trackID, format);
    const TimeRange range = decoder.track().timeRange;
    // The floor of 1 keeps the progress division valid for a track with no stated duration.
    const double expected = std::max(1.0, range.duration.seconds() * format.sampleRate);
    std::vector<float> all;
    // Reserve from the stated duration, but never trust it for more than an hour.
    all.reserve(static_cast<size_t>(std::min(expected, 3600.0 * format.sampleRate)) * format.channelCount);
    std::vector<float> chunk(static_cast<size_t>(16384) * format.channelCount);
    int64_t frames = 0;
    for (;;) {
        // Checked once per chunk of 16384 frames; a stop discards everything decoded so far.
        if (stop.stop_requested()) return std::nullopt;
        const size_t got = decoder.read(chunk);
        if (got == 0) break;
        all.insert(all.end(), chunk.begin(),
                   chunk.begin() + static_cast<ptrdiff_t>(got * format.channelCount));
        frames += static_cast<int64_t>(got);
        // Capped because a track with a guessed duration can yield more frames than expected.
        if (progress) progress(std::min(1.0, static_cast<double>(frames) / expected));
    }
    // Reports completion even when the track came out shorter than stated.
    if (progress) progress(1.0);
    return all;
}

} // namespace vexa::media
