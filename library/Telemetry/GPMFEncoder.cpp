/*
 * Turns numbers, text and already encoded children into big-endian GPMF items. Each item opens
 * with the eight bytes from header: key, type, structure size and repeat count. leaf and string
 * append a payload and pad the item to a multiple of 4, while nested joins items that are already
 * padded. No state is kept between calls, so a tree is built from the inside out: encode the
 * leaves, then pass them to nested, whose result can itself be a child.
 */
#include "Telemetry/GPMFEncoder.h"

#include "Telemetry/GPMF.h"
#include "platform/format/ShortestNumber.h"

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vexa {

namespace {

using Bytes = GPMFEncoder::Bytes;

// Writes the lowest `width` bytes, highest first, and drops the bits above them. A negative
// integer cast to 64 bits thus keeps its two's complement form: -2 at width 2 gives FF FE.
void appendBigEndian(Bytes& bytes, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The value truncated toward zero, when it lies in [low, high].
std::int64_t checkedInteger(double value, double low, double high, std::uint8_t type) {
    // Truncation comes before the range test, so for type 'B' 255.9 is stored as 255 and -0.5 as
    // 0, while 256 throws.
    const double whole = std::trunc(value);
    // The negated form also rejects NaN, for which both comparisons are false; the cast to an
    // integer would be undefined for it.
    if (!(whole >= low && whole <= high))
        throw std::invalid_argument("GPMF value " + format::shortest(value) + " does not fit type '" +
                                    std::string(1, char(type)) + "'");
    return static_cast<std::int64_t>(whole);
}

} // namespace

Bytes GPMFEncoder::encodeNumber(std::uint8_t type, double value) {
    Bytes bytes;
    switch (type) {
    case 'b':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, -128, 127, type)), 1);
        break;
    case 'B':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, 0, 255, type)), 1);
        break;
    case 's':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, -32768, 32767, type)), 2);
        break;
    case 'S':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, 0, 65535, type)), 2);
        break;
    case 'l':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, -2147483648.0, 2147483647.0, type)), 4);
        break;
    case 'L':
        appendBigEndian(bytes, std::uint64_t(checkedInteger(value, 0, 4294967295.0, type)), 4);
        break;
    case 'f':
        appendBigEndian(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4);
        break;
    case 'd':
        appendBigEndian(bytes, std::bit_cast<std::uint64_t>(value), 8);
        break;
    // 2^63 itself is out of range; the largest double below it is the bound.
    case 'j':
        appendBigEndian(
            bytes, std::uint64_t(checkedInteger(value, -9223372036854775808.0, 9223372036854774784.0, type)),
            8);
        break;
    case 'J': {
        // Kept apart from checkedInteger, whose signed result cannot hold values from 2^63 up. The
        // upper test is strict because 2^64 is exact as a double and is the first value that no
        // longer fits.
        const double whole = std::trunc(value);
        if (!(whole >= 0 && whole < 18446744073709551616.0))
            throw std::invalid_argument("GPMF value " + format::shortest(value) + " does not fit type 'J'");
        appendBigEndian(bytes, static_cast<std::uint64_t>(whole), 8);
        break;
    }
    default:
        break;
    }
    return bytes;
}

Bytes GPMFEncoder::header(std::string_view key, std::uint8_t type, int size, int rep) {
    if (key.size() < 4)
        throw std::invalid_argument("GPMF key \"" + std::string(key) + "\" is shorter than four bytes");
    if (size < 0 || size > 255)
        throw std::invalid_argument("GPMF structure size " + std::to_string(size) + " of " +
                                    std::string(key) + " is over 255");
    if (rep < 0 || rep > 65535)
        throw std::invalid_argument("GPMF repeat count " + std::to_string(rep) + " of " + std::string(key) +
                                    " is over 65535");
    Bytes bytes(key.begin(), key.begin() + 4);
    bytes.push_back(type);
    bytes.push_back(static_cast<std::uint8_t>(size));
    appendBigEndian(bytes, std::uint64_t(rep), 2);
    return bytes;
}

Bytes GPMFEncoder::pad(Bytes bytes) {
    // Rounds up to a multiple of 4: 5 becomes (5 + 3) & ~3 = 8, and 8 stays 8.
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
    return bytes;
}

Bytes GPMFEncoder::leaf(std::string_view key, std::uint8_t type, int elementsPerSample,
                        std::span<const double> values) {
    const auto size = GPMF::elementSize(type);
    // Types without a number ('G', 'U') would be written as no bytes at all.
    if (!size || type >= 0x80 || encodeNumber(type, 0).empty())
        throw std::invalid_argument("GPMF type '" + std::string(1, char(type)) + "' of " + std::string(key) +
                                    " cannot hold numbers");
    // Raised to at least 1 so that the modulo and the division below cannot divide by zero; a
    // count under 1 is then refused by the structure check.
    const std::size_t perSample = std::size_t(std::max(elementsPerSample, 1));
    if (values.size() % perSample != 0)
        throw std::invalid_argument("GPMF item " + std::string(key) + " holds a partial structure");
    const std::size_t structSize = std::size_t(std::max(elementsPerSample, 1)) * std::size_t(*size);
    if (elementsPerSample < 1 || structSize > 255)
        throw std::invalid_argument("GPMF structure of " + std::string(key) + " is not 1 to 255 bytes");
    const std::size_t repeat = values.size() / perSample;
    if (repeat > 65535)
        throw std::invalid_argument("GPMF item " + std::string(key) + " has over 65535 structures");
    Bytes bytes = header(key, type, int(structSize), int(repeat));
    bytes.reserve(8 + values.size() * std::size_t(*size) + 3);
    for (const double value : values) {
        const Bytes number = encodeNumber(type, value);
        bytes.insert(bytes.end(), number.begin(), number.end());
    }
    return pad(std::move(bytes));
}

Bytes GPMFEncoder::string(std::string_view key, std::string_view text, std::uint8_t type) {
    Bytes payload(text.begin(), text.end());
    Bytes bytes;
    if (type == 'U') {
        if (payload.size() > 16)
            throw std::invalid_argument("GPMF time text of " + std::string(key) + " is over 16 bytes");
        payload.resize(16, 0);
        bytes = header(key, type, 16, 1);
    } else {
        // The repeat count is the text length before padding: a 5-byte text has count 5 and takes
        // 8 + 5 = 13 bytes, padded to 16. The cap at 65536 keeps the int conversion in range yet
        // still exceeds the limit in header, so a longer text throws.
        bytes = header(key, type, 1, int(std::min<std::size_t>(payload.size(), 65536)));
    }
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return pad(std::move(bytes));
}

Bytes GPMFEncoder::nested(std::string_view key, std::span<const Bytes> children) {
    Bytes payload;
    for (const Bytes& child : children) {
        if (child.size() % 4 != 0)
            throw std::invalid_argument("GPMF child of " + std::string(key) + " is not padded");
        payload.insert(payload.end(), child.begin(), child.end());
    }
    // Repeat counts end at 65535, so a larger payload is counted in 4-byte structures: 65536 bytes
    // become 4 x 16384. The division is exact because each child is a multiple of 4, which also
    // makes padding unnecessary. Above 4 x 65535 = 262140 bytes header throws.
    const bool wide = payload.size() > 65535;
    Bytes bytes = header(key, 0, wide ? 4 : 1,
                         int(std::min<std::size_t>(wide ? payload.size() / 4 : payload.size(), 65536)));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

} // namespace vexa
