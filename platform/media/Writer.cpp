/*
 * Encodes pictures and sound into an H.264 or HEVC movie with AAC audio, working in a temporary
 * file that finish() renames to the destination. prepare() turns a picture or ready planes into an
 * EncoderFrame, and appendVideo() numbers it and sends it to the encoder. appendAudio() collects
 * interleaved samples until they fill encoder frames. Both paths meet in State::encode(), which
 * moves finished packets into the muxer straight away. Video times must rise from call to call,
 * and finish() comes last. A failure while encoding or finishing cancels the writer and removes
 * its file; after that, as after finish(), further appends throw std::logic_error.
 */
#include "platform/media/Writer.h"

#include "platform/ffmpeg/FFmpegLog.h"
#include "platform/ffmpeg/Handles.h"
#include "platform/format/Leftovers.h"
#include "platform/image/ImageView.h"
#include "platform/image/YuvConversion.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
}

namespace vexa::media {
namespace {

using ffmpeg::CodecContextPtr;
using ffmpeg::FramePtr;
using ffmpeg::PacketPtr;

using ffmpeg::OutputPtr;

// A hidden sibling of the destination, so the final rename stays on one file
// system. A destination that already has one of our working names is written
// in place: a killed write then leaves one working name, not one inside another.
std::filesystem::path temporaryName(const std::filesystem::path& destination) {
    // Returning the destination unchanged also tells finish() that there is nothing to rename.
    if (format::isLeftoverName(destination.filename().string())) return destination;
    return destination.parent_path() / format::workingName(destination.filename().string());
}

// The finished movie on the disk before it takes the destination's name.
void syncToDisk(const std::filesystem::path& file, const std::filesystem::path& destination) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    // Saved before close(), which may overwrite errno and hide the reason the open or fsync
    // failed.
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    if (!synced)
        throw ffmpeg::MediaError("Writing the movie failed for " + destination.string() + ": " +
                                 std::strerror(error));
}

// Compares without regard to case, so "Clip.MOV" counts as QuickTime; every other extension, or
// none, gives MP4. The cast to unsigned char is needed because tolower() is undefined for negative
// char values.
bool isQuickTime(const std::filesystem::path& destination) {
    auto extension = destination.extension().string();
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".mov";
}

// Brings a 64-bit fraction into FFmpeg's pair of ints: 20/600 becomes 1/30. A fraction that still
// does not fit after reduction is approximated.
AVRational reduced(int64_t num, int64_t den) {
    AVRational r;
    av_reduce(&r.num, &r.den, num, den, INT32_MAX);
    return r;
}

// Planes of one 4:2:0 frame in one buffer, rows aligned for SIMD.
struct FrameLayout {
    // Strides are in bytes, and chromaBytes counts one of the two chroma planes.
    int lumaStride, chromaStride;
    size_t lumaBytes, chromaBytes, size;
};

// Used both to size the pool's buffers and to place the planes inside them, so the two cannot
// disagree. For 854x480 the luma stride is 896 and the chroma stride 448 (427 rounded up to a
// multiple of 64); that gives 430080 luma bytes, 107520 for each chroma plane and 645184 in total
// with the slack.
FrameLayout frameLayout(int width, int height) {
    FrameLayout l;
    l.lumaStride = FFALIGN(width, 64);
    l.chromaStride = FFALIGN((width + 1) / 2, 64);
    l.lumaBytes = static_cast<size_t>(l.lumaStride) * height;
    l.chromaBytes = static_cast<size_t>(l.chromaStride) * ((height + 1) / 2);
    l.size = l.lumaBytes + 2 * l.chromaBytes + 64; // slack for encoders' over-reads
    return l;
}

// FFmpeg reports errors as negative values; zero and positive results pass.
void check(int result, std::string_view operation, const std::filesystem::path& file) {
    if (result < 0) throw ffmpeg::ffmpegError(result, operation, file);
}

} // namespace

