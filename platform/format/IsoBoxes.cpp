/*
 * Walks boxes by their headers alone, in memory or in a file. next() holds the state of the walk;
 * readBox parses a small copy of the header through a ByteReader and checks the claimed size
 * against the range. A size it accepts covers at least the header and at most what is left, so the
 * walk always moves forward and never passes its end. intactBoxes and firstBox loop over next()
 * and turn an IsoBoxError into a partial result.
 */
#include "platform/format/IsoBoxes.h"

#include <algorithm>
#include <cstring>

namespace vexa::format {
namespace {

constexpr std::uint64_t wideHeader = 16, userTypeSize = 16;

std::string quoted(std::uint32_t type) {
    return "box \"" + isoTypeName(type) + "\"";
}

std::string at(std::uint64_t offset) {
    return " at offset " + std::to_string(offset);
}

} // namespace

std::string isoTypeName(std::uint32_t type) {
    std::string name(4, '?');
    for (int i = 0; i < 4; ++i) {
        const auto c = char((type >> (24 - 8 * i)) & 0xFF);
        // Bytes from 0x80 up fail this test whether char is signed or not, and keep their "?".
        if (c >= 0x20 && c < 0x7F) name[std::size_t(i)] = c;
    }
    return name;
}

IsoBoxWalker::IsoBoxWalker(std::span<const std::uint8_t> bytes) : bytes_(bytes), end_(bytes.size()) {}

// A begin past the end of the file gives an empty range: begin 100 in a 60-byte file sets the end
// to 100 too. Only the handle's address is kept, so the handle must outlive the walker.
IsoBoxWalker::IsoBoxWalker(const ReadHandle& file, std::uint64_t begin, std::uint64_t end)
    : file_(&file), position_(begin), end_(std::max(begin, std::min(end, file.length()))) {}

std::size_t IsoBoxWalker::readHeader(std::array<std::uint8_t, 32>& into) const {
    const std::size_t count = std::size_t(std::min<std::uint64_t>(into.size(), end_ - position_));
    if (file_) {
        const auto read = file_->read(position_, count);
        std::copy(read.begin(), read.end(), into.begin());
        return read.size();
    }
    std::memcpy(into.data(), bytes_.data() + position_, count);
    return count;
}

std::optional<IsoBox> IsoBoxWalker::next() {
    if (ended_ || position_ >= end_) return std::nullopt;
    try {
        auto box = readBox();
        position_ = box ? position_ + box->size : end_;
        return box;
    } catch (const IsoBoxError&) {
        // The position still stands at the broken box, so without this flag another call would
        // throw the same error again.
        ended_ = true;
        throw;
    }
}

std::optional<IsoBox> IsoBoxWalker::readBox() {
    std::array<std::uint8_t, 32> header{};
    const std::size_t count = readHeader(header);
    // The reader sees only the bytes that were read, so a short header fails instead of being
    // completed by the array's zeros.
    ByteReader reader(std::span(header.data(), count));
    IsoBox box;
    box.offset = position_;
    std::uint64_t size = reader.u32();
    box.type = reader.u32();
    if (reader.failed()) {
        // QuickTime ends some lists with a 32-bit zero; such files exist in the wild.
        if (count == 4 && size == 0) return std::nullopt;
        throw IsoBoxError("box header" + at(position_) + " cut short: " + std::to_string(count) +
                              " bytes left",
                          position_, std::nullopt);
    }
    // A size of 1 means that the real one follows the type in 64 bits. Together with a user type
    // the header is then 8 + 8 + 16 = 32 bytes, the whole buffer.
    if (size == 1) {
        size = reader.u64();
        box.headerSize = wideHeader;
    }
    if (box.type == isoType("uuid")) {
        const auto userType = reader.bytes(userTypeSize);
        if (!reader.failed()) std::copy(userType.begin(), userType.end(), box.userType.begin());
        box.headerSize += userTypeSize;
    }
    if (reader.failed())
        throw IsoBoxError(quoted(box.type) + at(position_) + ": header cut short", position_, std::nullopt);
    const std::uint64_t left = end_ - position_;
    box.size = size == 0 ? left : size;
    // A smaller size would make bodySize() wrap around to a huge number.
    if (box.size < box.headerSize)
        throw IsoBoxError(quoted(box.type) + at(position_) + ": size " + std::to_string(box.size) +
                              " is smaller than its " + std::to_string(box.headerSize) + "-byte header",
                          position_, std::nullopt);
    // Comparing with what is left avoids adding a claimed 64-bit size to the offset, which could
    // overflow. This error alone carries the box, as its header is whole.
    if (box.size > left)
        throw IsoBoxError(quoted(box.type) + at(position_) + ": size " + std::to_string(box.size) +
                              " runs past the end of its parent (" + std::to_string(left) + " bytes left)",
                          position_, box);
    return box;
}

// The box's offset must count from the start of these same bytes, since subspan checks no bounds
// itself.
std::span<const std::uint8_t> boxBody(std::span<const std::uint8_t> bytes, const IsoBox& box) {
    return bytes.subspan(std::size_t(box.bodyOffset()), std::size_t(box.bodySize()));
}

std::vector<IsoBox> intactBoxes(std::span<const std::uint8_t> bytes) {
    std::vector<IsoBox> boxes;
    IsoBoxWalker walker(bytes);
    try {
        while (auto box = walker.next())
            boxes.push_back(*box);
    } catch (const IsoBoxError&) {
        // The damaged box and whatever follows it are left out.
    }
    return boxes;
}

// The walker is left just behind the box it found, so another call goes on from there. Boxes of
// other types count towards maxBoxes too.
std::optional<IsoBox> firstBox(IsoBoxWalker& walker, std::uint32_t type, std::size_t maxBoxes) {
    try {
        for (std::size_t seen = 0; seen < maxBoxes; ++seen) {
            const auto box = walker.next();
            if (!box || box->type == type) return box;
        }
    } catch (const IsoBoxError& error) {
        // The box keeps its claimed size, so its end lies beyond the range that was walked.
        if (error.box() && error.box()->type == type) return error.box();
    }
    return std::nullopt;
}

FullBoxHeader readFullBoxHeader(ByteReader& body) {
    // The version is the top byte: 0x01000003 is version 1 with flags 3. A body that is too short
    // reads as zeros and leaves the reader failed, for the caller to check.
    const std::uint32_t versionAndFlags = body.u32();
    return {std::uint8_t(versionAndFlags >> 24), versionAndFlags & 0xFFFFFF};
}

} // namespace vexa::format
