#pragma once

// One stream of an input file through its decoder. Only .cpp files include
// this: it pulls in FFmpeg's C headers.

#include "platform/ffmpeg/Handles.h"

#include <filesystem>
#include <string>

namespace vexa::ffmpeg {

// Owns the input and the decoder of one of its streams (the others are
// discarded) and runs the receive loop the audio and video decoders share:
// packets of the stream go in as the decoder asks for them, damaged packets
// and frames are skipped, and the end of the input (or a file cut short: what
// was read is the stream) drains the decoder. One thread at a time.
class StreamDecoder {
  public:
    // A decoder that fails this many times in a row without a frame is stuck, not
    // merely skipping damaged frames.
    static constexpr int maxConsecutiveErrors = 256;

    // `operation` names the work in messages ("Decoding video"). Throws MediaError
    // naming the file when the decoder cannot be opened.
    StreamDecoder(InputPtr input, int streamIndex, int threadCount, const std::filesystem::path& file,
                  std::string operation);

    AVFormatContext& input() { return *input_; }
    AVStream& stream() { return *stream_; }
    AVCodecContext& codec() { return *codec_; }

    // The next decoded frame into `frame`; false once the stream is drained.
    // Throws MediaError when the decoder keeps failing or reading fails.
    bool receive(AVFrame& frame);
    // Whether the decoder has given its last frame.
    bool drained() const { return decoderDone_; }

    // From now on decodes key frames only, each given out as soon as its packet
    // is in rather than after the decoder's reordering delay: a key-frame
    // thumbnail then costs one picture's decode.
    void decodeKeyFramesOnly();

    // Moves to the key frame at or before `ticks` of the stream's time base (the
    // first frame for times before it) and starts decoding afresh.
    void seek(int64_t ticks);

  private:
    // Sends the next packet of the stream; false (after draining) at the end.
    bool sendNextPacket();

    InputPtr input_;
    AVStream* stream_;
    CodecContextPtr codec_;
    PacketPtr packet_ = makePacket();
    std::filesystem::path file_;
    std::string operation_;
    bool demuxerDone_ = false;
    bool decoderDone_ = false;
    bool keyFramesOnly_ = false;
};

} // namespace vexa::ffmpeg
