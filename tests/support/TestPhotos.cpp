/*
 * Writes photos in several formats for tests and finds the red mark again in a decoded picture.
 * quadrantRGB supplies the shared picture: writeWithFFmpeg and encodeHEIC compress it, and
 * writeDNG turns it into a sensor mosaic. markedCorner's thresholds depend on the colours chosen
 * there. writeDNG builds its TIFF structure by hand in one byte vector, laying down the pixels and
 * the raw directory before the directory that refers to them. writePNGDeclaring and writeExif
 * alter a file already on disk.
 */
#include "support/TestPhotos.h"

#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/crc.h>
#include <libswscale/swscale.h>
}
#include "platform/ffmpeg/Handles.h"

#include <exiv2/exiv2.hpp>
#include <jpeglib.h>
#include <libheif/heif.h>

// x265, behind libheif's HEIC encoder, keeps a few global allocations for the
// life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its exact C name, hence the extern "C". Leaks whose
    // stack matches libx265 are left out of its report; others still show.
    return "leak:libx265\n";
}

namespace vexa::test {
namespace {

// Rows are packed without padding, width * 3 bytes apart, and callers rely on that stride. With
// odd sizes the marked quadrant rounds down: a width of 5 marks columns 0 and 1.
std::vector<uint8_t> quadrantRGB(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const bool marked = x < width / 2 && y < height / 2;
            p[0] = marked ? 230 : 20;
            p[1] = 20;
            p[2] = marked ? 20 : 230;
        }
    return rgb;
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test photo: ") + what);
}

// Encodes the quadrant picture as a one-frame stream. For the encoders used here that single
// packet is a complete image file, so it is written out without a muxer.
void writeWithFFmpeg(const std::filesystem::path& file, const char* encoder, AVPixelFormat format, int width,
                     int height) {
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    check(codec, "no encoder");
    const ffmpeg::CodecContextPtr context = ffmpeg::makeCodecContext(codec);
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    context->time_base = {1, 25};
    // Equal limits pin the quantiser to a fine step, which keeps the lossy JPEG's colours close to
    // the source.
    context->qmin = context->qmax = 2;
    check(avcodec_open2(context.get(), codec, nullptr) >= 0, "cannot open encoder");

    const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    check(av_frame_get_buffer(frame.get(), 0) >= 0, "no frame buffer");
    const auto rgb = quadrantRGB(width, height);
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {width * 3};
    sws_scale(sws, planes, strides, 0, height, frame->data, frame->linesize);
    sws_freeContext(sws);

    const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    check(avcodec_send_frame(context.get(), frame.get()) >= 0, "cannot encode");
    // Signals the end of input, so an encoder that delays its output releases the packet now
    // instead of asking for another frame.
    avcodec_send_frame(context.get(), nullptr);
    check(avcodec_receive_packet(context.get(), packet.get()) >= 0, "no packet");
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packet->data), packet->size);
}

// Splits decimal degrees into the three EXIF rationals: degrees, minutes and seconds, the last in
// steps of 1/10000. 52.5125 leaves 30.75 minutes and becomes 52/1, 30/1, 450000/10000, that is 45
// seconds. The input must not be negative, as the parts are unsigned; the hemisphere goes in the
// Ref tags.
Exiv2::URationalValue degreesValue(double degrees) {
    Exiv2::URationalValue value;
    const double whole = std::floor(degrees);
    const double minutes = (degrees - whole) * 60;
    value.value_.push_back({uint32_t(whole), 1});
    value.value_.push_back({uint32_t(std::floor(minutes)), 1});
    value.value_.push_back({uint32_t(std::lround((minutes - std::floor(minutes)) * 60 * 10000)), 10000});
    return value;
}

void fillExif(Exiv2::ExifData& data, const PhotoExif& exif) {
    if (exif.orientation) data["Exif.Image.Orientation"] = uint16_t(*exif.orientation);
    if (exif.dateTimeOriginal) data["Exif.Photo.DateTimeOriginal"] = *exif.dateTimeOriginal;
    if (exif.offsetTimeOriginal) {
        // The key is built from the tag number, so it does not depend on exiv2 having a name for
        // it. The explicit AsciiValue fixes the field's type.
        const Exiv2::AsciiValue offset(*exif.offsetTimeOriginal);
        data.add(Exiv2::ExifKey(0x9011, "Photo"), &offset);
    }
    if (exif.dateTime) data["Exif.Image.DateTime"] = *exif.dateTime;
    if (exif.model) data["Exif.Image.Model"] = *exif.model;
    if (exif.latitude) {
        const auto value = degreesValue(*exif.latitude);
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &value);
    }
    if (exif.latitudeRef) data["Exif.GPSInfo.GPSLatitudeRef"] = *exif.latitudeRef;
    if (exif.longitude) {
        const auto value = degreesValue(*exif.longitude);
        data.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude"), &value);
    }
    if (exif.longitudeRef) data["Exif.GPSInfo.GPSLongitudeRef"] = *exif.longitudeRef;
}

