#pragma once

// Owning handles for FFmpeg's objects. Only .cpp files include this: it pulls
// in FFmpeg's C headers.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace vexa::ffmpeg {

struct InputClose {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context with the file it opened, if any.
struct OutputClose {
    void operator()(AVFormatContext* c) const {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    }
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

using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputClose>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Each throws std::bad_alloc when FFmpeg cannot allocate.
FramePtr makeFrame();
PacketPtr makePacket();
CodecContextPtr makeCodecContext(const AVCodec* codec);

} // namespace vexa::ffmpeg
