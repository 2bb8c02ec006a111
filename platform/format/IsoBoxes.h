#pragma once

#include "platform/format/ByteReader.h"
#include "platform/format/ReadHandle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::format {

// A four-character box type as ISO base media files (MP4, MOV, HEIF) store it:
// big-endian in 32 bits.
constexpr std::uint32_t isoType(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

// The type for messages: printable ASCII as it is, any other byte as "?".
std::string isoTypeName(std::uint32_t type);

// One box as its parent holds it.
struct IsoBox {
    std::uint32_t type = 0;
    std::array<std::uint8_t, 16> userType{}; // a "uuid" box's own type; zeros for any other
    std::uint64_t offset = 0;                // of its header: in the walked bytes, or in the file
    std::uint64_t headerSize = 8;            // 16 with a 64-bit size; 16 more for "uuid"
    std::uint64_t size = 0;                  // header and body; a size of 0 runs to the parent's end

    std::uint64_t bodyOffset() const { return offset + headerSize; }
    std::uint64_t bodySize() const { return size - headerSize; }
    std::uint64_t end() const { return offset + size; }

    bool operator==(const IsoBox&) const = default;
};

// A box that cannot be walked: its header cut short, its size smaller than
// its header, or its body running past the end of its parent. The message
// names the box and its offset.
class IsoBoxError : public std::runtime_error {
  public:
    IsoBoxError(const std::string& message, std::uint64_t offset, std::optional<IsoBox> box)
        : std::runtime_error(message), offset_(offset), box_(box) {}

    std::uint64_t offset() const { return offset_; }
    // The header as it reads when it was whole but its body runs past the
    // parent: a file cut off inside a box still says where the body starts.
    const std::optional<IsoBox>& box() const { return box_; }

  private:
    std::uint64_t offset_;
    std::optional<IsoBox> box_;
};

// Walks the boxes lying one after another in a byte range or a range of a
// file: the top-level boxes, or the children of one box. Nothing a header
// claims is trusted: each box must fit in what is left of the range, and only
// its header is read (at most 32 bytes), never its body.
class IsoBoxWalker {
  public:
    explicit IsoBoxWalker(std::span<const std::uint8_t> bytes);
    // The file's boxes in [begin, end), the end clamped to the file's length.
    explicit IsoBoxWalker(const ReadHandle& file, std::uint64_t begin = 0,
                          std::uint64_t end = std::numeric_limits<std::uint64_t>::max());

    // The next box; none at the end of the range. Throws IsoBoxError when the
    // box cannot be walked; the walk ends there.
    std::optional<IsoBox> next();

  private:
    std::size_t readHeader(std::array<std::uint8_t, 32>& into) const;
    // The box at the current position; none for the end of a list.
    std::optional<IsoBox> readBox();

    std::span<const std::uint8_t> bytes_;
    const ReadHandle* file_ = nullptr;
    std::uint64_t position_ = 0;
    std::uint64_t end_ = 0;
    bool ended_ = false;
};

// The body of `box`, found by a walker over `bytes`.
std::span<const std::uint8_t> boxBody(std::span<const std::uint8_t> bytes, const IsoBox& box);

// The boxes in `bytes` up to the first one that cannot be walked: what a
// reader keeps of a damaged list.
std::vector<IsoBox> intactBoxes(std::span<const std::uint8_t> bytes);

// The first box of `type` among the next `maxBoxes` the walker gives; also the
// box the walk broke on when its header is whole and of that type, since a
// file cut off inside it (a recording stopped by a flat battery) still holds
// what was written. None when the walk ends or breaks before one.
std::optional<IsoBox> firstBox(IsoBoxWalker& walker, std::uint32_t type,
                               std::size_t maxBoxes = std::numeric_limits<std::size_t>::max());

// A full box's version and flags, at the start of its body.
struct FullBoxHeader {
    std::uint8_t version = 0;
    std::uint32_t flags = 0; // 24 bits
};
FullBoxHeader readFullBoxHeader(ByteReader& body);

} // namespace vexa::format