// Encodes the picture into a libheif context, attaches the thumbnail and EXIF to the resulting
// handle, and writes the file last, since nothing reaches the disk before that. The orientation
// goes into the container, separately from exif.orientation, which goes into the EXIF block.
void encodeHEIC(const std::filesystem::path& file, int width, int height, const PhotoExif& exif,
                int orientation = 1, std::optional<int> thumbnailSide = std::nullopt) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok,
          "no HEIC encoder");
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const auto rgb = quadrantRGB(width, height);
    // Copied row by row because libheif may pad its rows, making stride larger than width * 3.
    for (int y = 0; y < height; ++y)
        std::copy_n(&rgb[size_t(y) * size_t(width) * 3], size_t(width) * 3,
                    plane + size_t(y) * size_t(stride));
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    heif_image_handle* handle = nullptr;
    check(heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok,
          "HEIC encoding failed");
    if (thumbnailSide) {
        heif_image_handle* thumbnail = nullptr;
        check(heif_context_encode_thumbnail(context, image, handle, encoder, options, *thumbnailSide,
                                            &thumbnail)
                      .code == heif_error_Ok,
              "HEIC thumbnail encoding failed");
        heif_image_handle_release(thumbnail);
    }
    heif_encoding_options_free(options);
    Exiv2::ExifData data;
    fillExif(data, exif);
    // With no properties set, the file gets no EXIF block at all instead of an empty one.
    // writeHEIC relies on this.
    if (!data.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        check(heif_context_add_exif_metadata(context, handle, blob.data(), int(blob.size())).code ==
                  heif_error_Ok,
              "cannot add EXIF");
    }
    heif_image_handle_release(handle);
    check(heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok, "cannot write HEIC");
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
}

} // namespace

void writePhoto(const std::filesystem::path& file, PhotoFormat format, int width, int height,
                const PhotoExif& exif) {
    switch (format) {
    case PhotoFormat::jpeg:
        // Full chroma resolution keeps the border between red and blue sharp, where 4:2:0 would
        // mix the colours of neighbouring pixels.
        return writeWithFFmpeg(file, "mjpeg", AV_PIX_FMT_YUVJ444P, width, height);
    case PhotoFormat::losslessJpeg:
        return writeWithFFmpeg(file, "ljpeg", AV_PIX_FMT_BGR24, width, height);
    case PhotoFormat::png:
        return writeWithFFmpeg(file, "png", AV_PIX_FMT_RGB24, width, height);
    case PhotoFormat::tiff:
        return writeWithFFmpeg(file, "tiff", AV_PIX_FMT_RGB24, width, height);
    case PhotoFormat::webp:
        return writeWithFFmpeg(file, "libwebp", AV_PIX_FMT_YUV420P, width, height);
    case PhotoFormat::heic:
        return encodeHEIC(file, width, height, exif);
    }
}

void writeHEIC(const std::filesystem::path& file, int width, int height, int orientation,
               std::optional<int> thumbnailSide) {
    // The empty EXIF leaves the container's rotation as the sole record of orientation, so a test
    // sees whether that one is honoured.
    encodeHEIC(file, width, height, {}, orientation, thumbnailSide);
}

void writeCameraJPEG(const std::filesystem::path& file, int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows. The pointer and size are final
    // only after jpeg_finish_compress, and the buffer remains the caller's to free.
    jpeg_mem_dest(&info, &encoded, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand and resets the other parameters, so the quality has to
    // follow it. The defaults give YCbCr with 4:2:0 chroma.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    uint32_t noise = 12345;
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the grain runs from -16 to 15. Sharing one value
            // among the three channels makes it brightness noise. The fixed seed repeats the same
            // picture on every run.
            const int grain = int(noise >> 27) - 16;
            // The clamp matters at the ends of the gradient: at x = 0 a grain of -16 would
            // otherwise wrap to 240.
            row[size_t(x) * 3] = uint8_t(std::clamp(x * 255 / width + grain, 0, 255));
            row[size_t(x) * 3 + 1] = uint8_t(std::clamp(y * 255 / height + grain, 0, 255));
            row[size_t(x) * 3 + 2] =
                uint8_t(std::clamp(128 + int(60 * std::sin(x * 0.01 + y * 0.02)) + grain, 0, 255));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded), std::streamsize(size));
    std::free(encoded);
}