// Rounds to whole frames: a duration of 1001/30000 s gives 59.94, so 60. The clamp keeps at least
// 1 for very long frames (5 s each would round to 0) and bounds the value before the cast to int.
// An unset or invalid duration also gives 1.
int VideoEncoding::twoSecondKeyFrameInterval() const {
    if (frameDuration.value <= 0 || frameDuration.timescale <= 0) return 1;
    const double frames =
        std::round(2.0 * frameDuration.timescale / static_cast<double>(frameDuration.value));
    return static_cast<int>(std::clamp(frames, 1.0, 10000.0));
}

// The source is left with null, so only one of the two objects frees the frame.
EncoderFrame::EncoderFrame(EncoderFrame&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}

EncoderFrame& EncoderFrame::operator=(EncoderFrame&& other) noexcept {
    if (this != &other) {
        // The frame held so far is freed before the new one is taken over; the check above stops a
        // self-move from freeing the very frame it should keep.
        av_frame_free(&frame_);
        frame_ = std::exchange(other.frame_, nullptr);
    }
    return *this;
}

EncoderFrame::~EncoderFrame() {
    av_frame_free(&frame_);
}

struct Writer::State {
    // A reference to the path given to the constructor, here the Writer's destination_, so a State
    // must not outlive it.
    const std::filesystem::path& file; // the destination, for messages
    OutputPtr output;
    CodecContextPtr videoEncoder;
    AVStream* videoStream = nullptr;
    CodecContextPtr audioEncoder;
    AVStream* audioStream = nullptr;
    PacketPtr packet = ffmpeg::makePacket();
    std::vector<float> pendingAudio; // interleaved, less than one encoder frame
    // The next audio frame's timestamp, counted in samples per channel, which matches the
    // encoder's time base of 1/audioSampleRate.
    int64_t audioPts = 0;

    explicit State(const std::filesystem::path& file) : file(file) {}

    // Must run before the header is written, since the muxer needs its streams and their
    // parameters by then.
    void openVideo(const VideoEncoding& video) {
        const bool hevc = video.codec == VideoCodec::hevc;
        const char* name = hevc ? "libx265" : "libx264";
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec)
            throw ffmpeg::ffmpegError(AVERROR_ENCODER_NOT_FOUND, std::string("Finding ") + name, file);
        videoEncoder = ffmpeg::makeCodecContext(codec);
        AVCodecContext& c = *videoEncoder;
        c.width = video.width;
        c.height = video.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one output frame, so appendVideo() can use the frame index itself as the
        // timestamp.
        c.time_base = reduced(video.frameDuration.value, video.frameDuration.timescale);
        c.framerate = av_inv_q(c.time_base);
        c.bit_rate = video.bitrate;
        c.gop_size = video.keyFrameInterval > 0 ? video.keyFrameInterval : video.twoSecondKeyFrameInterval();
        c.thread_count = video.threads;
        // These tags only describe the pixels and convert nothing. They must match what prepare()
        // supplies: BT.709 in limited range, which FFmpeg calls MPEG range.
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        c.sample_aspect_ratio = {1, 1};
        // Formats with this flag keep the codec's parameter sets in the file header rather than in
        // the packets. It has to be set before the encoder is opened, which is when that data is
        // made.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "preset", video.preset.c_str(), 0);
        if (hevc)
            av_dict_set(&options, "x265-params", "log-level=error", 0);
        else
            av_dict_set(&options, "profile", "high", 0);
        const int opened = avcodec_open2(&c, codec, &options);
        // avcodec_open2() leaves the options it did not use in the dictionary, so it is freed on
        // success and failure alike, before check() can throw.
        av_dict_free(&options);
        check(opened, std::string("Opening the ") + name + " encoder", file);

