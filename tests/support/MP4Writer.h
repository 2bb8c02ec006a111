#pragma once

#include "Telemetry/Telemetry.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace vexa::test {

// Big-endian byte building for MP4 boxes, in tests and fixture writers.
class BoxBytes {
  public:
    BoxBytes& u8(std::uint8_t value);
    BoxBytes& u16(std::uint16_t value);
    BoxBytes& u32(std::uint32_t value);
    BoxBytes& u64(std::uint64_t value);
    BoxBytes& fourCC(std::string_view code);
    BoxBytes& zeros(std::size_t count);
    BoxBytes& bytes(std::span<const std::uint8_t> data);

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::size_t size() const { return data_.size(); }

  private:
    std::vector<std::uint8_t> data_;
};

// A box of `type` around `body` (32-bit size).
std::vector<std::uint8_t> box(std::string_view type, std::span<const std::uint8_t> body);
std::vector<std::uint8_t> box(std::string_view type,
                              std::initializer_list<std::vector<std::uint8_t>> children);
// A full box: version, 24-bit flags, then `body`.
std::vector<std::uint8_t> fullBox(std::string_view type, std::uint8_t version, std::uint32_t flags,
                                  std::span<const std::uint8_t> body);

// One track for MP4Writer: its samples' bytes and durations in its timescale.
struct MP4WriterTrack {
    enum class Kind { video, metadata };

    Kind kind = Kind::metadata;
    std::uint32_t timescale = 1000;
    // video only: picture size and the AVC decoder configuration (avcC body)
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> avcC;

    std::vector<std::vector<std::uint8_t>> samples;
    std::vector<std::uint32_t> durations; // one per sample
    std::vector<bool> keyFrames;          // video: one per sample
};

// Writes a plain, non-fragmented movie: ftyp, mdat with the samples
// interleaved by time, then moov. Metadata tracks get handler "meta" and
// sample entry "gpmd". Written to a temporary name and renamed.
void writeMP4(const std::filesystem::path& file, std::span<const MP4WriterTrack> tracks, Date creationTime);

} // namespace vexa::test
