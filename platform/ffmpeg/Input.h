#pragma once

// Opening media files for reading. Only .cpp files include this: it pulls in
// FFmpeg's C headers.

#include "platform/ffmpeg/Handles.h"

#include <filesystem>

namespace vexa::ffmpeg {

// How openInput learns what the streams hold.
enum class Probing {
    // Decodes the first pictures where the container leaves a parameter out
    // (an H.264 stream's pixel format and reordering delay): a 4K key frame
    // costs about as much as the picture a thumbnail is made of.
    decoding,
    // For the MP4 family, the header and the first packets only: the pixel
    // format and reordering delay stay unknown until a decoder sees the
    // stream, which a decoder of single key frames never needs ahead. Other
    // containers are probed by decoding.
    headers
};

// Opens a local file for demuxing, reading only the local file protocol (a
// hostile name or playlist cannot reach the network or other files), and reads
// the stream parameters. Throws MediaError naming the file.
InputPtr openInput(const std::filesystem::path& file, Probing probing = Probing::decoding);

// Opens a decoder for one stream with FFmpeg's own threading (0: as many
// threads as it likes). Throws MediaError naming the file.
CodecContextPtr openDecoder(const AVStream& stream, const std::filesystem::path& file, int threadCount = 0);

} // namespace vexa::ffmpeg
