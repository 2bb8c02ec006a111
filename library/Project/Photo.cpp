/*
 * Builds an immutable Photo from an image file's metadata and leaves the pixels alone until a
 * picture is asked for. load settles the displayed size, the capture date (EXIF text first, the
 * file's own times last) and a signed position. The parsing helpers answer unusable text with an
 * empty optional, which is what lets load move on to its next source. image and decode both get
 * their size from pictureSide; image also goes through the shared PhotoCache under pictureKey.
 */
#include "Project/Photo.h"

#include "Core/VexaError.h"
#include "Project/PhotoCache.h"
#include "platform/image/ImageMetadata.h"
#include "platform/image/StillImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace vexa {
namespace {

// Lower case because isPhotoFile lowers an extension before comparing. The count is part of the
// type: a new entry needs it raised, and a count too high would pad the list with empty views that
// fileExtensions hands out.
constexpr std::array<std::string_view, 23>
    photoExtensions = {"jpg",  "jpeg", "jpe", "jfif", "png", "tif", "tiff", "webp",
                       "heic", "heif", "hif", "avif", "gif", "bmp", "dib",  "dng",
                       "cr2",  "cr3",  "nef", "arw",  "raf", "orf", "rw2"}; // the last eight: camera RAW

// A calendar day and the seconds since its midnight, with no time zone yet; exifDate decides
// whether an offset or the computer's zone turns it into an instant.
struct WallTime {
    std::chrono::year_month_day day;
    std::chrono::seconds time;
};

// Reads `digits` decimal digits at `at`; nothing for anything else.
std::optional<int> number(std::string_view text, size_t at, size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
        // cast.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "yyyy:MM:dd HH:mm:ss", exactly.
std::optional<WallTime> parseWallTime(std::string_view text) {
    // The length test comes first so that the fixed positions after it are in range.
    if (text.size() != 19 || text[4] != ':' || text[7] != ':' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto year = number(text, 0, 4), month = number(text, 5, 2), day = number(text, 8, 2);
    const auto hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                                           std::chrono::day(unsigned(*day))};
    // ok() refuses days the calendar lacks, such as 2023:02:30, and also the month and day 0 of an
    // all-zero date. A leap second of 60 is refused too.
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return WallTime{date, std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
                              std::chrono::seconds(*second)};
}

// "+hh:mm" or "-hh:mm" as seconds east of UTC.
std::optional<int> parseOffset(std::string_view text) {
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
    const auto hours = number(text, 1, 2), minutes = number(text, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    // "-03:30" gives 3 * 3600 + 30 * 60 = 12600, returned as -12600.
    const int seconds = *hours * 3600 + *minutes * 60;
    return text[0] == '-' ? -seconds : seconds;
}

std::optional<Date> localWallTime(const WallTime& wall) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    parts.tm_year = int(wall.day.year()) - 1900;
    parts.tm_mon = int(unsigned(wall.day.month())) - 1;
    parts.tm_mday = int(unsigned(wall.day.day()));
    const auto seconds = wall.time.count();
    // 10:30:05 is 37805 s, which splits back into 10 h, 630 % 60 = 30 min and 5 s.
    parts.tm_hour = int(seconds / 3600);
    parts.tm_min = int(seconds / 60 % 60);
    parts.tm_sec = int(seconds % 60);
    // A negative value makes mktime work out itself whether daylight saving time applied on that
    // day.
    parts.tm_isdst = -1;
    const std::time_t instant = std::mktime(&parts);
    // mktime reports failure as -1; load then falls back to the file's dates.
    if (instant == std::time_t(-1)) return std::nullopt;
    return Date(std::chrono::duration<double>(double(instant)));
}

// The earlier of the file's birth and modification times. A copy is born
// when it is made but keeps its source's modification time: copying a photo
// never moves when it was taken. File systems that keep no birth time give
// the modification time.
std::optional<Date> fileCreationDate(const std::filesystem::path& file) {
    struct statx info {};
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) return std::nullopt;
    const auto date = [](const statx_timestamp& stamp) {
        return Date(std::chrono::duration<double>(double(stamp.tv_sec) + double(stamp.tv_nsec) * 1e-9));
    };
    const Date modified = date(info.stx_mtime);
    // The returned mask tells which fields were really filled in. Without this test an absent
    // birth time left at zero would win the min and date the photo to 1970.
    return (info.stx_mask & STATX_BTIME) ? std::min(date(info.stx_btime), modified) : modified;
}

// Blank text counts as absent, so a photo's camera, when present, has at least one visible
// character.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text->find_first_not_of(blanks);
    if (first == std::string::npos) return std::nullopt;
    // For "  ABC " the first kept index is 2 and the last 4, so the length is 4 - 2 + 1 = 3.
    return text->substr(first, text->find_last_not_of(blanks) - first + 1);
}

std::string uppercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