        videoStream = avformat_new_stream(output.get(), nullptr);
        if (!videoStream) throw std::bad_alloc();
        // Copied only after opening, when the encoder has filled in its extra data.
        check(avcodec_parameters_from_context(videoStream->codecpar, &c), "Setting up the video track", file);
        // Only a wish: writing the header may pick another time base, so drain() rescales each
        // packet.
        videoStream->time_base = c.time_base;
        videoStream->avg_frame_rate = c.framerate;
        // 'hvc1' is the tag players that insist on parameter sets in the sample entry accept.
        if (hevc) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    }

    void openAudio(const AudioEncoding& audio) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) throw ffmpeg::ffmpegError(AVERROR_ENCODER_NOT_FOUND, "Finding the AAC encoder", file);
        audioEncoder = ffmpeg::makeCodecContext(codec);
        AVCodecContext& c = *audioEncoder;
        // The encoder takes one plane of floats per channel, while callers append interleaved
        // samples; encodeAudio() separates them.
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.sample_rate = audioSampleRate;
        av_channel_layout_default(&c.ch_layout, audioChannelCount);
        c.bit_rate = audio.bitrate;
        c.time_base = {1, audioSampleRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(&c, codec, nullptr), "Opening the AAC encoder", file);
        audioStream = avformat_new_stream(output.get(), nullptr);
        if (!audioStream) throw std::bad_alloc();
        check(avcodec_parameters_from_context(audioStream->codecpar, &c), "Setting up the audio track", file);
        audioStream->time_base = c.time_base;
    }

    // Moves every packet the encoder has ready into the file.
    void drain(AVCodecContext& encoder, AVStream& stream) {
        for (;;) {
            const int received = avcodec_receive_packet(&encoder, packet.get());
            // EAGAIN means the encoder wants more input before it gives another packet; EOF means
            // a flush has delivered the last one. Both end the loop normally.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, "Encoding", file);
            // Timestamps leave the encoder in its own time base, and the muxer expects the
            // stream's, which may have changed when the header was written.
            av_packet_rescale_ts(packet.get(), encoder.time_base, stream.time_base);
            packet->stream_index = stream.index;
            // The muxer takes over the packet's data and leaves the packet blank, so the same one
            // serves the next round. It may hold packets back to put sound and video in decoding
            // order.
            check(av_interleaved_write_frame(output.get(), packet.get()), "Writing", file);
        }
    }

    // A null `frame` starts the flush: the encoder then gives out everything it still holds and
    // accepts no more frames. Draining after each send keeps the encoder ready for the next one.
    void encode(AVCodecContext& encoder, AVStream& stream, const AVFrame* frame) {
        check(avcodec_send_frame(&encoder, frame), "Encoding", file);
        drain(encoder, stream);
    }

    // Encodes whole encoder frames from `pendingAudio`; with `all`, the short rest too.
    void encodeAudio(bool all) {
        AVCodecContext& c = *audioEncoder;
        // The encoder's frame size is known once it is open; zero means it sets no fixed size, and
        // 1024 is used instead.
        const size_t frameSize = c.frame_size > 0 ? static_cast<size_t>(c.frame_size) : 1024;
        // Counted in floats over all channels, whereas `left` and `count` are samples per channel.
        size_t used = 0;
        while (true) {
            const size_t left = (pendingAudio.size() - used) / audioChannelCount;
            const size_t count = std::min(left, frameSize);
            // With 2500 samples per channel waiting and a frame size of 1024, two frames are
            // encoded and 452 samples stay for the next call; with `all` those 452 go out as a
            // short frame. Encoders accept a short frame only as the last one.
            if (count == 0 || (count < frameSize && !all)) break;
            FramePtr frame = ffmpeg::makeFrame();
            frame->format = c.sample_fmt;
            frame->sample_rate = c.sample_rate;
            frame->nb_samples = static_cast<int>(count);
            check(av_channel_layout_copy(&frame->ch_layout, &c.ch_layout), "Preparing sound", file);
            // Allocates from the format, sample count and channel layout, so these must be set
            // first.
            check(av_frame_get_buffer(frame.get(), 0), "Preparing sound", file);
            const float* in = pendingAudio.data() + used;
            for (int ch = 0; ch < audioChannelCount; ++ch) {
                // In planar formats each channel has its own data pointer. With two channels,
                // plane 1 takes the floats at 1, 3, 5 and so on.
                auto* out = reinterpret_cast<float*>(frame->data[ch]);
                for (size_t i = 0; i < count; ++i)
                    out[i] = in[i * audioChannelCount + ch];
            }
            frame->pts = audioPts;
            audioPts += static_cast<int64_t>(count);
            used += count * audioChannelCount;
            encode(c, *audioStream, frame.get());
        }
        // Removed once after the loop, so the remaining samples are shifted a single time however
        // many frames were encoded.
        pendingAudio.erase(pendingAudio.begin(), pendingAudio.begin() + static_cast<std::ptrdiff_t>(used));
    }
};

