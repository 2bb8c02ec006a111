/*
 * Runs one stream's packets through its decoder until the input ends and the decoder is drained.
 * receive asks the decoder first and calls sendNextPacket only when it wants input; demuxerDone_
 * and decoderDone_ record how far the end has come, and seek clears both. In key-frame mode a
 * drain follows each key packet accepted, and receive takes the end of that drain as a pause.
 */
#include "platform/ffmpeg/StreamDecoder.h"

#include "platform/ffmpeg/Input.h"
#include "platform/ffmpeg/MediaError.h"

#include <utility>

namespace vexa::ffmpeg {

StreamDecoder::StreamDecoder(InputPtr input, int streamIndex, int threadCount,
                             const std::filesystem::path& file, std::string operation)
    : input_(std::move(input)), stream_(input_->streams[streamIndex]), file_(file),
      operation_(std::move(operation)) {
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (static_cast<int>(i) != streamIndex) input_->streams[i]->discard = AVDISCARD_ALL;
    codec_ = openDecoder(*stream_, file_, threadCount);
}

bool StreamDecoder::receive(AVFrame& frame) {
    // Local to the call, and a frame ends the call, so only failures without a frame between them
    // add up; the 257th throws.
    int failures = 0;
    while (!decoderDone_) {
        const int received = avcodec_receive_frame(codec_.get(), &frame);
        if (received == 0) return true;
        if (received == AVERROR_EOF) {
            if (keyFramesOnly_ && !demuxerDone_) {
                // Drained after a key frame: start afresh for the next one.
                avcodec_flush_buffers(codec_.get());
                continue;
            }
            decoderDone_ = true;
        } else if (received != AVERROR(EAGAIN)) {
            // A damaged frame: the decoder goes on with the next.
            if (++failures > maxConsecutiveErrors) throw ffmpegError(received, operation_, file_);
        } else if (!demuxerDone_) {
            demuxerDone_ = !sendNextPacket();
        }
    }
    return false;
}

bool StreamDecoder::sendNextPacket() {
    for (;;) {
        if (av_read_frame(input_.get(), packet_.get()) < 0) {
            // A null packet starts the drain: frames still held come out before the decoder
            // reports its end.
            avcodec_send_packet(codec_.get(), nullptr);
            return false;
        }
        if (packet_->stream_index == stream_->index) {
            const bool drainNow = keyFramesOnly_ && (packet_->flags & AV_PKT_FLAG_KEY);
            const int sent = avcodec_send_packet(codec_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (sent == 0 && drainNow) avcodec_send_packet(codec_.get(), nullptr);
            // A damaged packet counts as handled, so receive carries on with the next one.
            if (sent == 0 || sent == AVERROR(EAGAIN) || sent == AVERROR_INVALIDDATA) return true;
            if (sent < 0) throw ffmpegError(sent, operation_, file_);
        }
        av_packet_unref(packet_.get());
    }
}

void StreamDecoder::decodeKeyFramesOnly() {
    codec_->skip_frame = AVDISCARD_NONKEY;
    keyFramesOnly_ = true;
}

void StreamDecoder::seek(int64_t ticks) {
    int result = av_seek_frame(input_.get(), stream_->index, ticks, AVSEEK_FLAG_BACKWARD);
    // The backward seek can fail when no key frame lies before ticks; this range also accepts a
    // later position.
    if (result < 0) result = avformat_seek_file(input_.get(), stream_->index, INT64_MIN, ticks, INT64_MAX, 0);
    if (result < 0) throw ffmpegError(result, "Seeking", file_);
    // Drops frames from before the seek, and lets a decoder that was already drained accept
    // packets again.
    avcodec_flush_buffers(codec_.get());
    demuxerDone_ = decoderDone_ = false;
}

} // namespace vexa::ffmpeg
