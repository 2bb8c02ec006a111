/*
 * Parses GPMF bytes, nested items that each start with a key, a type and a size, into a tree of
 * GPMFNode, and converts payloads to text or numbers. parse builds the tree through parseLevel,
 * which copies payloads into the nodes, so the tree does not depend on the input bytes. Conversion
 * happens on request: numericRows finds the column types, then the number of complete rows, then
 * reads the values. Damaged input raises no error here: parsing stops and keeps the nodes already
 * read, and values of unsupported types become NaN.
 */
#include "Telemetry/GPMF.h"

#include "platform/format/ByteReader.h"
#include "platform/format/UTF8Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace vexa {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

// Removes zero bytes anywhere in the text, not just the padding at its end.
std::string withoutZeros(ByteSpan bytes) {
    std::vector<std::uint8_t> kept;
    kept.reserve(bytes.size());
    std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(kept), [](std::uint8_t b) { return b != 0; });
    return format::utf8WithReplacement(kept);
}

// Reads sibling items from p up to `end` and calls itself for nested ones, whose children are
// confined to the parent's payload.
std::vector<GPMFNode> parseLevel(ByteSpan bytes, std::size_t p, std::size_t end, int depth) {
    std::vector<GPMFNode> nodes;
    end = std::min(end, bytes.size());
    // Eight bytes are the smallest item, a header without payload. Testing p <= end first keeps
    // the unsigned subtraction from wrapping when the caller's lower bound lies past the end.
    while (p <= end && end - p >= 8) {
        format::ByteReader r(bytes.subspan(p, 8));
        const auto key = r.bytes(4);
        // A key of four zero bytes marks padding and ends the level.
        if (std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; })) break;
        GPMFNode node;
        node.key = format::utf8WithReplacement(key);
        node.type = r.u8();
        node.structSize = r.u8();
        node.repeatCount = r.u16();
        // For example, structures of 6 bytes repeated 200 times make a payload of 1,200 bytes.
        const std::size_t length = std::size_t(node.structSize) * std::size_t(node.repeatCount);
        const std::size_t payload = p + 8;
        // An item that claims more bytes than remain is dropped, and its level ends there.
        if (length > end - payload) break;
        if (node.isNested()) {
            // Deeper nesting than any camera writes is left empty, not followed.
            if (depth < GPMF::maxDepth)
                node.children = parseLevel(bytes, payload, payload + length, depth + 1);
        } else {
            node.payload.assign(bytes.begin() + payload, bytes.begin() + payload + length);
        }
        nodes.push_back(std::move(node));
        // Items start on 4-byte boundaries, so a payload of 6 bytes takes up 8. The padding is not
        // part of the stored payload.
        const std::size_t padded = (length + 3) & ~std::size_t{3};
        // The node is already stored, so a last item whose padding is cut off is still kept.
        if (padded > end - payload) break;
        p = payload + padded;
    }
    return nodes;
}

// Collects the bytes in an unsigned value and converts the sign at the end: FF 38 read as int16_t
// is 65336 unsigned, thus -200. There is no bounds check, so the caller must ensure sizeof(T)
// bytes from `offset`.
template <typename T> T bigEndian(ByteSpan bytes, std::size_t offset) {
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<decltype(value)>(value << 8 | bytes[offset + i]);
    return static_cast<T>(value);
}

} // namespace

std::vector<GPMFNode> GPMF::parse(ByteSpan bytes) {
    return parseLevel(bytes, 0, bytes.size(), 0);
}

std::vector<GPMFNode> GPMF::parse(ByteSpan bytes, std::size_t lowerBound, std::size_t upperBound) {
    return parseLevel(bytes, lowerBound, upperBound, 0);
}

// Sizes matter even for types that readNumber cannot convert: G and U give NaN, but their 16 bytes
// must be skipped for the next column to be read at the right place.
std::optional<int> GPMF::elementSize(std::uint8_t type) {
    switch (type) {
    case 'b':
    case 'B':
    case 'c':
        return 1;
    case 's':
    case 'S':
        return 2;
    case 'l':
    case 'L':
    case 'F':
    case 'f':
    case 'q':
        return 4;
    case 'j':
    case 'J':
    case 'd':
    case 'Q':
        return 8;
    case 'G':
    case 'U':
        return 16;
    default:
        return std::nullopt;
    }
}