Writer::Writer(std::filesystem::path destination, VideoEncoding video, std::optional<AudioEncoding> audio)
    : destination_(std::move(destination)), video_(std::move(video)) {
    // 4:2:0 chroma has half the width and height, hence the even sizes.
    if (video_.width <= 0 || video_.height <= 0 || video_.width % 2 || video_.height % 2 ||
        video_.width > image::Image::maxSide || video_.height > image::Image::maxSide)
        throw std::invalid_argument("video size " + std::to_string(video_.width) + "x" +
                                    std::to_string(video_.height) +
                                    " cannot be encoded (positive and even needed)");
    // The upper bound is there because FFmpeg's rationals hold ints.
    if (video_.frameDuration.value <= 0 || video_.frameDuration.timescale <= 0 ||
        video_.frameDuration.value > INT32_MAX)
        throw std::invalid_argument("frame duration " + video_.frameDuration.description() +
                                    " cannot be encoded");

    // Uninitialising the pool only marks it for release: its memory goes when the last buffer
    // comes back, so an EncoderFrame may outlive the Writer.
    framePool_.reset(av_buffer_pool_init(frameLayout(video_.width, video_.height).size, av_buffer_alloc),
                     [](AVBufferPool* pool) { av_buffer_pool_uninit(&pool); });
    if (!framePool_) throw std::bad_alloc();
    // Partial movies of writers killed earlier in this folder go first.
    format::removeLeftovers(destination_.parent_path());
    temporary_ = temporaryName(destination_);
    state_ = std::make_unique<State>(destination_);
    ffmpeg::routeLog();
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, isQuickTime(destination_) ? "mov" : "mp4", nullptr),
          "Preparing the movie", destination_);
    state_->output.reset(raw);
    // A constructor that throws never runs the destructor, so the partial file has to be removed
    // here.
    try {
        state_->openVideo(video_);
        if (audio) state_->openAudio(*audio);
        // "file:" keeps a name with a colon from being taken for a protocol. The
        // muxer reopens the url to move the index to the front.
        const std::string url = "file:" + temporary_.string();
        // Allocated with FFmpeg's own allocator because the format context frees the url itself.
        state_->output->url = av_strdup(url.c_str());
        if (!state_->output->url) throw std::bad_alloc();
        check(avio_open(&state_->output->pb, url.c_str(), AVIO_FLAG_WRITE), "Creating the movie",
              destination_);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        // Follows both open calls, as no stream can be added once the header is written.
        const int written = avformat_write_header(state_->output.get(), &options);
        av_dict_free(&options);
        check(written, "Writing the movie header", destination_);
    } catch (...) {
        cancel();
        throw;
    }
}

Writer::~Writer() {
    // Does nothing after finish(), which has set done_; otherwise an abandoned movie is removed.
    cancel();
}

bool Writer::hasAudio() const {
    // Also false once the writer has finished or been cancelled, since the state is gone by then.
    return state_ && state_->audioEncoder;
}

