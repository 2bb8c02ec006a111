/*
 * Reads integers and slices from a byte span, checking the bounds before the position moves. The
 * first failed read or seek puts the position at the end and leaves the flag set, which makes
 * later reads fail as well. The position never passes the size, so remaining() cannot wrap below
 * zero.
 */
#include "platform/format/ByteReader.h"

#include <algorithm>

namespace vexa::format {

bool ByteReader::take(std::size_t n) {
    // Comparing with what is left, not adding n to the position, keeps a huge n from overflowing.
    if (failed_ || n > remaining()) {
        failed_ = true;
        position_ = bytes_.size();
        return false;
    }
    return true;
}

std::uint8_t ByteReader::u8() {
    if (!take(1)) return 0;
    return bytes_[position_++];
}

std::uint16_t ByteReader::u16() {
    if (!take(2)) return 0;
    const auto* p = bytes_.data() + position_;
    position_ += 2;
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t ByteReader::u32() {
    if (!take(4)) return 0;
    const auto* p = bytes_.data() + position_;
    position_ += 4;
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint64_t ByteReader::u64() {
    // The high half needs its own statement: C++ does not fix which operand of | is evaluated
    // first.
    const std::uint64_t high = u32();
    return high << 32 | u32();
}

std::span<const std::uint8_t> ByteReader::bytes(std::size_t n) {
    if (!take(n)) return {};
    auto result = bytes_.subspan(position_, n);
    position_ += n;
    return result;
}

void ByteReader::skip(std::size_t n) {
    if (take(n)) position_ += n;
}

void ByteReader::seek(std::size_t position) {
    if (failed_ || position > bytes_.size()) {
        failed_ = true;
        position_ = bytes_.size();
        return;
    }
    position_ = position;
}

ByteReader ByteReader::sub(std::size_t n) {
    const std::size_t available = failed_ ? 0 : std::min(n, remaining());
    ByteReader child(bytes_.subspan(position_, available));
    // Comes after the child is cut, since skip moves the position the child starts from.
    skip(n);
    return child;
}

} // namespace vexa::format
