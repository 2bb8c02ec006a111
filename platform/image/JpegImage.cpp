#include "platform/image/JpegImage.h"

#include "platform/image/Scaling.h"
#include "platform/image/StillImageError.h"
#include "platform/image/StillImageSize.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace vexa::image {
namespace {

// Every scan of a progressive JPEG passes over the whole picture; hostile files
// hold thousands of tiny ones.
constexpr int maxScans = 500;

// libjpeg reports errors through a callback that must not return: it jumps
// back to the setjmp of the phase running, and the C++ side throws from there.
// Each phase is a function holding nothing with a destructor, so the jump
// skips no clean-up.
struct Decompressor {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    jpeg_source_mgr source{};
    bool dataEnded = false;
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
    bool created = false;

    Decompressor() {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = fail;
        errors.emit_message = warn;
        progress.progress_monitor = countScans;
        info.client_data = this;
        source.init_source = [](j_decompress_ptr) {};
        source.fill_input_buffer = endOfData;
        source.skip_input_data = skip;
        source.resync_to_restart = jpeg_resync_to_restart;
        source.term_source = [](j_decompress_ptr) {};
    }
    ~Decompressor() {
        if (created) jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    [[noreturn]] static void fail(j_common_ptr common) {
        auto* self = static_cast<Decompressor*>(common->client_data);
        common->err->format_message(common, self->message);
        std::longjmp(self->jump, 1);
    }
    // Warnings leave damaged blocks grey and go on, except coded data needed
    // past the end of the file: that file is cut short. (Data merely lacking its
    // end marker decodes whole.)
    static void warn(j_common_ptr common, int level) {
        const auto* self = static_cast<Decompressor*>(common->client_data);
        if (level < 0 && common->err->msg_code == JWRN_HIT_MARKER && self->dataEnded) fail(common);
    }
    // All bytes are in memory from the start, so asking for more means the end:
    // an end-of-image marker stands in for the rest.
    static boolean endOfData(j_decompress_ptr info) {
        static constexpr JOCTET endMarker[2] = {0xFF, JPEG_EOI};
        static_cast<Decompressor*>(info->client_data)->dataEnded = true;
        info->src->next_input_byte = endMarker;
        info->src->bytes_in_buffer = sizeof endMarker;
        return TRUE;
    }
    static void skip(j_decompress_ptr info, long count) {
        if (count <= 0) return;
        if (size_t(count) > info->src->bytes_in_buffer) {
            endOfData(info);
            return;
        }
        info->src->next_input_byte += count;
        info->src->bytes_in_buffer -= size_t(count);
    }
    static void countScans(j_common_ptr common) {
        auto* self = static_cast<Decompressor*>(common->client_data);
        if (self->info.input_scan_number > maxScans) {
            std::snprintf(self->message, sizeof self->message, "more than %d scans", maxScans);
            std::longjmp(self->jump, 1);
        }
    }
};

bool readHeader(Decompressor& d, std::span<const uint8_t> bytes) {
    if (setjmp(d.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.info.progress = &d.progress; // creation clears all but the error handler
    d.source.next_input_byte = bytes.data();
    d.source.bytes_in_buffer = bytes.size();
    d.info.src = &d.source;
    jpeg_read_header(&d.info, TRUE);
    return true;
}

bool isCMYK(const Decompressor& d) {
    return d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
}

bool chooseOutput(Decompressor& d, unsigned scaleDenominator) {
    if (setjmp(d.jump)) return false;
    d.info.scale_num = 1;
    d.info.scale_denom = scaleDenominator;
    d.info.out_color_space = isCMYK(d) ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

// Decodes every row into `pixels`. The end of image is not awaited: a file
// whose trailing marker is missing still gives its complete picture.
bool readRows(Decompressor& d, uint8_t* pixels, std::ptrdiff_t stride) {
    if (setjmp(d.jump)) return false;
    jpeg_start_decompress(&d.info);
    JSAMPROW rows[8];
    while (d.info.output_scanline < d.info.output_height) {
        const unsigned count = std::min(8u, d.info.output_height - d.info.output_scanline);
        for (unsigned i = 0; i < count; ++i)
            rows[i] = pixels + std::ptrdiff_t(d.info.output_scanline + i) * stride;
        jpeg_read_scanlines(&d.info, rows, count);
    }
    return true;
}

// CMYK (Adobe's inverted form, as Photoshop writes it, or plain) to opaque BGRA in place.
void cmykToBGRA(uint8_t* pixels, std::ptrdiff_t stride, int width, int height, bool inverted) {
    for (int y = 0; y < height; ++y) {
        uint8_t* p = pixels + y * stride;
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned c = inverted ? p[0] : 255u - p[0], m = inverted ? p[1] : 255u - p[1];
            const unsigned yellow = inverted ? p[2] : 255u - p[2], k = inverted ? p[3] : 255u - p[3];
            p[0] = uint8_t((yellow * k + 127) / 255);
            p[1] = uint8_t((m * k + 127) / 255);
            p[2] = uint8_t((c * k + 127) / 255);
            p[3] = 255;
        }
    }
}

} // namespace

std::optional<Image> JpegImage::decode(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                                       std::optional<int> longestSide) {
    Decompressor d;
    auto failed = [&] { return StillImageError(file, std::string("cannot decode the JPEG: ") + d.message); };
    if (!readHeader(d, bytes)) {
        if (d.errors.msg_code == JERR_BAD_PRECISION || d.errors.msg_code == JERR_SOF_UNSUPPORTED)
            return std::nullopt;
        throw failed();
    }
    const int sourceWidth = int(d.info.image_width), sourceHeight = int(d.info.image_height);
    checkSourceSize(file, sourceWidth, sourceHeight);

    const auto fittedToRequest = fittedSize(sourceWidth, sourceHeight, longestSide);
    const int width = fittedToRequest.first, height = fittedToRequest.second;
    unsigned denominator = 1;
    auto covers = [&](unsigned scale) {
        return (sourceWidth + int(scale) - 1) / int(scale) >= width &&
               (sourceHeight + int(scale) - 1) / int(scale) >= height;
    };
    while (denominator < 8 && covers(denominator * 2))
        denominator *= 2;
    if (!chooseOutput(d, denominator)) throw failed();
    const int decodedWidth = int(d.info.output_width), decodedHeight = int(d.info.output_height);
    const bool cmyk = isCMYK(d);
    const bool inverted = d.info.saw_Adobe_marker;

    if (decodedWidth == width && decodedHeight == height) {
        Image image(width, height);
        if (!readRows(d, image.data(), image.stride())) throw failed();
        if (cmyk) cmykToBGRA(image.data(), image.stride(), width, height, inverted);
        return image;
    }
    // The decoded picture may exceed Image::maxSide, so it stays a plain buffer.
    const std::ptrdiff_t stride = std::ptrdiff_t(decodedWidth) * 4;
    std::vector<uint8_t> pixels(size_t(stride) * size_t(decodedHeight));
    if (!readRows(d, pixels.data(), stride)) throw failed();
    if (cmyk) cmykToBGRA(pixels.data(), stride, decodedWidth, decodedHeight, inverted);
    // For a reduction by less than 1.5, bilinear's two taps still reach every
    // source pixel: the box filter's look at a fraction of its cost.
    const bool mild = decodedWidth * 2 < width * 3;
    return scaled(ImageView{pixels.data(), stride, decodedWidth, decodedHeight}, width, height,
                  mild ? ScaleFilter::bilinear : ScaleFilter::box);
}

} // namespace vexa::image
