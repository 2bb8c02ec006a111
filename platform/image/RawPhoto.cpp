#include "platform/image/RawPhoto.h"

#include "platform/image/Orientation.h"
#include "platform/image/Scaling.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"
#include "platform/image/StillImageSize.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <libraw/libraw.h>
#include <memory>
#include <string>
#include <string_view>

namespace vexa::image {
namespace {

constexpr std::array<std::string_view, 8> rawExtensions = {"dng", "cr2", "cr3", "nef",
                                                           "arw", "raf", "orf", "rw2"};

// LibRaw's own allocation cap, beside the pixel checks made before unpacking.
constexpr unsigned maxRawMemoryMB = 1024;

struct ProcessedFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// One opened RAW file. LibRaw reports damaged data through a callback and
// goes on with garbage; any such report fails the read here.
class RawFile {
  public:
    explicit RawFile(const std::filesystem::path& file) : file_(file), raw_(std::make_unique<LibRaw>(0)) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error) throw StillImageError(file, error.message());
        if (size > StillImage::maxFileBytes) throw StillImageError(file, "file too large for a photo");
        raw_->imgdata.params.max_raw_memory_mb = maxRawMemoryMB;
        raw_->set_dataerror_handler(
            [](void* self, const char*, int) { static_cast<RawFile*>(self)->damaged_ = true; }, this);
        check(raw_->open_file(file.c_str()));
        const auto& sizes = raw_->imgdata.sizes;
        checkSourceSize(file, sizes.width, sizes.height);
        // Even lossy RAW compression keeps more than a quarter bit a pixel; a file
        // claiming more pixels than that would only fill memory with nothing.
        const int64_t rawPixels = int64_t(sizes.raw_width) * sizes.raw_height;
        const std::string rawSize = std::to_string(sizes.raw_width) + "x" + std::to_string(sizes.raw_height);
        if (rawPixels > StillImage::maxSourcePixels)
            throw StillImageError(file, "RAW data of " + rawSize + " pixels is too large");
        if (rawPixels > int64_t(size) * 32)
            throw StillImageError(file, "RAW data of " + rawSize + " pixels cannot fit in a file of " +
                                            std::to_string(size) + " bytes");
    }
    // LibRaw's callback keeps a pointer to this object.
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    LibRaw& raw() { return *raw_; }

    // Throws for a LibRaw failure code or damage reported so far.
    void check(int code) const {
        if (code != LIBRAW_SUCCESS)
            throw StillImageError(file_, std::string("cannot read the RAW photo: ") + libraw_strerror(code));
        if (damaged_) throw StillImageError(file_, "the RAW photo is damaged or cut short");
    }

    // EXIF orientation of LibRaw's flip (0, 3, 5 or 6; mirrored files are rare).
    std::optional<int> orientation() const {
        switch (raw_->imgdata.sizes.flip) {
        case 3:
            return 3;
        case 5:
            return 8;
        case 6:
            return 6;
        default:
            return std::nullopt;
        }
    }

    // The full demosaic, at half size when `half`.
    Image demosaic(bool half) {
        auto& params = raw_->imgdata.params;
        params.half_size = half ? 1 : 0;
        params.use_camera_wb = 1;
        params.output_bps = 8;
        params.user_flip = 0; // turned with the other formats' orientation below
        check(raw_->unpack());
        check(raw_->dcraw_process());
        int code = 0;
        std::unique_ptr<libraw_processed_image_t, ProcessedFree> image(raw_->dcraw_make_mem_image(&code));
        check(code);
        if (!image) throw StillImageError(file_, "cannot read the RAW photo");
        return toBGRA(*image);
    }

  private:
    Image toBGRA(const libraw_processed_image_t& bitmap) const {
        if (bitmap.type != LIBRAW_IMAGE_BITMAP || bitmap.bits != 8 ||
            (bitmap.colors != 3 && bitmap.colors != 1) ||
            size_t(bitmap.width) * bitmap.height * bitmap.colors > bitmap.data_size)
            throw StillImageError(file_, "unsupported RAW picture layout");
        checkSourceSize(file_, bitmap.width, bitmap.height);
        Image image(bitmap.width, bitmap.height);
        const uint8_t* source = bitmap.data;
        for (int y = 0; y < image.height(); ++y) {
            uint8_t* p = image.row(y);
            for (int x = 0; x < image.width(); ++x, p += 4, source += bitmap.colors) {
                p[0] = source[bitmap.colors == 3 ? 2 : 0];
                p[1] = source[bitmap.colors == 3 ? 1 : 0];
                p[2] = source[0];
                p[3] = 255;
            }
        }
        return image;
    }

    std::filesystem::path file_;
    std::unique_ptr<LibRaw> raw_;
    bool damaged_ = false;
};

std::optional<std::string> text(const char* value) {
    std::string result(value);
    if (result.empty()) return std::nullopt;
    return result;
}

// LibRaw keeps the capture time as an instant read in the local zone; its
// EXIF form is the same wall time.
std::optional<std::string> exifDate(std::time_t timestamp) {
    if (timestamp <= 0) return std::nullopt;
    std::tm parts{};
    if (!localtime_r(&timestamp, &parts)) return std::nullopt;
    char buffer[32];
    if (std::strftime(buffer, sizeof buffer, "%Y:%m:%d %H:%M:%S", &parts) != 19) return std::nullopt;
    return std::string(buffer);
}

std::optional<double> degrees(const float (&parts)[3]) {
    const double value = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

} // namespace

bool RawPhoto::isRawFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(rawExtensions.begin(), rawExtensions.end(), extension) != rawExtensions.end();
}

ImageMetadata RawPhoto::readMetadata(const std::filesystem::path& file) {
    RawFile raw(file);
    const auto& data = raw.raw().imgdata;
    ImageMetadata metadata;
    metadata.container = ImageMetadata::Container::raw;
    metadata.width = data.sizes.width;
    metadata.height = data.sizes.height;
    metadata.orientation = raw.orientation();
    metadata.dateTimeOriginal = exifDate(data.other.timestamp);
    metadata.make = text(data.idata.make);
    metadata.model = text(data.idata.model);
    const auto& gps = data.other.parsed_gps;
    if (gps.gpsparsed) {
        metadata.gpsLatitude = degrees(gps.latitude);
        metadata.gpsLongitude = degrees(gps.longitude);
        if (gps.latref) metadata.gpsLatitudeRef = std::string(1, gps.latref);
        if (gps.longref) metadata.gpsLongitudeRef = std::string(1, gps.longref);
    }
    return metadata;
}

Image RawPhoto::decode(const std::filesystem::path& file, std::optional<int> longestSide) {
    RawFile raw(file);
    const auto& sizes = raw.raw().imgdata.sizes;
    const auto orientation = raw.orientation(); // before processing resets it
    const auto [width, height] = fittedSize(sizes.width, sizes.height, longestSide);
    // Always demosaiced, never the camera's embedded preview, which can be
    // stale after an edit; half size is still the whole picture.
    const bool halfCovers = sizes.width / 2 >= width && sizes.height / 2 >= height;
    const Image picture = raw.demosaic(halfCovers);
    const Image fittedPicture = fitted(view(picture), longestSide);
    return orientation ? oriented(view(fittedPicture), *orientation) : fittedPicture;
}

} // namespace vexa::image