// Reads only the video settings and the buffer pool and leaves the encoder alone, so frames can be
// prepared apart from the order in which they are appended. A picture of the wrong size throws
// without cancelling the writer.
EncoderFrame Writer::prepare(const image::Image& picture) const {
    if (picture.width() != video_.width || picture.height() != video_.height)
        throw std::invalid_argument("frame of " + std::to_string(picture.width()) + "x" +
                                    std::to_string(picture.height()) + " for a movie of " +
                                    std::to_string(video_.width) + "x" + std::to_string(video_.height));
    FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video_.width;
    frame->height = video_.height;
    // Pooled buffers: a fresh 4:2:0 frame each time would cost page faults on every frame.
    frame->buf[0] = av_buffer_pool_get(framePool_.get());
    if (!frame->buf[0]) throw std::bad_alloc();
    const FrameLayout layout = frameLayout(video_.width, video_.height);
    uint8_t* base = frame->buf[0]->data;
    // All three planes share the one pooled buffer. At 854x480 the chroma planes start at bytes
    // 430080 and 537600.
    frame->data[0] = base;
    frame->data[1] = base + layout.lumaBytes;
    frame->data[2] = base + layout.lumaBytes + layout.chromaBytes;
    frame->linesize[0] = layout.lumaStride;
    frame->linesize[1] = frame->linesize[2] = layout.chromaStride;
    image::convertToYuv420BT709(image::view(picture),
                                {frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                                 frame->data[2], frame->linesize[2]});
    // Ownership passes from the smart pointer to the EncoderFrame, which frees the frame and so
    // returns the buffer to the pool.
    return EncoderFrame(frame.release());
}

// Wraps the planes without copying or converting pixels, so they must already be in the colour
// form the encoder was opened with; only their size is checked here.
EncoderFrame Writer::prepare(std::shared_ptr<const image::Yuv420Image> planes) const {
    if (!planes || planes->width() != video_.width || planes->height() != video_.height)
        throw std::invalid_argument("planes of " + std::to_string(planes ? planes->width() : 0) + "x" +
                                    std::to_string(planes ? planes->height() : 0) + " for a movie of " +
                                    std::to_string(video_.width) + "x" + std::to_string(video_.height));
    FramePtr frame = ffmpeg::makeFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = video_.width;
    frame->height = video_.height;
    const image::Yuv420Planes& p = planes->planes();
    // The buffer's reference keeps the planes alive for as long as FFmpeg holds the frame.
    auto* holder = new std::shared_ptr<const image::Yuv420Image>(planes);
    // The buffer formally spans just the luma plane, but its holder owns the whole image and so
    // covers the chroma pointers too. The read-only flag makes FFmpeg copy before any writing, as
    // others may share these planes.
    frame->buf[0] = av_buffer_create(
        p.y, static_cast<size_t>(p.yStride) * static_cast<size_t>(video_.height),
        [](void* opaque, uint8_t*) {
            delete static_cast<std::shared_ptr<const image::Yuv420Image>*>(opaque);
        },
        holder, AV_BUFFER_FLAG_READONLY);
    // Without a buffer the release callback will never run, so the holder is deleted by hand.
    if (!frame->buf[0]) {
        delete holder;
        throw std::bad_alloc();
    }
    frame->data[0] = p.y;
    frame->data[1] = p.u;
    frame->data[2] = p.v;
    frame->linesize[0] = static_cast<int>(p.yStride);
    frame->linesize[1] = static_cast<int>(p.uStride);
    frame->linesize[2] = static_cast<int>(p.vStride);
    return EncoderFrame(frame.release());
}

