#include "platform/media/FFmpegSupport.h"

#include "platform/media/MediaError.h"

#include <limits>
#include <new>

namespace vexa::media::ffmpeg {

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

InputPtr openInput(const std::filesystem::path& file) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // The "file:" prefix keeps names with a colon from being read as a protocol.
    const std::string url = "file:" + file.string();
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) throw ffmpegError(opened, "Opening", file);
    InputPtr input(raw);
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw ffmpegError(found, "Reading stream information", file);
    return input;
}

CodecContextPtr openDecoder(const AVStream& stream, const std::filesystem::path& file, int threadCount) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) throw ffmpegError(AVERROR_DECODER_NOT_FOUND, "Finding a decoder", file);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) throw std::bad_alloc();
    int result = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (result < 0) throw ffmpegError(result, "Setting up the decoder", file);
    context->pkt_timebase = stream.time_base;
    context->thread_count = threadCount;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if ((result = avcodec_open2(context.get(), codec, nullptr)) < 0)
        throw ffmpegError(result, "Opening the decoder", file);
    return context;
}

std::optional<MediaTime> toMediaTime(int64_t value, AVRational timeBase) {
    if (value == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) return std::nullopt;
    __int128 scaled = static_cast<__int128>(value) * timeBase.num;
    if (scaled > std::numeric_limits<int64_t>::max() || scaled < std::numeric_limits<int64_t>::min())
        return std::nullopt;
    return MediaTime(static_cast<int64_t>(scaled), timeBase.den);
}

int64_t toTicks(MediaTime time, AVRational timeBase) {
    if (!time.isValid() || timeBase.num <= 0 || timeBase.den <= 0) return 0;
    // ticks = value * den / (timescale * num), rounded towards minus infinity.
    const __int128 numerator = static_cast<__int128>(time.value) * timeBase.den;
    const __int128 denominator = static_cast<__int128>(time.timescale) * timeBase.num;
    __int128 ticks = numerator / denominator;
    if ((numerator % denominator != 0) && (numerator < 0)) --ticks;
    if (ticks > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (ticks < std::numeric_limits<int64_t>::min() + 1) return std::numeric_limits<int64_t>::min() + 1;
    return static_cast<int64_t>(ticks);
}

bool sendNextPacket(AVFormatContext& input, AVCodecContext& codec, AVPacket& packet, int streamIndex,
                    const char* operation, const std::filesystem::path& file) {
    for (;;) {
        if (av_read_frame(&input, &packet) < 0) {
            avcodec_send_packet(&codec, nullptr);
            return false;
        }
        if (packet.stream_index == streamIndex) {
            const int sent = avcodec_send_packet(&codec, &packet);
            av_packet_unref(&packet);
            if (sent == 0 || sent == AVERROR(EAGAIN) || sent == AVERROR_INVALIDDATA) return true;
            if (sent < 0) throw ffmpegError(sent, operation, file);
        }
        av_packet_unref(&packet);
    }
}

} // namespace vexa::media::ffmpeg
