#include "platform/ffmpeg/Input.h"

#include "platform/ffmpeg/FFmpegLog.h"
#include "platform/ffmpeg/MediaError.h"

#include <string>
#include <string_view>
#include <vector>

namespace vexa::ffmpeg {

namespace {

InputPtr openFile(const std::filesystem::path& file) {
    routeLog();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    // The "file:" prefix keeps names with a colon from being read as a protocol.
    const std::string url = "file:" + file.string();
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) throw ffmpegError(opened, "Opening", file);
    return InputPtr(raw);
}

// The MP4 family describes its streams in its header; others (MPEG-TS) leave
// even the picture size to the probe's decode.
bool describedByHeader(const AVFormatContext& input) {
    return input.iformat && std::string_view(input.iformat->name).starts_with("mov,");
}

bool everyPictureSized(const AVFormatContext& input) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVCodecParameters& stream = *input.streams[i]->codecpar;
        if (stream.codec_type == AVMEDIA_TYPE_VIDEO && (stream.width <= 0 || stream.height <= 0))
            return false;
    }
    return true;
}

// The probe with every picture skipped: it reads the first packets for their
// times and leaves the pixel format unknown, which it warns of. Bounded as a
// decoding probe is by its first pictures: read to the end of a short file, the
// packets would also set the durations of its data tracks anew.
bool probeHeaders(AVFormatContext& input) {
    input.max_analyze_duration = AV_TIME_BASE / 2;
    std::vector<AVDictionary*> options(input.nb_streams, nullptr);
    for (unsigned i = 0; i < input.nb_streams; ++i)
        if (input.streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            av_dict_set(&options[i], "skip_frame", "all", 0);
    const QuietWarnings quiet;
    const int found = avformat_find_stream_info(&input, options.data());
    for (AVDictionary*& entry : options)
        av_dict_free(&entry);
    return found >= 0 && everyPictureSized(input);
}

} // namespace

InputPtr openInput(const std::filesystem::path& file, Probing probing) {
    InputPtr input = openFile(file);
    if (probing == Probing::headers && describedByHeader(*input)) {
        if (probeHeaders(*input)) return input;
        input = openFile(file); // a header that leaves something out: probed as usual
    }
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
