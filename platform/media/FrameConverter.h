#pragma once

#include "platform/image/Image.h"

struct AVFrame;
struct SwsContext;

namespace vexa::media {

// Whether `frame` is already in the form an export encodes: 8-bit 4:2:0 in
// BT.709 limited range (tagged so, or untagged HD), so its planes can go on
// without conversion.
bool isEncoderForm(const AVFrame& frame);

// Converts decoded pictures to BGRA once: libyuv for the common full-size
// YUV layouts, libswscale for everything else and for scaling. The colour
// matrix follows the frame's tags (BT.709 when untagged HD, BT.601 when
// untagged SD) and its range (limited or full). Keeps its scaler between calls;
// one instance per thread.
class FrameConverter {
  public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Fills `out` (whose size picks the output size) from `frame`. Throws
    // MediaError for pixel formats nothing here can read.
    void convert(const AVFrame& frame, image::Image& out);

  private:
    SwsContext* scaler_ = nullptr;
};

} // namespace vexa::media
