#pragma once

// Opening media files for reading. Only .cpp files include this: it pulls in
// FFmpeg's C headers.

#include "platform/ffmpeg/Handles.h"

#include <filesystem>

namespace vexa::ffmpeg {

// Opens a local file for demuxing, reading only the local file protocol (a
// hostile name or playlist cannot reach the network or other files), and reads
// the stream parameters. Throws MediaError naming the file.
InputPtr openInput(const std::filesystem::path& file);

// Opens a decoder for one stream with FFmpeg's own threading (0: as many
// threads as it likes). Throws MediaError naming the file.
CodecContextPtr openDecoder(const AVStream& stream, const std::filesystem::path& file, int threadCount = 0);

} // namespace vexa::ffmpeg
