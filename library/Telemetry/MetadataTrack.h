#pragma once

#include "Telemetry/MP4Reader.h"
#include "platform/format/ReadHandle.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace vexa {

// The GPMF samples of one camera file, read one at a time under the same
// guards for every reader: a sample over 64 MB is skipped, and reading stops
// once the samples claim more bytes than the file holds (overlapping samples
// would otherwise read the same bytes without end).
class MetadataTrack {
  public:
    static constexpr std::uint32_t maxSampleSize = 64u << 20;

    // The file's first "gpmd" track; nothing when it has none.
    static std::optional<MetadataTrack> open(const std::filesystem::path& file);

    const MP4Track& track() const { return track_; }

    // Calls `visit` with each readable sample's bytes in table order, and the
    // bytes the samples after it will bring (for reserving room once).
    void forEach(const std::function<void(std::span<const std::uint8_t> bytes, const MP4Sample& sample,
                                          std::uint64_t bytesAfter)>& visit) const;

  private:
    MetadataTrack(MP4Track track, std::shared_ptr<const format::ReadHandle> handle)
        : track_(std::move(track)), handle_(std::move(handle)) {}

    MP4Track track_;
    std::shared_ptr<const format::ReadHandle> handle_;
};

} // namespace vexa
