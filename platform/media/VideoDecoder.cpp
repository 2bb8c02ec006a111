#include "platform/media/VideoDecoder.h"

#include "platform/ffmpeg/Input.h"
#include "platform/ffmpeg/StreamDecoder.h"
#include "platform/media/FFmpegTime.h"
#include "platform/media/FrameConverter.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

namespace vexa::media {

namespace {

// A decoded frame not yet converted, with its time on the track.
struct Decoded {
    ffmpeg::FramePtr frame;
    MediaTime pts;
};

// Returned frames that reach back to the pool once their users let go of them,
// so long runs do not allocate (and fault in) a new picture per frame.
class ImagePool {
  public:
    std::shared_ptr<image::Image> take(int width, int height) {
        for (auto& image : images_)
            if (image.use_count() == 1 && image->width() == width && image->height() == height) return image;
        auto image = std::make_shared<image::Image>(width, height);
        if (images_.size() < capacity) images_.push_back(image);
        return image;
    }

  private:
    static constexpr size_t capacity = 8; // as many as an export keeps in flight
    std::vector<std::shared_ptr<image::Image>> images_;
};

std::pair<int, int> fitWithin(int width, int height, int maxSide) {
    if (maxSide <= 0 || (width <= maxSide && height <= maxSide)) return {width, height};
    const double scale = static_cast<double>(maxSide) / std::max(width, height);
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

// How far ahead decoding on beats seeking when the index cannot tell.
const MediaTime forwardDecodeLimit{2, 1};

} // namespace

struct VideoDecoder::Impl {
    std::filesystem::path file;
    AssetTrack track;
    std::optional<ffmpeg::StreamDecoder> decoder;
    AVStream* stream = nullptr;
    int width = 0, height = 0;
    MediaTime nominalDuration;

    std::deque<Decoded> ahead;      // decoded, not yet returned, in presentation order
    std::optional<Decoded> current; // last returned
    MediaTime currentDuration;
    bool currentDurationExact = false; // measured to the next frame, not assumed
    std::shared_ptr<const image::Image> currentImage;
    std::shared_ptr<const image::Yuv420Image> currentPlanes;
    std::optional<MediaTime> lastPts; // guards against timestamps that go backwards

    FrameConverter converter;
    ImagePool pool;

    void reset() {
        ahead.clear();
        current.reset();
        currentImage.reset();
        currentPlanes.reset();
        lastPts.reset();
    }

    // The next frame out of the decoder in presentation order, or nullopt at the end.
    std::optional<Decoded> decodeOne() {
        ffmpeg::FramePtr frame = ffmpeg::makeFrame();
        while (decoder->receive(*frame)) {
            const auto pts = toMediaTime(frame->best_effort_timestamp, stream->time_base);
            MediaTime time = pts ? *pts : (lastPts ? *lastPts + nominalDuration : track.timeRange.start);
            if (lastPts && time <= *lastPts)
                continue; // damaged or duplicated timestamps: keep presentation order strict
            lastPts = time;
            return Decoded{std::move(frame), time};
        }
        return std::nullopt;
    }

    bool fillAhead(size_t count) {
        while (ahead.size() < count) {
            auto next = decodeOne();
            if (!next) return false;
            ahead.push_back(std::move(*next));
        }
        return true;
    }

    // Makes the first frame ahead the current one, with its duration. Without
    // `measure` the duration is the stored one, sparing the decode of the next
    // frame (key frame lookups).
    void take(bool measure = true) {
        current = std::move(ahead.front());
        ahead.pop_front();
        currentImage.reset();
        currentPlanes.reset();
        currentDurationExact = (measure || !ahead.empty()) && fillAhead(1);
        if (currentDurationExact) {
            currentDuration = ahead.front().pts - current->pts;
        } else {
            const auto stored = toMediaTime(current->frame->pkt_duration, stream->time_base);
            currentDuration = stored && stored->value > 0 ? *stored : nominalDuration;
            // The last frame's stored duration is all there is to know.
            currentDurationExact = decoder->drained();
        }
    }

    bool currentContains(MediaTime time, SeekAccuracy accuracy = SeekAccuracy::exact) const {
        return current && current->pts <= time && time < current->pts + currentDuration &&
               (currentDurationExact || accuracy == SeekAccuracy::keyFrame);
    }

    VideoFrame output(FrameForm form) {
        if (form == FrameForm::planes && width == current->frame->width && height == current->frame->height &&
            isEncoderForm(*current->frame)) {
            if (!currentPlanes) currentPlanes = planesOf(*current->frame);
            return {nullptr, currentPlanes, current->pts, currentDuration};
        }
        if (!currentImage) {
            auto image = pool.take(width, height);
            converter.convert(*current->frame, *image);
            currentImage = std::move(image);
        }
        return {currentImage, nullptr, current->pts, currentDuration};
    }

    // The frame's planes, holding a reference to its buffers rather than a copy.
    static std::shared_ptr<const image::Yuv420Image> planesOf(const AVFrame& frame) {
        std::shared_ptr<AVFrame> held(av_frame_clone(&frame), [](AVFrame* f) { av_frame_free(&f); });
        if (!held) throw std::bad_alloc();
        const image::Yuv420Planes planes{held->data[0],     held->linesize[0], held->data[1],
                                         held->linesize[1], held->data[2],     held->linesize[2]};
        return std::make_shared<const image::Yuv420Image>(held->width, held->height, planes, held);
    }

    void seekTicks(int64_t ticks) {
        // Backward: the key frame at or before the target. Seeking before the
        // first entry lands on the first frame.
        decoder->seek(ticks);
        reset();
    }