// Reads one value of a mixed row. The conversions must agree with those in readUniform, which
// handles rows of a single type.
double GPMF::readNumber(std::uint8_t type, ByteSpan bytes, std::size_t offset) {
    switch (type) {
    case 'b':
        return bigEndian<std::int8_t>(bytes, offset);
    case 'B':
    case 'c':
        return bigEndian<std::uint8_t>(bytes, offset);
    case 's':
        return bigEndian<std::int16_t>(bytes, offset);
    case 'S':
        return bigEndian<std::uint16_t>(bytes, offset);
    case 'l':
        return bigEndian<std::int32_t>(bytes, offset);
    case 'L':
    case 'F':
        return bigEndian<std::uint32_t>(bytes, offset);
    case 'f':
        return std::bit_cast<float>(bigEndian<std::uint32_t>(bytes, offset));
    case 'q':
        // Fixed point with 16 fraction bits: a raw 98304 is 1.5.
        return bigEndian<std::int32_t>(bytes, offset) / 65536.0;
    case 'j':
        return static_cast<double>(bigEndian<std::int64_t>(bytes, offset));
    case 'J':
        return static_cast<double>(bigEndian<std::uint64_t>(bytes, offset));
    case 'd':
        return std::bit_cast<double>(bigEndian<std::uint64_t>(bytes, offset));
    case 'Q':
        // Fixed point with 32 fraction bits, hence the division by 2^32.
        return static_cast<double>(bigEndian<std::int64_t>(bytes, offset)) / 4294967296.0;
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Writes out repeat counts, one entry per column: "l[3]S" becomes l, l, l, S. A zero byte ends the
// text, and a count of 0 or an empty bracket counts as 1.
std::vector<std::uint8_t> GPMF::expandTypeDescriptor(std::string_view descriptor) {
    std::vector<std::uint8_t> types;
    std::size_t i = 0;
    while (i < descriptor.size() && descriptor[i] != 0) {
        const auto c = static_cast<std::uint8_t>(descriptor[i++]);
        std::size_t count = 1;
        if (i < descriptor.size() && descriptor[i] == '[') {
            ++i;
            std::size_t n = 0;
            // Saturates: any count past the limit refuses the descriptor anyway.
            while (i < descriptor.size() && descriptor[i] >= '0' && descriptor[i] <= '9') {
                n = std::min(n * 10 + std::size_t(descriptor[i] - '0'), maxDescriptorValues + 1);
                ++i;
            }
            count = std::max<std::size_t>(n, 1);
            ++i; // the closing bracket
        }
        // The list never exceeds the limit, so the subtraction cannot wrap. Too many columns give
        // an empty list, for which numericRows returns no rows.
        if (count > maxDescriptorValues - types.size()) return {};
        types.insert(types.end(), count, c);
    }
    return types;
}

// The pointer refers into `children`, so it is valid only while this node lives and that list is
// unchanged. The same holds for the pointers from `all`, which keep the order of the children.
const GPMFNode* GPMFNode::first(std::string_view childKey) const {
    const auto it =
        std::find_if(children.begin(), children.end(), [&](const GPMFNode& n) { return n.key == childKey; });
    return it == children.end() ? nullptr : &*it;
}

std::vector<const GPMFNode*> GPMFNode::all(std::string_view childKey) const {
    std::vector<const GPMFNode*> found;
    for (const GPMFNode& child : children)
        if (child.key == childKey) found.push_back(&child);
    return found;
}

std::string GPMFNode::string() const {
    return withoutZeros(payload);
}

// Cuts the payload into one text per structure. A payload that ends early gives a shorter last
// text: 10 bytes in structures of 4 give 4, 4 and 2.
std::vector<std::string> GPMFNode::strings() const {
    std::vector<std::string> texts;
    if (structSize < 1 || repeatCount == 0) return texts;
    const std::size_t step = std::size_t(structSize);
    for (std::size_t i = 0; i < std::size_t(repeatCount) && i * step < payload.size(); ++i)
        texts.push_back(
            withoutZeros(ByteSpan(payload).subspan(i * step, std::min(step, payload.size() - i * step))));
    return texts;
}

namespace {

// Rows of one number type: the hot path for sensor data, one conversion per
// value without looking the type up again.
template <typename T, typename Convert>
void readUniform(ByteSpan payload, std::size_t count, std::size_t step, std::size_t width, double* out,
                 Convert convert) {
    // `out` must have room for count * width values, stored row by row. Each row starts at a
    // multiple of `step`, so unused bytes at the end of a structure are skipped.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = i * step;
        for (std::size_t j = 0; j < width; ++j, offset += sizeof(T))
            *out++ = convert(bigEndian<T>(payload, offset));
    }
}

// Chooses the number type once for the whole payload, then runs the loop above with it.
void readUniform(std::uint8_t type, ByteSpan payload, std::size_t count, std::size_t step, std::size_t width,
                 double* out) {
    const auto plain = [](auto v) { return static_cast<double>(v); };
    switch (type) {
    case 'b':
        return readUniform<std::int8_t>(payload, count, step, width, out, plain);
    case 'B':
    case 'c':
        return readUniform<std::uint8_t>(payload, count, step, width, out, plain);
    case 's':
        return readUniform<std::int16_t>(payload, count, step, width, out, plain);
    case 'S':
        return readUniform<std::uint16_t>(payload, count, step, width, out, plain);
    case 'l':
        return readUniform<std::int32_t>(payload, count, step, width, out, plain);
    case 'L':
    case 'F':
        return readUniform<std::uint32_t>(payload, count, step, width, out, plain);
    case 'j':
        return readUniform<std::int64_t>(payload, count, step, width, out, plain);
    case 'J':
        return readUniform<std::uint64_t>(payload, count, step, width, out, plain);
    case 'f':
        return readUniform<std::uint32_t>(payload, count, step, width, out,
                                          [](std::uint32_t v) { return double(std::bit_cast<float>(v)); });
    case 'd':
        return readUniform<std::uint64_t>(payload, count, step, width, out,
                                          [](std::uint64_t v) { return std::bit_cast<double>(v); });
    case 'q':
        return readUniform<std::int32_t>(payload, count, step, width, out,
                                         [](std::int32_t v) { return v / 65536.0; });
    case 'Q':
        return readUniform<std::int64_t>(payload, count, step, width, out, [](std::int64_t v) {
            return static_cast<double>(v) / 4294967296.0;
        });
    default:
        // Types without a conversion still fill their places with NaN, so the table keeps its
        // shape.
        std::fill_n(out, count * width, std::numeric_limits<double>::quiet_NaN());
    }
}

} // namespace

// A '?' node holds mixed types and needs the descriptor; for other types the descriptor is
// ignored. No usable column means no rows.
GPMFRows GPMFNode::numericRows(std::optional<std::string_view> typeDescriptor) const {
    std::vector<std::uint8_t> types;
    if (type == '?') {
        if (!typeDescriptor) return {};
        types = GPMF::expandTypeDescriptor(*typeDescriptor);
    } else if (const auto size = GPMF::elementSize(type); size && structSize >= *size) {
        // The number of columns is how many values fit in a structure: 6 bytes of the 2-byte type
        // 's' give three.
        types.assign(std::size_t(structSize / *size), type);
    }
    std::vector<std::size_t> sizes;
    sizes.reserve(types.size());
    std::size_t rowSize = 0;
    for (const std::uint8_t t : types)
        rowSize += sizes.emplace_back(std::size_t(GPMF::elementSize(t).value_or(0)));
    if (types.empty() || rowSize < 1) return {};

    GPMFRows rows;
    rows.width = types.size();
    // Rows start every structure; only rows lying wholly in the payload count.
    const std::size_t step = std::size_t(structSize);
    std::size_t count = 0;
    if (payload.size() >= rowSize)
        count = std::min(std::size_t(repeatCount),
                         step == 0 ? std::size_t(repeatCount) : (payload.size() - rowSize) / step + 1);
    rows.values.resize(count * rows.width);
    if (type != '?') {
        readUniform(type, payload, count, step, rows.width, rows.values.data());
        return rows;
    }
    double* out = rows.values.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t offset = i * step;
        for (std::size_t j = 0; j < types.size(); ++j) {
            *out++ = GPMF::readNumber(types[j], payload, offset);
            offset += sizes[j];
        }
    }
    return rows;
}

// Returns the values as one flat list, row by row, so three scales read the same whether stored as
// one row of three or three rows of one. A '?' node gives an empty list, as no descriptor is
// passed.
std::vector<double> GPMFNode::numbers() const {
    return numericRows().values;
}

} // namespace vexa