namespace {

// One TIFF directory entry: its tag, field type and count, and the value's bytes (little-endian).
struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    // Counts elements of the type, not bytes: three shorts have a count of 3 and six bytes of
    // value.
    uint32_t count;
    std::vector<uint8_t> value;
};

enum TiffType : uint16_t { tiffByte = 1, tiffASCII = 2, tiffShort = 3, tiffLong = 4, tiffSRational = 10 };

// Appends the lowest bytes of the value, least significant first, and drops the rest: 0x1234 in 2
// bytes gives 0x34, 0x12.
void appendLittle(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

TiffEntry shorts(uint16_t tag, std::initializer_list<uint16_t> values) {
    TiffEntry entry{tag, tiffShort, uint32_t(values.size()), {}};
    for (uint16_t v : values)
        appendLittle(entry.value, v, 2);
    return entry;
}

TiffEntry longValue(uint16_t tag, uint32_t value) {
    TiffEntry entry{tag, tiffLong, 1, {}};
    appendLittle(entry.value, value, 4);
    return entry;
}

TiffEntry ascii(uint16_t tag, const std::string& text) {
    // TIFF counts the closing zero as part of the text, so "Vexa" has a count of 5 and no longer
    // fits inside its entry.
    TiffEntry entry{tag, tiffASCII, uint32_t(text.size() + 1), {text.begin(), text.end()}};
    entry.value.push_back(0);
    return entry;
}

// Appends a directory (with no next one) and its out-of-line values.
void appendDirectory(std::vector<uint8_t>& out, std::vector<TiffEntry> entries) {
    // TIFF requires ascending tags, so callers may list or append entries in whatever order suits
    // them.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    const size_t start = out.size();
    // Where out-of-line values will begin: after the 2-byte entry count, 12 bytes per entry and
    // the 4-byte link to a next directory. Two entries starting at 100 put it at 130.
    size_t data = start + 2 + entries.size() * 12 + 4;
    std::vector<uint8_t> values;
    appendLittle(out, entries.size(), 2);
    for (const auto& entry : entries) {
        appendLittle(out, entry.tag, 2);
        appendLittle(out, entry.type, 2);
        appendLittle(out, entry.count, 4);
        if (entry.value.size() <= 4) {
            auto inline_ = entry.value;
            inline_.resize(4, 0);
            out.insert(out.end(), inline_.begin(), inline_.end());
        } else {
            // Offsets count from the start of the file, so out must hold the file from its first
            // byte.
            appendLittle(out, data + values.size(), 4);
            values.insert(values.end(), entry.value.begin(), entry.value.end());
            // Keeps the next value on an even offset, as TIFF asks. This works because directories
            // start at even positions.
            if (values.size() % 2) values.push_back(0);
        }
    }
    appendLittle(out, 0, 4);
    out.insert(out.end(), values.begin(), values.end());
}

} // namespace

