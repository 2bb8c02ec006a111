/*
 * Picks a decoder for a photo file and brings its output to one premultiplied BGRA form. RAW files
 * branch off first, then HEIF by the container the metadata reports; the rest is read into memory,
 * where JPEG tries JpegImage and falls back to FFmpeg, which also takes the other kinds. The
 * FFmpeg and HEIF paths check the declared size before decoding, fit the decoded size to the
 * request and end in scaleToBGRA. Orientation from the metadata is applied last, and only to
 * pictures decoded from memory.
 */
#include "platform/image/StillImage.h"

#include "platform/image/Orientation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}
#include "platform/ffmpeg/Handles.h"
#include "platform/ffmpeg/MediaError.h"
#include "platform/image/HeifFile.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/JpegImage.h"
#include "platform/image/RawPhoto.h"
#include "platform/image/StillImageError.h"
#include "platform/image/StillImageSize.h"

namespace vexa::image {
namespace {

// Which FFmpeg decoder reads the file, from its first bytes.
AVCodecID codecFor(const std::vector<uint8_t>& bytes) {
    // The length test comes first, so a file shorter than the signature simply doesn't match.
    auto startsWith = [&](std::string_view magic, size_t at = 0) {
        return bytes.size() >= at + magic.size() &&
               std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1A\n")) return AV_CODEC_ID_PNG;
    if (startsWith("\xFF\xD8\xFF")) return AV_CODEC_ID_MJPEG; // the kinds libjpeg-turbo leaves out
    // The length is given because each literal contains a zero byte, at which a string_view made
    // from the bare literal would end: "MM\0*" would shrink to "MM".
    if (startsWith(std::string_view("II*\0", 4)) || startsWith(std::string_view("MM\0*", 4)))
        return AV_CODEC_ID_TIFF;
    // RIFF is a general container with its length in bytes 4 to 7, so the kind is read at byte 8.
    if (startsWith("RIFF") && startsWith("WEBP", 8)) return AV_CODEC_ID_WEBP;
    if (startsWith("GIF87a") || startsWith("GIF89a")) return AV_CODEC_ID_GIF;
    if (startsWith("BM")) return AV_CODEC_ID_BMP;
    return AV_CODEC_ID_NONE;
}

std::vector<uint8_t> readFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) throw StillImageError(file, error.message());
    if (size > StillImage::maxFileBytes) throw StillImageError(file, "file too large for a photo");
    // FFmpeg's readers may run past the end of their input, so zeroed padding follows the file's
    // bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::ifstream stream(file, std::ios::binary);
    // A file that could not be opened also ends here, since reading from a failed stream fails.
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        throw StillImageError(file, "cannot read the file");
    // Shrinking changes the size but not the allocation, so the padding stays behind the last
    // byte.
    bytes.resize(static_cast<size_t>(size));
    return bytes;
}

void premultiply(Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const unsigned alpha = p[3];
            if (alpha == 255) continue;
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100. A full 255
            // gives exactly alpha, so no colour exceeds it.
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * alpha + 127) / 255);
        }
    }
}

// Scales planes of any pixel format into a BGRA picture of the given size.
Image scaleToBGRA(const std::filesystem::path& file, const uint8_t* const planes[], const int strides[],
                  int width, int height, AVPixelFormat format, int outWidth, int outHeight) {
    // One smaller side is enough to choose area averaging, which counts every covered source
    // pixel.
    const bool shrinks = outWidth < width || outHeight < height;
    const std::unique_ptr<SwsContext, decltype(&sws_freeContext)> context(
        sws_getContext(width, height, format, outWidth, outHeight, AV_PIX_FMT_BGRA,
                       shrinks ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr),
        &sws_freeContext);
    if (!context) throw StillImageError(file, "unsupported pixel format");
    Image image(outWidth, outHeight);
    uint8_t* outPlanes[4] = {image.data(), nullptr, nullptr, nullptr};
    int outStrides[4] = {int(image.stride()), 0, 0, 0};
    sws_scale(context.get(), planes, strides, 0, height, outPlanes, outStrides);
    // The source format decides the alpha byte: without transparency or a palette, it is set to
    // 255 throughout.
    const auto* descriptor = av_pix_fmt_desc_get(format);
    // Palettes may carry transparency too; premultiplying leaves opaque pixels as they are.
    if (descriptor && (descriptor->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL)))
        premultiply(image);
    else
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x)
                image.row(y)[x * 4 + 3] = 255;
    return image;
}

