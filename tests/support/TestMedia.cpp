/*
 * Encodes small MP4 movies with FFmpeg and reads back the number painted into a picture, so a test
 * can tell which frame a decoder returned. writeTestMovie creates the container, adds an Encoder
 * per track, writes the header, alternates sound and pictures, then flushes the encoders and
 * writes the trailer. Streams must exist before the header, and delayed packets must be out before
 * the trailer. drawPicture and frameIndexInImage share the band layout set by indexBits, so a
 * change to the layout in one must be matched in the other.
 */
#include "support/TestMedia.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include "platform/ffmpeg/Handles.h"
#include "platform/ffmpeg/MediaError.h"

namespace vexa::test {

namespace {

void check(int result, const std::string& what) {
    if (result < 0) throw std::runtime_error("Test movie: " + what + ": " + ffmpeg::errorText(result));
}

using Codec = ffmpeg::CodecContextPtr;
using Frame = ffmpeg::FramePtr;

// One encoder feeding one stream of the output.
struct Encoder {
    Codec codec;
    AVStream* stream = nullptr;

    // Hands the encoder one frame, then drains the packets that are ready into the muxer. A call
    // may write no packet, since the encoder can hold frames back, or several. A null frame starts
    // the final flush, after which no more frames are accepted.
    void send(AVFormatContext* output, const AVFrame* frame) {
        check(avcodec_send_frame(codec.get(), frame), "encoding");
        const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
        for (;;) {
            const int result = avcodec_receive_packet(codec.get(), packet.get());
            // EAGAIN means the encoder wants more input, EOF that a flush has emptied it. Both end
            // the draining normally and must not reach check.
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
            check(result, "encoding");
            // Without a duration the muxer ends the track at the last frame's start.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
            // Writing the header may change the stream's time base, so times are converted from
            // the codec's. From 1/25 to 1/12800, for example, pts 3 becomes 1536. The duration has
            // to be set before this, as it is converted too.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(output, packet.get()), "writing");
        }
    }
};

// Hashes the coordinates instead of drawing random numbers, so the same position gives the same
// value in every run. Results lie within 64 to 191.
uint8_t noise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<uint8_t>(64 + (h >> 24) % 128);
}

void drawPicture(AVFrame& frame, int index, bool detailed) {
    const int w = frame.width, h = frame.height;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = frame.data[0] + static_cast<ptrdiff_t>(y) * frame.linesize[0];
        // A height of 240 gives 24 rows per band, so row 50 is in band 2. Index 5 has bits 0 and 2
        // set and turns bands 0 and 2 white. Index 1024 needs an eleventh bit and is drawn like 0.
        const int band = y * indexBits / h;
        const uint8_t bit = ((index >> band) & 1) ? 235 : 16;
        for (int x = 0; x < w / 2; ++x)
            row[x] = bit;
        // Halving the coordinates makes blocks of 2 by 2 pixels, and the index terms shift the
        // pattern 3 pixels left and 2 up per frame.
        for (int x = w / 2; x < w; ++x)
            row[x] = detailed ? noise((x + 3 * index) / 2, (y + 2 * index) / 2) : 128;
    }
    // The 4:2:0 chroma planes have half the width and height, so x >= w / 4 is the right half of
    // the picture. 128 is neutral; detail stays within 112 to 143.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < h / 2; ++y) {
            uint8_t* row = frame.data[plane] + static_cast<ptrdiff_t>(y) * frame.linesize[plane];
            for (int x = 0; x < w / 2; ++x)
                row[x] = (detailed && x >= w / 4) ? static_cast<uint8_t>(96 + noise(x + index, y + plane) / 4)
                                                  : 128;
        }
}

Encoder addVideo(AVFormatContext* output, const TestMovie& movie) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) throw std::runtime_error("Test movie: libx264 is not available");
    Encoder encoder{ffmpeg::makeCodecContext(codec), avformat_new_stream(output, nullptr)};
    AVCodecContext& c = *encoder.codec;
    c.width = movie.width;
    c.height = movie.height;
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.time_base = AVRational{static_cast<int>(movie.frameDuration.value), movie.frameDuration.timescale};
    c.framerate = AVRational{movie.frameDuration.timescale, static_cast<int>(movie.frameDuration.value)};
    c.gop_size = movie.keyframeInterval;
    c.max_b_frames = movie.bFrames ? 2 : 0;
    c.color_range = AVCOL_RANGE_MPEG;
    c.colorspace = AVCOL_SPC_BT709;
    c.color_primaries = AVCOL_PRI_BT709;
    c.color_trc = AVCOL_TRC_BT709;
    // MP4 keeps the codec headers in the container instead of the packets. The encoder has to know
    // this before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c.priv_data, "preset", "veryfast", 0);
    av_opt_set(c.priv_data, "crf", std::to_string(movie.crf).c_str(), 0);
    // Fixed GOPs: key frames exactly every keyframeInterval frames.
    av_opt_set(c.priv_data, "x264-params", "scenecut=0", 0);
    check(avcodec_open2(&c, codec, nullptr), "opening libx264");
    // Copied after opening, because the encoder fills in its header data only then.
    check(avcodec_parameters_from_context(encoder.stream->codecpar, &c), "video parameters");
    encoder.stream->time_base = c.time_base;
    if (movie.rotationDegrees % 360 != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(
            av_stream_new_side_data(encoder.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        if (!matrix) throw std::bad_alloc();
        // With this sign the track header holds (0, 1, −1, 0) for 90: a clockwise
        // quarter turn, as phones write for portrait recordings.
        av_display_rotation_set(matrix, movie.rotationDegrees);
    }
    return encoder;
}

Encoder addAudio(AVFormatContext* output, const TestMovie& movie) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    Encoder encoder{ffmpeg::makeCodecContext(codec), avformat_new_stream(output, nullptr)};
    AVCodecContext& c = *encoder.codec;
    c.sample_fmt = AV_SAMPLE_FMT_FLTP;
    c.sample_rate = movie.audioSampleRate;
    av_channel_layout_default(&c.ch_layout, movie.audioChannels);
    c.bit_rate = 128000;
    c.time_base = AVRational{1, movie.audioSampleRate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(&c, codec, nullptr), "opening the AAC encoder");
    check(avcodec_parameters_from_context(encoder.stream->codecpar, &c), "audio parameters");
    encoder.stream->time_base = c.time_base;
    return encoder;
}

} // namespace

