#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vexa::format {

// Big-endian reads over a byte span that never leave it. Reading past the end
// sets a sticky failure flag and yields zeros, so a reader can take a group of
// fields and check `failed()` once.
class ByteReader {
  public:
    ByteReader() = default;
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }
    bool failed() const { return failed_; }
    bool atEnd() const { return position_ == bytes_.size(); }

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();

    // The next n bytes, or an empty span (and failure) when fewer are left.
    std::span<const std::uint8_t> bytes(std::size_t n);
    void skip(std::size_t n);
    // Moves to an absolute position; a position past the end fails.
    void seek(std::size_t position);

    // A reader over the next n bytes, clamped to what is left; this reader
    // moves past all n, failing when fewer were left.
    ByteReader sub(std::size_t n);

  private:
    bool take(std::size_t n);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

} // namespace vexa::format