// The same three bytes select MJPEG in codecFor, so a JPEG that JpegImage leaves out still gets a
// codec there.
bool isJPEG(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Sends the whole file as one packet and keeps the first frame. `bytes` needs the padding readFile
// leaves behind its end.
Image decodeWithFFmpeg(const std::filesystem::path& file, std::vector<uint8_t> bytes,
                       const ImageMetadata& metadata, std::optional<int> longestSide) {
    const AVCodecID codecID = codecFor(bytes);
    const AVCodec* codec = codecID == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(codecID);
    if (!codec) throw StillImageError(file, "no decoder for this kind of image");
    checkSourceSize(file, metadata.width, metadata.height);

    const ffmpeg::CodecContextPtr context = ffmpeg::makeCodecContext(codec);
    // The check above trusts the metadata's size; this limit makes the decoder refuse by the size
    // it parses itself.
    context->max_pixels = StillImage::maxSourcePixels;
    context->thread_count = 1;
    if (int code = avcodec_open2(context.get(), codec, nullptr); code < 0)
        throw StillImageError(file, "cannot open the decoder: " + ffmpeg::errorText(code));

    const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    // The packet only borrows the bytes, which live until the function returns. maxFileBytes keeps
    // their count within int.
    packet->data = bytes.data();
    packet->size = int(bytes.size());
    int code = avcodec_send_packet(context.get(), packet.get());
    if (code >= 0) code = avcodec_receive_frame(context.get(), frame.get());
    // EAGAIN means the decoder is waiting for more input; an empty packet marks the end and makes
    // it hand over the picture it holds.
    if (code == AVERROR(EAGAIN)) {
        avcodec_send_packet(context.get(), nullptr);
        code = avcodec_receive_frame(context.get(), frame.get());
    }
    if (code < 0) throw StillImageError(file, "cannot decode the image: " + ffmpeg::errorText(code));
    if (frame->width <= 0 || frame->height <= 0) throw StillImageError(file, "decoded image has no size");

    const auto [outWidth, outHeight] = fittedSize(frame->width, frame->height, longestSide);
    return scaleToBGRA(file, frame->data, frame->linesize, frame->width, frame->height,
                       AVPixelFormat(frame->format), outWidth, outHeight);
}

struct HeifImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

Image decodeWithHeif(const std::filesystem::path& file, std::optional<int> longestSide) {
    const HeifFile heif(file);
    heif_image_handle* primary = heif.primary();
    const int width = heif_image_handle_get_width(primary), height = heif_image_handle_get_height(primary);
    checkSourceSize(file, width, height);
    // Always the full picture: a stored thumbnail can be stale after an edit.
    heif_image* rawImage = nullptr;
    // With no options given, libheif applies the file's own rotation and mirroring while decoding.
    heif_error error =
        heif_decode_image(primary, &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok) throw StillImageError(file, error.message);
    std::unique_ptr<heif_image, HeifImageFree> decoded(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int decodedWidth = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int decodedHeight = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!pixels || decodedWidth <= 0 || decodedHeight <= 0)
        throw StillImageError(file, "decoded image has no pixels");
    // The stride is passed on as libheif reports it, since rows may be padded beyond width × 4.
    const auto [outWidth, outHeight] = fittedSize(decodedWidth, decodedHeight, longestSide);
    const uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return scaleToBGRA(file, planes, strides, decodedWidth, decodedHeight, AV_PIX_FMT_RGBA, outWidth,
                       outHeight);
}

} // namespace

Image StillImage::decode(const std::filesystem::path& file, std::optional<int> longestSide) {
    // Tested before anything else because many RAW formats are built on TIFF and could pass for
    // one.
    if (RawPhoto::isRawFile(file)) return RawPhoto::decode(file, longestSide);
    const auto metadata = ImageMetadata::read(file);
    // Returns without orienting: libheif has already turned the picture, and a second turn would
    // undo that.
    if (metadata.container == ImageMetadata::Container::heif) return decodeWithHeif(file, longestSide);
    auto bytes = readFile(file);
    std::optional<Image> stored;
    if (isJPEG(bytes)) stored = JpegImage::decode(file, bytes, longestSide);
    // Moving hands over the same buffer, padding included; a copy would be allocated without it.
    if (!stored) stored = decodeWithFFmpeg(file, std::move(bytes), metadata, longestSide);
    // Turning after scaling keeps the request: 4000x3000 limited to 1000 becomes 1000x750, and a
    // quarter turn leaves the longer side at 1000.
    return metadata.orientation ? oriented(view(*stored), *metadata.orientation) : std::move(*stored);
}

} // namespace vexa::image
