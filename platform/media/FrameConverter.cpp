#include "platform/media/FrameConverter.h"

#include "platform/media/MediaError.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vexa::media {

namespace {

bool isFullRange(const AVFrame& frame) {
    switch (frame.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
        return true;
    default:
        return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

enum class Matrix { bt601, bt709, bt2020 };

Matrix matrixOf(const AVFrame& frame) {
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return Matrix::bt709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return Matrix::bt2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_FCC:
        return Matrix::bt601;
    default:
        // Untagged: HD and larger is BT.709 by convention, SD is BT.601.
        return (frame.width >= 1280 || frame.height >= 720) ? Matrix::bt709 : Matrix::bt601;
    }
}

const libyuv::YuvConstants* yuvConstants(Matrix matrix, bool fullRange) {
    switch (matrix) {
    case Matrix::bt709:
        return fullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case Matrix::bt2020:
        return fullRange ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    case Matrix::bt601:
        break;
    }
    return fullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

int swsColorspace(Matrix matrix) {
    switch (matrix) {
    case Matrix::bt709:
        return SWS_CS_ITU709;
    case Matrix::bt2020:
        return SWS_CS_BT2020;
    case Matrix::bt601:
        break;
    }
    return SWS_CS_ITU601;
}

// The full-range formats that swscale treats as deprecated aliases.
AVPixelFormat withoutRangeAlias(int format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    default:
        return static_cast<AVPixelFormat>(format);
    }
}

// The libyuv fast path at full size; false when the layout has none.
bool convertWithLibyuv(const AVFrame& f, image::Image& out) {
    const auto* k = yuvConstants(matrixOf(f), isFullRange(f));
    const int w = f.width, h = f.height;
    uint8_t* dst = out.data();
    const int stride = static_cast<int>(out.stride());
    const auto* y16 = reinterpret_cast<const uint16_t*>(f.data[0]);
    const auto* u16 = reinterpret_cast<const uint16_t*>(f.data[1]);
    const auto* v16 = reinterpret_cast<const uint16_t*>(f.data[2]);
    switch (f.format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return libyuv::I420ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1], f.data[2],
                                        f.linesize[2], dst, stride, k, w, h) == 0;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return libyuv::I422ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1], f.data[2],
                                        f.linesize[2], dst, stride, k, w, h) == 0;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
        return libyuv::I444ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1], f.data[2],
                                        f.linesize[2], dst, stride, k, w, h) == 0;
    case AV_PIX_FMT_NV12:
        return libyuv::NV12ToARGBMatrix(f.data[0], f.linesize[0], f.data[1], f.linesize[1], dst, stride, k, w,
                                        h) == 0;
    case AV_PIX_FMT_YUV420P10LE:
        return libyuv::I010ToARGBMatrix(y16, f.linesize[0] / 2, u16, f.linesize[1] / 2, v16,
                                        f.linesize[2] / 2, dst, stride, k, w, h) == 0;
    case AV_PIX_FMT_YUV422P10LE:
        return libyuv::I210ToARGBMatrix(y16, f.linesize[0] / 2, u16, f.linesize[1] / 2, v16,
                                        f.linesize[2] / 2, dst, stride, k, w, h) == 0;
    default:
        return false;
    }
}

} // namespace

bool isEncoderForm(const AVFrame& frame) {
    return frame.format == AV_PIX_FMT_YUV420P && !isFullRange(frame) && matrixOf(frame) == Matrix::bt709 &&
           frame.width > 0 && frame.height > 0;
}

FrameConverter::~FrameConverter() {
    sws_freeContext(scaler_);
}

void FrameConverter::convert(const AVFrame& frame, image::Image& out) {
    if (frame.width <= 0 || frame.height <= 0 || out.isEmpty())
        throw ffmpeg::MediaError("Cannot convert an empty picture");
    if (frame.width == out.width() && frame.height == out.height() && convertWithLibyuv(frame, out)) return;

    const AVPixelFormat source = withoutRangeAlias(frame.format);
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, source, out.width(), out.height(),
                                   AV_PIX_FMT_BGRA, SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler_) {
        const char* name = av_get_pix_fmt_name(source);
        throw ffmpeg::MediaError(std::string("Unsupported pixel format ") + (name ? name : "(unknown)"));
    }
    const int* coefficients = sws_getCoefficients(swsColorspace(matrixOf(frame)));
    sws_setColorspaceDetails(scaler_, coefficients, isFullRange(frame) ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.stride()), 0, 0, 0};
    sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    // swscale leaves alpha straight; frames travel premultiplied.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA))
        libyuv::ARGBAttenuate(out.data(), dstStride[0], out.data(), dstStride[0], out.width(), out.height());
}

} // namespace vexa::media
