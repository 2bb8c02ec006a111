#pragma once

#include "platform/format/ReadHandle.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One sample of a track: where its bytes lie in the file and when it plays.
struct MP4Sample {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    double time = 0;     // seconds from the start of the track
    double duration = 0; // seconds

    bool operator==(const MP4Sample&) const = default;
};

// One track of a movie with its sample table, in decoding order.
struct MP4Track {
    std::uint32_t trackID = 0;
    std::string handler;
    std::string format; // first sample entry's code, e.g. "gpmd"; empty when none
    std::uint32_t timescale = 1;
    std::vector<MP4Sample> samples;

    bool operator==(const MP4Track&) const = default;
};

// Reads the track list and sample tables of an ISO base media file (MP4/MOV).
// Only the top-level box headers and the "moov" body (up to maxMoovBytes) are
// read; sample bytes stay on disk until asked for. Nothing read from the file
// is trusted: every size, count and offset is checked against the bytes that
// hold it.
class MP4Reader {
  public:
    // Half-open range of indices into a byte array.
    struct Range {
        std::size_t lowerBound = 0;
        std::size_t upperBound = 0;

        std::size_t size() const { return upperBound - lowerBound; }
        bool operator==(const Range&) const = default;
    };

    struct Box {
        std::string type;
        Range body;

        bool operator==(const Box&) const = default;
    };

    // Tracks in the order of their "trak" boxes. Throws VexaError::invalidFile
    // ("no moov box") when the file has no readable "moov", and the file
    // system's error when the file cannot be read.
    static std::vector<MP4Track> tracks(const std::filesystem::path& file);

    // The sample's bytes; fewer at the end of the file, none past it.
    static std::vector<std::uint8_t> read(const MP4Sample& sample, const format::ReadHandle& handle);

    // Boxes lying one after another in `range`; the walk ends at the first box
    // that runs past the range.
    static std::vector<Box> boxes(std::span<const std::uint8_t> bytes, Range range);
    // The body of the box found by following `path` one type at a time,
    // taking the first box of each type.
    static std::optional<Range> child(std::span<const std::uint8_t> bytes, Range range,
                                      std::span<const std::string_view> path);
    static std::vector<MP4Track> parseMoov(std::span<const std::uint8_t> moov);
    static std::optional<MP4Track> parseTrak(std::span<const std::uint8_t> moov, Range trak);

    // No track lists more samples than this plus one per byte of "moov": a
    // table of a few bytes may claim billions of samples.
    static constexpr std::size_t baseSampleLimit = std::size_t{1} << 20;
    // A camera's "moov" is a few megabytes; no more than this of one is read,
    // whatever size its header claims, and the boxes cut off there are left out.
    static constexpr std::uint64_t maxMoovBytes = std::uint64_t{64} << 20;
};

} // namespace vexa
