#include "platform/image/ImageMetadata.h"

#include "platform/image/HeifFile.h"
#include "platform/image/RawPhoto.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"

#include <array>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <fstream>
#include <memory>
#include <mutex>

namespace vexa::image {
namespace {

void prepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The XMP toolkit's lazy set-up is not thread-safe; do it once up front.
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

std::optional<std::string> text(const Exiv2::ExifData& exif, const Exiv2::ExifKey& key) {
    auto it = exif.findKey(key);
    if (it == exif.end() || it->count() == 0) return std::nullopt;
    std::string value = it->toString();
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

// Degrees from the rationals degrees, minutes, seconds; some writers leave out
// the seconds or the minutes.
std::optional<double> degrees(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1 || it->count() > 3) return std::nullopt;
    double total = 0;
    for (long i = 0; i < it->count(); ++i) {
        const auto [numerator, denominator] = it->toRational(i);
        if (denominator == 0) return std::nullopt;
        total += double(numerator) / double(denominator) / std::pow(60.0, double(i));
    }
    return std::isfinite(total) ? std::optional(total) : std::nullopt;
}

void readExif(const Exiv2::ExifData& exif, ImageMetadata& metadata, bool withOrientation) {
    if (withOrientation) {
        auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it != exif.end() && it->count() > 0) {
            const long value = it->toLong();
            if (value >= 1 && value <= 8) metadata.orientation = int(value);
        }
    }
    metadata.dateTimeOriginal = text(exif, Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
    metadata.dateTime = text(exif, Exiv2::ExifKey("Exif.Image.DateTime"));
    metadata.offsetTimeOriginal = text(exif, Exiv2::ExifKey(0x9011, "Photo"));
    metadata.gpsLatitude = degrees(exif, "Exif.GPSInfo.GPSLatitude");
    metadata.gpsLongitude = degrees(exif, "Exif.GPSInfo.GPSLongitude");
    metadata.gpsLatitudeRef = text(exif, Exiv2::ExifKey("Exif.GPSInfo.GPSLatitudeRef"));
    metadata.gpsLongitudeRef = text(exif, Exiv2::ExifKey("Exif.GPSInfo.GPSLongitudeRef"));
    metadata.make = text(exif, Exiv2::ExifKey("Exif.Image.Make"));
    metadata.model = text(exif, Exiv2::ExifKey("Exif.Image.Model"));
}

// HEIF carries its rotation in its own boxes, which libheif applies, so the
// handle's size is the displayed size and the EXIF orientation is not used.
ImageMetadata readHEIF(const std::filesystem::path& file) {
    const HeifFile heif(file);
    heif_image_handle* handle = heif.primary();

    ImageMetadata metadata;
    metadata.container = ImageMetadata::Container::heif;
    metadata.width = heif_image_handle_get_width(handle);
    metadata.height = heif_image_handle_get_height(handle);

    heif_item_id exifID = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &exifID, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(handle, exifID);
        constexpr size_t maxExifBytes = 4 << 20;
        if (size > 4 && size <= maxExifBytes) {
            std::vector<uint8_t> bytes(size);
            if (heif_image_handle_get_metadata(handle, exifID, bytes.data()).code == heif_error_Ok) {
                // The block starts with the offset of the TIFF header after these four bytes.
                const size_t offset = 4 + ((size_t(bytes[0]) << 24) | (size_t(bytes[1]) << 16) |
                                           (size_t(bytes[2]) << 8) | size_t(bytes[3]));
                if (offset < size) {
                    Exiv2::ExifData exif;
                    try {
                        Exiv2::ExifParser::decode(exif, bytes.data() + offset, long(size - offset));
                        readExif(exif, metadata, false);
                    } catch (const std::exception&) {
                        // Unreadable EXIF leaves the dates, position and camera absent.
                    }
                }
            }
        }
    }
    return metadata;
}

// Exiv2 also opens movie containers (QuickTime, RIFF, Matroska, ASF, ISO
// media) and sizes its reads by what their boxes claim; only still-image
// types reach its parser. HEIF goes through libheif instead.
bool isStillImageType(int type) {
    using namespace Exiv2::ImageType;
    for (int still : {jpeg, exv, crw, tiff, mrw, png, cr2, raf, orf, gif, psd, tga, bmp, jp2, rw2, pgf, webp})
        if (type == still) return true;
    return false;
}

} // namespace

bool isHEIF(const std::filesystem::path& file) {
    std::array<uint8_t, 32> head{};
    std::ifstream stream(file, std::ios::binary);
    stream.read(reinterpret_cast<char*>(head.data()), head.size());
    const auto count = stream.gcount();
    return count >= 12 && heif_check_filetype(head.data(), int(count)) == heif_filetype_yes_supported;
}

ImageMetadata ImageMetadata::read(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) throw StillImageError(file, "no such file");
    if (RawPhoto::isRawFile(file)) return RawPhoto::readMetadata(file);
    if (isHEIF(file)) return readHEIF(file);
    if (std::filesystem::file_size(file, error) > StillImage::maxFileBytes || error)
        throw StillImageError(file, "file too large for a photo");
    prepareExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(file.string());
        if (!image.get() || !isStillImageType(image->imageType()))
            throw StillImageError(file, "not an image");
        image->readMetadata();
        ImageMetadata metadata;
        metadata.width = image->pixelWidth();
        metadata.height = image->pixelHeight();
        readExif(image->exifData(), metadata, true);
        return metadata;
    } catch (const StillImageError&) {
        throw;
    } catch (const std::exception& exiv2Error) {
        // Exiv2's own errors, and the standard ones its size arithmetic throws
        // (std::overflow_error for a RIFF size near 4 GB).
        throw StillImageError(file, exiv2Error.what());
    }
}

} // namespace vexa::image
