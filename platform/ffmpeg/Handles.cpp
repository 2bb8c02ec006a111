/*
 * Allocates FFmpeg objects into owning handles and turns a null result into std::bad_alloc; a
 * codec context also gets the log callback installed first, before its codec can log.
 */
#include "platform/ffmpeg/Handles.h"

#include "platform/ffmpeg/FFmpegLog.h"

#include <new>

namespace vexa::ffmpeg {

FramePtr makeFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

PacketPtr makePacket() {
    PacketPtr packet(av_packet_alloc());
    if (!packet) throw std::bad_alloc();
    return packet;
}

CodecContextPtr makeCodecContext(const AVCodec* codec) {
    routeLog();
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    return context;
}

} // namespace vexa::ffmpeg