void writeTestMovie(const std::filesystem::path& file, const TestMovie& movie) {
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics would bury test output
    AVFormatContext* raw = nullptr;
    check(avformat_alloc_output_context2(&raw, nullptr, "mp4", file.c_str()), "creating the output");
    ffmpeg::OutputPtr output(raw);
    Encoder video = addVideo(output.get(), movie);
    std::optional<Encoder> audio;
    if (movie.audio) audio = addAudio(output.get(), movie);
    if (movie.creationTime) av_dict_set(&output->metadata, "creation_time", movie.creationTime->c_str(), 0);
    check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "opening " + file.string());
    AVDictionary* options = nullptr;
    if (movie.fastStart) av_dict_set(&options, "movflags", "+faststart", 0);
    // The result is checked after the dictionary is freed, so a failure does not leak the options.
    const int header = avformat_write_header(output.get(), &options);
    av_dict_free(&options);
    check(header, "writing the header");

    Frame picture = ffmpeg::makeFrame();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = movie.width;
    picture->height = movie.height;
    check(av_frame_get_buffer(picture.get(), 0), "allocating a picture");

    Frame sound = ffmpeg::makeFrame();
    int64_t soundSamples = 0, soundWritten = 0;
    if (audio) {
        sound->format = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = movie.audioSampleRate;
        sound->nb_samples = (*audio).codec->frame_size;
        check(av_channel_layout_copy(&sound->ch_layout, &(*audio).codec->ch_layout), "audio layout");
        check(av_frame_get_buffer(sound.get(), 0), "allocating sound");
        soundSamples = movie.frameCount * movie.frameDuration.value * movie.audioSampleRate /
                       movie.frameDuration.timescale;
    }

    for (int index = 0; index < movie.frameCount; ++index) {
        // Sound up to the end of this frame first, so the muxer interleaves in time order.
        const int64_t soundUntil =
            std::min(soundSamples, (index + 1) * movie.frameDuration.value * movie.audioSampleRate /
                                       movie.frameDuration.timescale);
        // At 25 fps and 48000 Hz frame 0 needs 1920 samples. With an encoder frame size of 1024
        // two blocks go out, reaching 2048, and the surplus counts towards the next picture. The
        // last block is cut to the samples that remain.
        while (audio && soundWritten < soundUntil) {
            // The encoder may still hold a reference to the buffer. In that case the frame gets a
            // new one, so sound already queued is not overwritten.
            check(av_frame_make_writable(sound.get()), "sound");
            sound->nb_samples =
                static_cast<int>(std::min<int64_t>((*audio).codec->frame_size, soundSamples - soundWritten));
            for (int ch = 0; ch < movie.audioChannels; ++ch) {
                auto* samples = reinterpret_cast<float*>(sound->data[ch]);
                for (int i = 0; i < sound->nb_samples; ++i) {
                    const auto at = static_cast<size_t>(soundWritten + i);
                    samples[i] = !movie.sound.empty()
                                     ? (at < movie.sound.size() ? movie.sound[at] : 0.0f)
                                     : 0.5f * static_cast<float>(
                                                  std::sin(2 * std::numbers::pi * movie.toneHz *
                                                           static_cast<double>(at) / movie.audioSampleRate));
                }
            }
            sound->pts = soundWritten;
            soundWritten += sound->nb_samples;
            (*audio).send(output.get(), sound.get());
        }
        check(av_frame_make_writable(picture.get()), "picture");
        drawPicture(*picture, index, movie.detailed);
        picture->pts = index;
        video.send(output.get(), picture.get());
    }
    // Null frames bring out the pictures and sound the encoders still hold, such as those delayed
    // by B-frames.
    video.send(output.get(), nullptr);
    if (audio) (*audio).send(output.get(), nullptr);
    check(av_write_trailer(output.get()), "writing the trailer");
}

int frameIndexInImage(const image::Image& picture) {
    // Ensures two rows per band and at least two sampled columns, so the division by to - from
    // below cannot be by zero.
    if (picture.width() < 8 || picture.height() < 2 * indexBits) return -1;
    int index = 0;
    for (int band = 0; band < indexBits; ++band) {
        // The middle row of the band, away from edges blurred by scaling: for height 240, row 12
        // for band 0 and 228 for band 9.
        const int y = (2 * band + 1) * picture.height() / (2 * indexBits);
        const uint8_t* row = picture.row(y);
        long sum = 0;
        const int from = picture.width() / 8, to = 3 * picture.width() / 8;
        for (int x = from; x < to; ++x)
            sum += row[4 * x + 1]; // green
        const long mean = sum / (to - from);
        // Leaves room for compression and range conversion around white and black. A mean from 56
        // to 200, such as mid grey, matches neither and rejects the whole picture.
        if (mean > 200)
            index |= 1 << band;
        else if (mean > 55)
            return -1;
    }
    return index;
}

} // namespace vexa::test
