#pragma once

#include "Core/UUID.h"
#include "Telemetry/Telemetry.h"
#include "platform/image/Image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vexa {

// A still photo as read from its file: displayed size, when and where it was
// taken and with which camera. Immutable; share it as shared_ptr<const Photo>.
// Its pictures are decoded on demand and kept in the shared PhotoCache.
class Photo final {
  public:
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };

    Photo(UUID id, std::filesystem::path url, std::string name, Size pixelSize,
          std::optional<Date> captureDate, std::optional<double> latitude, std::optional<double> longitude,
          std::optional<std::string> camera);

    // By the file-name extension alone: an image type this platform decodes.
    static bool isPhotoFile(const std::filesystem::path& url);
    // The extensions isPhotoFile takes, lower case, without the dot.
    static std::span<const std::string_view> fileExtensions();

    // Reads the properties only, never the pixels. Throws VexaError::invalidFile
    // with "not a readable photo" or "photo has no size".
    static std::shared_ptr<const Photo> load(const std::filesystem::path& url);

    // An EXIF date ("2024:05:01 10:00:00") with its offset ("+02:00") when that
    // parses, else as wall time in the computer's time zone.
    static std::optional<Date> exifDate(const std::optional<std::string>& date,
                                        const std::optional<std::string>& offset);

    // The picture upright with its longer side `maxPixel` (at least 16, at most
    // the photo's own size; absent means full size). Nothing when the file can
    // no longer be decoded; then nothing is cached. Safe from any thread.
    std::shared_ptr<const image::Image> image(std::optional<int> maxPixel = std::nullopt) const;
    // The same picture decoded afresh and kept nowhere, for pictures with a
    // cache of their own (the list's thumbnails).
    std::optional<image::Image> decode(std::optional<int> maxPixel = std::nullopt) const;
    // The cache key image(maxPixel) uses: the id, "-", the side in pixels.
    std::string pictureKey(std::optional<int> maxPixel) const;

    const UUID& id() const { return id_; }
    const std::filesystem::path& url() const { return url_; }
    const std::string& name() const { return name_; }
    Size pixelSize() const { return pixelSize_; }
    const std::optional<Date>& captureDate() const { return captureDate_; }
    std::optional<double> latitude() const { return latitude_; }
    std::optional<double> longitude() const { return longitude_; }
    const std::optional<std::string>& camera() const { return camera_; }
    bool hasLocation() const { return latitude_ && longitude_; }

  private:
    int pictureSide(std::optional<int> maxPixel) const;

    UUID id_;
    std::filesystem::path url_;
    std::string name_;
    Size pixelSize_;
    std::optional<Date> captureDate_;
    std::optional<double> latitude_;
    std::optional<double> longitude_;
    std::optional<std::string> camera_;
};

} // namespace vexa