void Writer::appendVideo(EncoderFrame frame, MediaTime time) {
    if (done_ || !state_) throw std::logic_error("the writer has finished");
    // The nearest whole frame: (2t + d) / 2d rounded down.
    const int64_t index = (time * 2 + video_.frameDuration).floorDiv(video_.frameDuration * 2);
    // At 30 frames per second, 0.04 s is 1.2 frames and gives index 1, so a following frame at
    // 0.045 s (1.35, also 1) is refused. Skipped indices are allowed. This error leaves the writer
    // usable, unlike a failure while encoding.
    if (index <= lastFrameIndex_)
        throw std::invalid_argument("video frame at " + time.description() +
                                    " does not follow the previous one");
    try {
        frame.frame_->pts = index;
        state_->encode(*state_->videoEncoder, *state_->videoStream, frame.frame_);
        lastFrameIndex_ = index;
    } catch (...) {
        cancel();
        throw;
    }
}

void Writer::appendVideo(const image::Image& picture, MediaTime time) {
    appendVideo(prepare(picture), time);
}

void Writer::appendAudio(std::span<const float> interleaved) {
    if (done_ || !state_) throw std::logic_error("the writer has finished");
    // A movie without an audio track ignores the samples, so callers need not check first.
    if (!state_->audioEncoder) return;
    // Counts whole sample frames: with two channels, 7 floats make 3 frames and the odd float is
    // dropped.
    const size_t frames = interleaved.size() / audioChannelCount;
    state_->pendingAudio.insert(state_->pendingAudio.end(), interleaved.begin(),
                                interleaved.begin() +
                                    static_cast<std::ptrdiff_t>(frames * audioChannelCount));
    audioFrames_ += static_cast<int64_t>(frames);
    try {
        // Encodes whole frames only; the short rest waits for more samples or for finish().
        state_->encodeAudio(false);
    } catch (...) {
        cancel();
        throw;
    }
}

void Writer::finish() {
    if (done_ || !state_) throw std::logic_error("the writer has finished");
    try {
        State& s = *state_;
        // Flushes the pictures the encoder holds back for reordering and lookahead; without it the
        // end of the movie would be missing.
        s.encode(*s.videoEncoder, *s.videoStream, nullptr);
        if (s.audioEncoder) {
            // The short rest must go in before the flush, after which the encoder takes no more
            // samples.
            s.encodeAudio(true);
            s.encode(*s.audioEncoder, *s.audioStream, nullptr);
        }
        // Needs every packet to be in the muxer already. With faststart this is also when the
        // index moves to the front.
        check(av_write_trailer(s.output.get()), "Completing the movie", destination_);
        // A write the buffer took but the disk refused shows only as the context's error.
        avio_flush(s.output->pb);
        check(s.output->pb->error, "Writing the movie", destination_);
        // Closed explicitly so that a failing close is reported before the file is given its final
        // name.
        check(avio_closep(&s.output->pb), "Closing the movie", destination_);
        // Synced before the rename, so that a crash cannot leave the destination's name on a movie
        // whose data never reached the disk.
        syncToDisk(temporary_, destination_);
        std::error_code error;
        // Replaces an existing file of that name in one step. When writing in place there is no
        // rename and `error` stays clear.
        if (temporary_ != destination_) std::filesystem::rename(temporary_, destination_, error);
        if (error)
            throw ffmpeg::MediaError("Moving the finished movie into place failed for " +
                                     destination_.string() + ": " + error.message());
    } catch (...) {
        cancel();
        throw;
    }
    // done_ is set only after everything has succeeded; set earlier, it would make the cancel()
    // above return without cleaning up.
    state_.reset();
    done_ = true;
}

// Can be called repeatedly, and after finish() it leaves the movie alone. When writing in place,
// the file it removes is the destination itself.
void Writer::cancel() {
    if (done_) return;
    done_ = true;
    state_.reset(); // closes the file before it is removed
    std::error_code ignored;
    // Errors are ignored because the file may not have been created yet, and cancel() also runs
    // from the destructor and from catch blocks, where another exception would do harm.
    std::filesystem::remove(temporary_, ignored);
}

} // namespace vexa::media
