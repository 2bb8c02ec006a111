#pragma once

#include "platform/ffmpeg/MediaError.h"

namespace vexa::media {

// Failures of media reading, decoding and writing, whether FFmpeg's or our own
// checks' (see platform/ffmpeg).
using ffmpeg::MediaError;

} // namespace vexa::media
