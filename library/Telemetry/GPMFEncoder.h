#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vexa {

// Writes GPMF items. Input the layout cannot represent (a key that is not four
// bytes, a type without an element size, a structure over 255 bytes, a repeat
// count over 65535, a value outside its type's range) throws
// std::invalid_argument instead of producing bytes a reader would misread.
class GPMFEncoder {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // The value's big-endian bytes for its type; no bytes for a type without a
    // number. Integers are truncated toward zero.
    static Bytes encodeNumber(std::uint8_t type, double value);
    static Bytes header(std::string_view key, std::uint8_t type, int size, int rep);
    // Zero bytes up to a multiple of 4.
    static Bytes pad(Bytes bytes);
    // `values` holds whole structures of `elementsPerSample` values each.
    static Bytes leaf(std::string_view key, std::uint8_t type, int elementsPerSample,
                      std::span<const double> values);
    // Type 'U' stores a 16-byte time text (shorter texts are zero-filled);
    // any other type one byte per structure.
    static Bytes string(std::string_view key, std::string_view text, std::uint8_t type = 'c');
    // A container (type 0) of already encoded items.
    static Bytes nested(std::string_view key, std::span<const Bytes> children);
};

} // namespace vexa