Photo::Photo(UUID id, std::filesystem::path url, std::string name, Size pixelSize,
             std::optional<Date> captureDate, std::optional<double> latitude, std::optional<double> longitude,
             std::optional<std::string> camera)
    : id_(id), url_(std::move(url)), name_(std::move(name)), pixelSize_(pixelSize), captureDate_(captureDate),
      latitude_(latitude), longitude_(longitude), camera_(std::move(camera)) {}

std::span<const std::string_view> Photo::fileExtensions() {
    return photoExtensions;
}

bool Photo::isPhotoFile(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    // extension() includes the dot, so this drops both names without an extension and names ending
    // in a bare dot.
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(photoExtensions.begin(), photoExtensions.end(), extension) != photoExtensions.end();
}

std::optional<Date> Photo::exifDate(const std::optional<std::string>& date,
                                    const std::optional<std::string>& offset) {
    if (!date || date->empty()) return std::nullopt;
    const auto wall = parseWallTime(*date);
    if (!wall) return std::nullopt;
    // An offset that does not parse is ignored, and the date is then read in the local zone.
    if (offset && !offset->empty())
        if (const auto east = parseOffset(*offset)) {
            // Time east of UTC runs ahead of it, so the offset is subtracted: 10:00:00 at +02:00
            // is 08:00:00 UTC.
            const auto utc = std::chrono::sys_days(wall->day) + wall->time - std::chrono::seconds(*east);
            return Date(std::chrono::duration<double>(utc.time_since_epoch()));
        }
    return localWallTime(*wall);
}

std::shared_ptr<const Photo> Photo::load(const std::filesystem::path& url) {
    image::ImageMetadata metadata;
    try {
        metadata = image::ImageMetadata::read(url);
    } catch (const std::exception&) {
        // Whatever the reader throws becomes one error that names the file.
        throw VexaError::invalidFile(url, "not a readable photo");
    }
    if (metadata.width <= 0 || metadata.height <= 0) throw VexaError::invalidFile(url, "photo has no size");
    Size size{double(metadata.width), double(metadata.height)};
    // Orientations 5 to 8 include a quarter turn, so the stored sides trade places: 4000 x 3000
    // with orientation 6 is shown as 3000 x 4000.
    if (metadata.orientation && *metadata.orientation > 4) std::swap(size.width, size.height);

    const auto& dateText = metadata.dateTimeOriginal ? metadata.dateTimeOriginal : metadata.dateTime;
    std::optional<Date> captureDate = exifDate(dateText, metadata.offsetTimeOriginal);
    if (!captureDate) captureDate = fileCreationDate(url);

    auto latitude = metadata.gpsLatitude;
    auto longitude = metadata.gpsLongitude;
    // EXIF keeps coordinates positive and puts the hemisphere in a separate letter; south and west
    // become negative here.
    if (latitude && metadata.gpsLatitudeRef && uppercased(*metadata.gpsLatitudeRef) == "S")
        latitude = -*latitude;
    if (longitude && metadata.gpsLongitudeRef && uppercased(*metadata.gpsLongitudeRef) == "W")
        longitude = -*longitude;
    // A position of 0, 0 is what cameras write when they had no fix.
    if (latitude && longitude && std::abs(*latitude) < 1e-9 && std::abs(*longitude) < 1e-9) {
        latitude.reset();
        longitude.reset();
    }
    // The id is new on every load, so loading one file twice gives two photos with separate cache
    // entries.
    return std::make_shared<const Photo>(UUID::random(), url, url.stem().string(), size, captureDate,
                                         latitude, longitude, trimmed(metadata.model));
}

int Photo::pictureSide(std::optional<int> maxPixel) const {
    const double longer = std::max(pixelSize_.width, pixelSize_.height);
    // Converting a double beyond the int range is undefined, so the side is capped before the
    // cast.
    const int side = longer >= double(INT32_MAX) ? INT32_MAX : int(longer);
    // The photo's own size is applied last and wins over the minimum. With a longer side of 4000,
    // a request of 8 gives 16 and one of 9000 gives 4000; a photo of 10 pixels gives 10.
    return std::min(std::max(maxPixel.value_or(side), 16), side);
}

std::string Photo::pictureKey(std::optional<int> maxPixel) const {
    // Using the clamped side lets different requests share an entry: for a side of 4000, both 9000
    // and no limit end in "-4000".
    return id_.text() + "-" + std::to_string(pictureSide(maxPixel));
}

std::optional<image::Image> Photo::decode(std::optional<int> maxPixel) const {
    try {
        return image::StillImage::decode(url_, pictureSide(maxPixel));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::shared_ptr<const image::Image> Photo::image(std::optional<int> maxPixel) const {
    // The lambda may capture by reference because findOrMake calls it before returning, on the
    // same thread. Its null result is passed on to the caller but not stored, so a later call
    // tries the file again.
    return PhotoCache::shared().findOrMake(
        pictureKey(maxPixel), [&]() -> std::shared_ptr<const image::Image> {
            auto picture = decode(maxPixel);
            if (!picture) return nullptr;
            return std::make_shared<const image::Image>(std::move(*picture));
        });
}

} // namespace vexa