void writeDNG(const std::filesystem::path& file, int width, int height, int orientation,
              std::optional<int> previewWidth) {
    // Little-endian TIFF: header, the strips, the raw directory, then directory 0.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    const size_t rawOffset = out.size();
    const auto rgb = quadrantRGB(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // RGGB mosaic: each site keeps one colour of the quadrant picture, at 12 bits.
            const int colour = (y % 2) + (x % 2); // 0 red, 1 green, 2 blue
            // Scaling by 16 turns 8 bits into 12: 230 becomes 3680 and 20 becomes 320, both below
            // the 4095 declared further down. Red sites therefore differ strongly between the
            // marked quadrant and the rest.
            appendLittle(out,
                         uint16_t(rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(colour)] * 16), 2);
        }
    std::vector<uint8_t> preview;
    if (previewWidth) {
        const TemporaryFolder folder;
        // The height follows the photo's proportions in whole pixels: a 64 x 48 photo with a 32
        // wide preview gets 24 rows. The directory entry below repeats this formula and must agree
        // with it.
        writePhoto(folder / "preview.jpg", PhotoFormat::jpeg, *previewWidth, *previewWidth * height / width);
        preview = readFile(folder / "preview.jpg");
    }
    const size_t previewOffset = out.size();
    out.insert(out.end(), preview.begin(), preview.end());
    // The mosaic takes an even number of bytes but a JPEG may not, and a TIFF directory has to
    // start on an even offset.
    if (out.size() % 2) out.push_back(0);

    const size_t rawDirectory = out.size();
    // Describes the mosaic as one uncompressed strip of 16-bit samples at rawOffset, width *
    // height * 2 bytes long. The pattern 0, 1, 1, 2 must match the colour formula used when the
    // mosaic was written.
    std::vector<TiffEntry> rawEntries = {longValue(254, 0),
                                         longValue(256, uint32_t(width)),
                                         longValue(257, uint32_t(height)),
                                         shorts(258, {16}),
                                         shorts(259, {1}),
                                         shorts(262, {32803}),
                                         longValue(273, uint32_t(rawOffset)),
                                         shorts(277, {1}),
                                         longValue(278, uint32_t(height)),
                                         longValue(279, uint32_t(width * height * 2)),
                                         shorts(33421, {2, 2}),
                                         TiffEntry{33422, tiffByte, 4, {0, 1, 1, 2}},
                                         shorts(50717, {4095})};
    appendDirectory(out, rawEntries);

    const size_t firstDirectory = out.size();
    TiffEntry colourMatrix{50721, tiffSRational, 9, {}};
    // Indexes 0, 4 and 8 are the diagonal, so this is the 3 x 3 identity, stored as the fractions
    // 1/1 and 0/1.
    for (int i = 0; i < 9; ++i) {
        appendLittle(colourMatrix.value, uint32_t(i % 4 == 0 ? 1 : 0), 4);
        appendLittle(colourMatrix.value, 1, 4);
    }
    // Directory 0 holds the camera details and points to the raw directory by its offset, which is
    // why that one is written first.
    std::vector<TiffEntry> entries = {ascii(271, "Vexa"),
                                      ascii(272, "Tiny DNG"),
                                      shorts(274, {uint16_t(orientation)}),
                                      ascii(306, "2024:05:01 10:00:00"),
                                      longValue(330, uint32_t(rawDirectory)),
                                      TiffEntry{50706, tiffByte, 4, {1, 4, 0, 0}},
                                      ascii(50708, "Vexa Tiny DNG"),
                                      colourMatrix,
                                      shorts(50778, {21})};
    if (previewWidth) {
        // Directory 0 is the preview: a JPEG, as cameras write it.
        for (auto entry : {longValue(254, 1), longValue(256, uint32_t(*previewWidth)),
                           longValue(257, uint32_t(*previewWidth * height / width)), shorts(259, {7}),
                           shorts(262, {6}), longValue(273, uint32_t(previewOffset)), shorts(277, {3}),
                           longValue(279, uint32_t(preview.size()))})
            entries.push_back(entry);
        // Three shorts of 8, one per colour channel, spelled out as little-endian bytes.
        entries.push_back(TiffEntry{258, tiffShort, 3, {8, 0, 8, 0, 8, 0}});
    } else {
        entries.push_back(longValue(254, 1));
    }
    appendDirectory(out, entries);
    // Fills in bytes 4 to 7 of the header, left zero at the start because the position of
    // directory 0 was not known yet.
    for (int i = 0; i < 4; ++i)
        out[4 + size_t(i)] = uint8_t(firstDirectory >> (8 * i));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

std::string markedCorner(const image::Image& image) {
    // Between red's 230 and 20 and blue's 20 and 230, the limits leave room for lossy compression
    // and colour conversion. A pixel that is not fully opaque does not count as red.
    auto isRed = [&](int x, int y) {
        const uint8_t* p = image.row(y) + x * 4; // B, G, R, A
        return p[2] > 150 && p[0] < 100 && p[3] == 255;
    };
    // Samples the centre of each quadrant, far from the borders where colours blend. An 8 x 8
    // picture is read at columns and rows 2 and 6.
    const int left = image.width() / 4, right = image.width() * 3 / 4;
    const int top = image.height() / 4, bottom = image.height() * 3 / 4;
    std::string corners;
    if (isRed(left, top)) corners += "top-left ";
    if (isRed(right, top)) corners += "top-right ";
    if (isRed(left, bottom)) corners += "bottom-left ";
    if (isRed(right, bottom)) corners += "bottom-right ";
    return corners;
}

void writePNGDeclaring(const std::filesystem::path& file, uint32_t width, uint32_t height) {
    writePhoto(file, PhotoFormat::png, 8, 8);
    auto png = readFile(file);
    // The 8-byte signature and the first chunk's length and type put the width at byte 16 and the
    // height at 20, both big-endian. The pixel data still describes 8 x 8.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = uint8_t(width >> (24 - 8 * i));
        png[20 + i] = uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's 4 type bytes and 13 data bytes, 17 from offset 12, and is
    // stored right after them at 29. Starting from all ones and inverting the result gives the
    // CRC-32 that PNG uses.
    const uint32_t crc =
        av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), UINT32_MAX, png.data() + 12, 17) ^ UINT32_MAX;
    for (int i = 0; i < 4; ++i)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void writeExif(const std::filesystem::path& file, const PhotoExif& exif) {
    auto image = Exiv2::ImageFactory::open(file.string());
    // Loads the existing metadata first, so the new properties are merged into it; writing without
    // this step would drop what the file already had.
    image->readMetadata();
    fillExif(image->exifData(), exif);
    image->writeMetadata();
}

} // namespace vexa::test
