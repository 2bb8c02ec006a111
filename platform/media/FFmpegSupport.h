#pragma once

// Owning handles and time conversions shared by the FFmpeg-based readers and
// writers. Only .cpp files include this: it pulls in FFmpeg's C headers.

#include "platform/media/MediaTime.h"

#include <filesystem>
#include <memory>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace vexa::media::ffmpeg {

struct InputCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// A decoder that fails this many times in a row without a frame is stuck, not
// merely skipping damaged frames.
constexpr int maxConsecutiveDecodeErrors = 256;

FramePtr makeFrame();
PacketPtr makePacket();

// Opens a local file for demuxing, reading only the local file protocol (a
// hostile name or playlist cannot reach the network or other files), and reads
// the stream parameters. Throws MediaError naming the file.
InputPtr openInput(const std::filesystem::path& file);

// Opens a decoder for one stream with FFmpeg's own threading. Throws MediaError.
CodecContextPtr openDecoder(const AVStream& stream, const std::filesystem::path& file, int threadCount = 0);

// Sends the next packet of stream `streamIndex` to the decoder, skipping other
// streams' packets. At the end of the input (or a file cut short: what was read
// is the stream) the decoder is flushed and false is returned. A packet the
// decoder refuses as damaged is dropped. Throws MediaError for other failures.
bool sendNextPacket(AVFormatContext& input, AVCodecContext& codec, AVPacket& packet, int streamIndex,
                    const char* operation, const std::filesystem::path& file);

// `value` ticks of `timeBase` as an exact MediaTime; nullopt when unknown or
// when it does not fit (hostile time bases).
std::optional<MediaTime> toMediaTime(int64_t value, AVRational timeBase);
// `time` in ticks of `timeBase`, rounded down; saturates at the int64 range.
int64_t toTicks(MediaTime time, AVRational timeBase);

} // namespace vexa::media::ffmpeg
