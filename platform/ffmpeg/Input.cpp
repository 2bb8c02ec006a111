#include "platform/ffmpeg/Input.h"

#include "platform/ffmpeg/FFmpegLog.h"
#include "platform/ffmpeg/MediaError.h"

#include <string>

namespace vexa::ffmpeg {

InputPtr openInput(const std::filesystem::path& file) {
    routeLog();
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
    CodecContextPtr context = makeCodecContext(codec);
    int result = avcodec_parameters_to_context(context.get(), stream.codecpar);
    if (result < 0) throw ffmpegError(result, "Setting up the decoder", file);
    context->pkt_timebase = stream.time_base;
    context->thread_count = threadCount;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if ((result = avcodec_open2(context.get(), codec, nullptr)) < 0)
        throw ffmpegError(result, "Opening the decoder", file);
    return context;
}

} // namespace vexa::ffmpeg
