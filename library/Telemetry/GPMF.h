#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Rows of numbers of one GPMF item, stored flat: `width` values per row.
struct GPMFRows {
    std::size_t width = 0;
    std::vector<double> values;

    std::size_t size() const { return width == 0 ? 0 : values.size() / width; }
    bool empty() const { return size() == 0; }
    std::span<const double> operator[](std::size_t row) const {
        return std::span(values).subspan(row * width, width);
    }

    bool operator==(const GPMFRows&) const = default;
};

// One key-length-value item of GPMF metadata. An item of type 0 holds further
// items and no payload; any other item holds exactly structSize x repeatCount
// payload bytes.
struct GPMFNode {
    std::string key;
    std::uint8_t type = 0;
    int structSize = 0;
    int repeatCount = 0;
    std::vector<std::uint8_t> payload;
    std::vector<GPMFNode> children;

    bool isNested() const { return type == 0; }

    const GPMFNode* first(std::string_view childKey) const;
    std::vector<const GPMFNode*> all(std::string_view childKey) const;

    // The payload without any zero byte, as UTF-8 text.
    std::string string() const;
    // One text per structure, zero bytes removed.
    std::vector<std::string> strings() const;
    // One row per structure; with type '?' the descriptor gives the value types.
    GPMFRows numericRows(std::optional<std::string_view> typeDescriptor = std::nullopt) const;
    // All rows without a descriptor, joined.
    std::vector<double> numbers() const;

    bool operator==(const GPMFNode&) const = default;
};

// Parses GPMF bytes into items and reads their numbers.
class GPMF {
  public:
    // Items deeper than this are not read: real metadata nests three levels.
    static constexpr int maxDepth = 16;
    // A structure holds at most 255 bytes, so no sane descriptor has more values.
    static constexpr std::size_t maxDescriptorValues = 255;

    static std::vector<GPMFNode> parse(std::span<const std::uint8_t> bytes);
    // The items lying in [lowerBound, upperBound) of `bytes`.
    static std::vector<GPMFNode> parse(std::span<const std::uint8_t> bytes, std::size_t lowerBound,
                                       std::size_t upperBound);

    static std::optional<int> elementSize(std::uint8_t type);
    // The value of `type` at `offset`; the caller keeps the element inside `bytes`.
    static double readNumber(std::uint8_t type, std::span<const std::uint8_t> bytes, std::size_t offset);
    // One type byte per value; empty for a descriptor with more than
    // maxDescriptorValues values.
    static std::vector<std::uint8_t> expandTypeDescriptor(std::string_view descriptor);
};

} // namespace vexa
