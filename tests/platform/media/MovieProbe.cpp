/*
 * Opens a movie with FFmpeg and reports what is really in it, so that tests can compare it with
 * what they expected to be written. Stream parameters are copied first; then every packet is read
 * once and those of the chosen video and audio streams are decoded. Both decoders share one packet
 * and one frame, and a single lambda drains whichever decoder was just fed, adding to the counts
 * and sums. Key frame positions and the sound level are worked out after the last packet, once the
 * decoders are flushed.
 */
#include "MovieProbe.h"

#include "platform/ffmpeg/Input.h"
#include "support/FileBytes.h"
#include "support/TestMedia.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace vexa::test {
namespace {

void check(int result, const char* what) {
    if (result < 0) throw std::runtime_error(std::string("probe: ") + what);
}

// Searches the raw bytes for the first occurrence of each name instead of walking the boxes. If
// either is absent the answer is false.
bool moovBeforeMdat(const std::filesystem::path& file) {
    const auto bytes = test::readFile<std::string>(file);
    const auto moov = bytes.find("moov");
    const auto mdat = bytes.find("mdat");
    return moov != std::string::npos && mdat != std::string::npos && moov < mdat;
}

// The TestMedia frame index drawn in a decoded YUV frame, read from its luma only.
int drawnIndex(const AVFrame& frame) {
    image::Image picture(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const uint8_t v = frame.data[0][y * frame.linesize[0] + x];
            // Stretches limited-range luma, 16 to 235, to full range: 16 gives 0, 126 gives 128
            // and 235 gives 255. Values outside that range are clamped so the narrowing cast below
            // cannot wrap.
            const int full = std::clamp((v - 16) * 255 / 219, 0, 255);
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(full);
            p[3] = 255;
        }
    return frameIndexInImage(picture);
}

} // namespace

// A file without a video or an audio stream is accepted, and that part of the result is then left
// unset. A packet that a decoder refuses ends the probe with an exception.
ProbedMovie probeMovie(const std::filesystem::path& file) {
    const ffmpeg::InputPtr input = ffmpeg::openInput(file);
    ProbedMovie movie;
    movie.format = input->iformat->name;
    movie.indexAtFront = moovBeforeMdat(file);

    // The result is negative when there is no such stream. It then matches no packet's stream
    // index, so the read loop never touches the decoder left null.
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    ffmpeg::CodecContextPtr videoCodec, audioCodec;
    double sumSquares = 0;
    int64_t samples = 0;
    if (videoIndex >= 0) {
        videoCodec = ffmpeg::openDecoder(*input->streams[videoIndex], file, 1);
        const AVStream* s = input->streams[videoIndex];
        ProbedVideo v;
        v.codec = avcodec_get_name(s->codecpar->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, s->codecpar->codec_tag);
        v.codecTag = tag;
        v.profile = s->codecpar->profile;
        v.width = s->codecpar->width;
        v.height = s->codecpar->height;
        v.primaries = s->codecpar->color_primaries;
        v.transfer = s->codecpar->color_trc;
        v.matrix = s->codecpar->color_space;
        v.range = s->codecpar->color_range;
        // The duration counts ticks of the stream's own time base: 12800 ticks of 1/12800 s make 1
        // s.
        v.durationSeconds = s->duration * av_q2d(s->time_base);
        movie.video = v;
    }
    if (audioIndex >= 0) {
        audioCodec = ffmpeg::openDecoder(*input->streams[audioIndex], file, 1);
        const AVStream* s = input->streams[audioIndex];
        ProbedAudio a;
        a.codec = avcodec_get_name(s->codecpar->codec_id);
        a.sampleRate = s->codecpar->sample_rate;
        a.channels = s->codecpar->ch_layout.nb_channels;
        a.durationSeconds = s->duration * av_q2d(s->time_base);
        movie.audio = a;
    }

    const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    std::vector<int64_t> keyPts, allPts;
    // Takes frames until the decoder returns a negative result, as it does when it needs more
    // input or is fully drained. Emptying it after each packet matters, because a decoder with
    // output still waiting may refuse the next one.
    auto receive = [&](AVCodecContext& codec, bool isVideo) {
        while (avcodec_receive_frame(&codec, frame.get()) >= 0) {
            if (isVideo) {
                ProbedVideo& v = *movie.video;
                if (v.frameCount == 0) {
                    double sums[3] = {0, 0, 0};
                    for (int p = 0; p < 3; ++p) {
                        // The chroma planes are half the luma size each way, rounded up, so a
                        // width of 161 has 81 chroma samples per row.
                        const int w = p ? (frame->width + 1) / 2 : frame->width;
                        const int h = p ? (frame->height + 1) / 2 : frame->height;
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                sums[p] += frame->data[p][y * frame->linesize[p] + x];
                        sums[p] /= static_cast<double>(w) * h;
                    }
                    v.firstY = sums[0];
                    v.firstCb = sums[1];
                    v.firstCr = sums[2];
                }
                ++v.frameCount;
                v.drawnIndices.push_back(drawnIndex(*frame));
            } else {
                for (int ch = 0; ch < frame->ch_layout.nb_channels; ++ch) {
                    // Samples are read as planar floats, with one data plane per channel.
                    const auto* data = reinterpret_cast<const float*>(frame->data[ch]);
                    for (int i = 0; i < frame->nb_samples; ++i)
                        sumSquares += double(data[i]) * data[i];
                }
                // Counts every channel's samples, to match the sum of squares: 1024 stereo samples
                // add 2048.
                samples += int64_t{frame->nb_samples} * frame->ch_layout.nb_channels;
            }
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == videoIndex) {
            // Packets arrive in decoding order, which differs from display order when frames are
            // reordered, so the times are kept for sorting later.
            allPts.push_back(packet->pts);
            if (packet->flags & AV_PKT_FLAG_KEY) keyPts.push_back(packet->pts);
            check(avcodec_send_packet(videoCodec.get(), packet.get()), "decode video");
            receive(*videoCodec, true);
        } else if (packet->stream_index == audioIndex) {
            check(avcodec_send_packet(audioCodec.get(), packet.get()), "decode audio");
            receive(*audioCodec, false);
        }
        av_packet_unref(packet.get());
    }
    if (videoCodec) {
        // A null packet starts draining, which brings out the frames the decoder held back for
        // reordering; without it the last ones would be missing from the count.
        avcodec_send_packet(videoCodec.get(), nullptr);
        receive(*videoCodec, true);
        std::sort(allPts.begin(), allPts.end());
        // A key frame's index is its place among all sorted times: with times 0, 1024, 512 and a
        // key at 1024, the index is 2.
        for (int64_t pts : keyPts)
            movie.video->keyFrames.push_back(
                static_cast<int>(std::lower_bound(allPts.begin(), allPts.end(), pts) - allPts.begin()));
        std::sort(movie.video->keyFrames.begin(), movie.video->keyFrames.end());
    }
    if (audioCodec) {
        avcodec_send_packet(audioCodec.get(), nullptr);
        receive(*audioCodec, false);
        // One level over all channels together; with no samples it is 0, which avoids dividing by
        // zero.
        movie.audio->rms = samples ? std::sqrt(sumSquares / samples) : 0;
    }
    return movie;
}

} // namespace vexa::test