    // Whether decoding on from the current frame to `time` is cheaper than
    // seeking: true while no key frame lies between them.
    bool shouldDecodeForward(MediaTime time) const {
        // Decoding continues from the frame last returned, or (just after a
        // seek) from the frame waiting ahead.
        std::optional<MediaTime> from;
        if (current)
            from = current->pts;
        else if (!ahead.empty())
            from = ahead.front().pts;
        if (!from || time < *from) return false;
        const int64_t target = toTicks(time, stream->time_base);
        const AVIndexEntry* key =
            avformat_index_get_entry_from_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        if (key) {
            const auto keyTime = toMediaTime(key->timestamp, stream->time_base);
            return keyTime && *keyTime <= *from + nominalDuration * 4;
        }
        return time - *from < forwardDecodeLimit;
    }

    // Leaves the frame containing `time` (or the first frame, for times before
    // it) as the first frame ahead. False when `time` is past the end.
    bool locate(MediaTime time, SeekAccuracy accuracy) {
        MediaTime backoff{1, 1};
        int64_t target = toTicks(time, stream->time_base);
        seekTicks(target);
        for (;;) {
            if (!fillAhead(1)) return false;
            const Decoded& first = ahead.front();
            const bool atStart = target <= toTicks(track.timeRange.start, stream->time_base);
            if (first.pts <= time || atStart || accuracy == SeekAccuracy::keyFrame) break;
            // The key frame found decodes to a later picture (reordered
            // frames, or an index by decoding time): step further back.
            target = toTicks(time - backoff, stream->time_base);
            backoff = backoff * 2;
            seekTicks(target);
        }
        if (accuracy == SeekAccuracy::keyFrame) return true;
        // Decode on to the frame whose successor starts after `time`.
        while (fillAhead(2) && ahead[1].pts <= time)
            ahead.pop_front();
        if (ahead.size() == 1 && ahead.front().pts < time) {
            // Only the last frame is left: it must still be showing at `time`.
            take();
            const bool showing = currentContains(time);
            ahead.push_front(std::move(*current));
            current.reset();
            return showing;
        }
        return true;
    }
};

VideoDecoder::VideoDecoder(const std::filesystem::path& file, int32_t trackID)
    : VideoDecoder(file, trackID, Options{}) {}

VideoDecoder::VideoDecoder(const std::filesystem::path& file, int32_t trackID, Options options)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.file = file;
    // Key frames are decoded one at a time, each drained at once: the
    // reordering delay a probe's decode finds is not needed.
    ffmpeg::InputPtr input =
        ffmpeg::openInput(file, options.keyFramesOnly ? ffmpeg::Probing::headers : ffmpeg::Probing::decoding);
    const auto asset = Asset::describe(*input, file);
    const auto track = trackID == 0 ? asset->firstTrack(MediaType::video) : asset->track(trackID);
    if (!track || track->mediaType != MediaType::video)
        throw ffmpeg::mediaError(
            trackID == 0 ? "No video track" : "No video track " + std::to_string(trackID), file);
    d.track = *track;
    if (d.track.naturalWidth <= 0 || d.track.naturalHeight <= 0 ||
        d.track.naturalWidth > image::Image::maxSide || d.track.naturalHeight > image::Image::maxSide)
        throw ffmpeg::mediaError("Unsupported picture size " + std::to_string(d.track.naturalWidth) + "x" +
                                     std::to_string(d.track.naturalHeight),
                                 file);
    d.decoder.emplace(std::move(input), d.track.streamIndex, options.threadCount, file, "Decoding video");
    d.stream = &d.decoder->stream();
    if (options.preview) {
        // Deblocking is invisible at preview sizes and costs a good part of the decode.
        d.decoder->codec().skip_loop_filter = AVDISCARD_ALL;
        d.decoder->codec().flags2 |= AV_CODEC_FLAG2_FAST;
    }
    if (options.keyFramesOnly) d.decoder->decodeKeyFramesOnly();
    std::tie(d.width, d.height) =
        fitWithin(d.track.naturalWidth, d.track.naturalHeight, options.maxPixelSide);
    d.nominalDuration =
        d.track.nominalFrameDuration.value > 0 ? d.track.nominalFrameDuration : MediaTime(1, 30);
}

VideoDecoder::~VideoDecoder() = default;

const std::filesystem::path& VideoDecoder::file() const {
    return impl_->file;
}
const AssetTrack& VideoDecoder::track() const {
    return impl_->track;
}
int VideoDecoder::outputWidth() const {
    return impl_->width;
}
int VideoDecoder::outputHeight() const {
    return impl_->height;
}

std::optional<VideoFrame> VideoDecoder::frameAt(MediaTime time, SeekAccuracy accuracy, FrameForm form) {
    Impl& d = *impl_;
    if (d.currentContains(time, accuracy)) return d.output(form);
    if (accuracy == SeekAccuracy::exact && d.shouldDecodeForward(time)) {
        while (d.fillAhead(1) && d.ahead.front().pts <= time) {
            d.take();
            if (d.currentContains(time)) return d.output(form);
        }
        return std::nullopt; // past the last frame
    }
    if (!d.locate(time, accuracy)) return std::nullopt;
    d.take(accuracy == SeekAccuracy::exact);
    return d.output(form);
}

std::optional<VideoFrame> VideoDecoder::nextFrame() {
    Impl& d = *impl_;
    if (!d.fillAhead(1)) return std::nullopt;
    d.take();
    return d.output(FrameForm::picture);
}

void VideoDecoder::seek(MediaTime time) {
    Impl& d = *impl_;
    if (!d.locate(time, SeekAccuracy::exact)) d.ahead.clear(); // past the end: nextFrame() reports the end
}

} // namespace vexa::media
