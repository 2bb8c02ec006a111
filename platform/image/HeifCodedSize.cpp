#include "platform/image/HeifCodedSize.h"

#include "platform/format/ByteReader.h"
#include "platform/format/IsoBoxes.h"
#include "platform/format/ReadHandle.h"
#include "platform/image/StillImage.h"
#include "platform/image/StillImageError.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa::image {
namespace {

using format::ByteReader;

using format::isoType;

// Bits of an HEVC RBSP, most significant first; reading past the end fails.
class BitReader {
  public:
    explicit BitReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool failed() const { return failed_; }

    uint32_t bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (position_ >= bytes_.size() * 8) {
                failed_ = true;
                return 0;
            }
            value = value << 1 | ((bytes_[position_ / 8] >> (7 - position_ % 8)) & 1u);
            ++position_;
        }
        return value;
    }
    void skip(int count) { bits(count); }
    // Unsigned exponential-Golomb code.
    uint64_t ue() {
        int zeros = 0;
        while (!failed_ && bits(1) == 0)
            if (++zeros > 31) failed_ = true;
        if (failed_) return 0;
        return ((uint64_t(1) << zeros) - 1) + bits(zeros);
    }

  private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
    bool failed_ = false;
};

// The NAL payload without its emulation-prevention bytes (00 00 03 -> 00 00).
std::vector<uint8_t> rbsp(std::span<const uint8_t> nal) {
    std::vector<uint8_t> out;
    out.reserve(nal.size());
    int zeros = 0;
    for (uint8_t byte : nal) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    return out;
}

std::optional<PictureSize> spsPictureSize(std::span<const uint8_t> nal) {
    BitReader bits(rbsp(nal));
    bits.skip(16); // NAL unit header
    bits.skip(4);  // sps_video_parameter_set_id
    const int maxSubLayersMinus1 = int(bits.bits(3));
    bits.skip(1);
    bits.skip(96); // general profile, tier and level
    std::array<bool, 8> profilePresent{}, levelPresent{};
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[size_t(i)] = bits.bits(1);
        levelPresent[size_t(i)] = bits.bits(1);
    }
    if (maxSubLayersMinus1 > 0)
        for (int i = maxSubLayersMinus1; i < 8; ++i)
            bits.skip(2);
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[size_t(i)]) bits.skip(88);
        if (levelPresent[size_t(i)]) bits.skip(8);
    }
    bits.ue();                        // sps_seq_parameter_set_id
    if (bits.ue() == 3) bits.skip(1); // separate_colour_plane_flag
    const uint64_t width = bits.ue(), height = bits.ue();
    if (bits.failed()) return std::nullopt;
    return PictureSize{int64_t(width), int64_t(height)};
}

// Calls `visit(type, content)` for each box in `reader`, up to the first damaged one.
void forEachBox(ByteReader reader, const std::function<void(uint32_t, ByteReader)>& visit) {
    const auto bytes = reader.bytes(reader.remaining());
    for (const format::IsoBox& box : format::intactBoxes(bytes))
        visit(box.type, ByteReader(format::boxBody(bytes, box)));
}

// The meta box's content, found among the file's first top-level boxes; empty
// when the file has none, it is implausibly large or the file cannot be read
// (the decoder then says why).
std::vector<uint8_t> metaBox(const std::filesystem::path& file) {
    constexpr uint64_t maxMetaBytes = 16 << 20;
    constexpr size_t maxTopLevelBoxes = 1000;
    try {
        const format::ReadHandle handle(file);
        format::IsoBoxWalker walker(handle);
        const auto meta = format::firstBox(walker, isoType("meta"), maxTopLevelBoxes);
        if (!meta || meta->bodySize() > maxMetaBytes) return {};
        return handle.read(meta->bodyOffset(), meta->bodySize());
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    }
}

// Phones write a few hundred items; the rest of a hostile list is not looked at.
constexpr uint32_t maxItems = 1 << 16;

// Pixels of a size whose sides may be any 32-bit numbers, held far below
// overflow however many are summed.
int64_t area(const PictureSize& size) {
    constexpr int64_t side = int64_t(1) << 31, cap = int64_t(1) << 40;
    return std::min(std::min(size.width, side) * std::min(size.height, side), cap);
}

struct Item {
    uint32_t type = 0;
    std::optional<PictureSize> coded;    // what its HEVC parameter sets code
    std::optional<PictureSize> declared; // its ispe
    std::optional<PictureSize> output;   // the canvas of a grid or overlay, from its own data
    std::vector<uint32_t> derivedFrom;   // the tiles of a grid, the sources of an overlay
    // Where its data lies: in the file (offset, length) or inside the idat box.
    bool inIdat = false;
    std::vector<std::pair<uint64_t, uint64_t>> extents;
};

// The item of that id, created when new unless there are too many already.
Item* itemFor(std::map<uint32_t, Item>& items, uint32_t id) {
    if (items.size() >= maxItems && !items.contains(id)) return nullptr;
    return &items[id];
}

// Field widths other than 4 and 8 bytes read nothing, as zero.
size_t sizedWidth(int bytes) {
    return bytes == 4 || bytes == 8 ? size_t(bytes) : 0;
}

uint64_t readSized(ByteReader& reader, int bytes) {
    switch (bytes) {
    case 4:
        return reader.u32();
    case 8:
        return reader.u64();
    default:
        return 0;
    }
}

// A picture's data lies in one extent, or a few; a list longer than this is not a photo.
constexpr int maxExtents = 1024;

void readLocations(ByteReader box, std::map<uint32_t, Item>& items) {
    const uint8_t version = format::readFullBoxHeader(box).version;
    const uint8_t sizes = box.u8(), moreSizes = box.u8();
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
    const int indexSize = version >= 1 ? moreSizes & 15 : 0;
    const size_t idSize = version < 2 ? 2 : 4, methodSize = version >= 1 ? 2 : 0;
    const size_t itemSize = idSize + methodSize + 2 + sizedWidth(baseSize) + 2;
    const size_t extentSize = sizedWidth(indexSize) + sizedWidth(offsetSize) + sizedWidth(lengthSize);
    const uint32_t count = std::min(version < 2 ? box.u16() : box.u32(), maxItems);
    if (uint64_t(count) * itemSize > box.remaining()) return;
    for (uint32_t i = 0; i < count && !box.failed(); ++i) {
        Item* item = itemFor(items, version < 2 ? box.u16() : box.u32());
        const bool inIdat = version >= 1 && (box.u16() & 15) == 1;
        box.skip(2); // data_reference_index
        const uint64_t base = readSized(box, baseSize);
        const int extents = box.u16();
        // Fields of zero width read nothing, so the count alone must be bounded.
        if (extents > maxExtents || uint64_t(extents) * extentSize > box.remaining()) return;
        if (item) {
            item->inIdat = inIdat;
            item->extents.clear();
        }
        for (int e = 0; e < extents && !box.failed(); ++e) {
            readSized(box, indexSize);
            const uint64_t offset = base + readSized(box, offsetSize);
            const uint64_t length = readSized(box, lengthSize);
            if (item) item->extents.emplace_back(offset, length);
        }
    }
}

void readItemTypes(ByteReader box, std::map<uint32_t, Item>& items) {
    const bool wide = format::readFullBoxHeader(box).version != 0;
    box.skip(wide ? 4 : 2); // entry count
    forEachBox(box.sub(box.remaining()), [&](uint32_t type, ByteReader entry) {
        if (type != isoType("infe")) return;
        const uint8_t version = format::readFullBoxHeader(entry).version;
        if (version < 2) return;
        const uint32_t id = version == 2 ? entry.u16() : entry.u32();
        entry.skip(2); // protection index
        const uint32_t itemType = entry.u32();
        if (Item* item = itemFor(items, id); item && !entry.failed()) item->type = itemType;
    });
}

// The canvas size in a grid's or an overlay's data.
std::optional<PictureSize> canvasSize(uint32_t type, std::span<const uint8_t> data) {
    ByteReader reader(data);
    reader.skip(1); // version
    const bool wide = (reader.u8() & 1) != 0;
    if (type == isoType("grid"))
        reader.skip(2); // rows and columns
    else
        reader.skip(8); // fill colour
    const PictureSize size{wide ? reader.u32() : reader.u16(), wide ? reader.u32() : reader.u16()};
    return reader.failed() ? std::nullopt : std::optional(size);
}

// The data of a small item; absent when it lies outside its box or file.
std::optional<std::vector<uint8_t>> smallItemData(const std::filesystem::path& file, const Item& item,
                                                  std::span<const uint8_t> idat) {
    constexpr uint64_t maxBytes = 64;
    if (item.extents.size() != 1 || item.extents[0].second > maxBytes) return std::nullopt;
    const auto [offset, length] = item.extents[0];
    if (item.inIdat) {
        if (offset > idat.size() || length > idat.size() - offset) return std::nullopt;
        const auto data = idat.subspan(size_t(offset), size_t(length));
        return std::vector<uint8_t>(data.begin(), data.end());
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(std::streamoff(offset));
    stream.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()));
    if (!stream || stream.gcount() != std::streamsize(length)) return std::nullopt;
    return data;
}

// The sizes one property gives its items, read once however many share it.
struct SizeProperty {
    std::optional<PictureSize> coded;
    std::optional<PictureSize> declared;
};

SizeProperty sizeProperty(uint32_t type, ByteReader property) {
    if (type == isoType("hvcC")) return {hevcCodedSize(property.bytes(property.remaining())), std::nullopt};
    if (type != isoType("ispe")) return {};
    property.skip(4);
    const PictureSize size{property.u32(), property.u32()};
    return {std::nullopt, property.failed() ? std::nullopt : std::optional(size)};
}

std::map<uint32_t, Item> readItems(const std::filesystem::path& file, std::span<const uint8_t> meta) {
    std::vector<SizeProperty> properties;
    std::map<uint32_t, Item> items;
    std::vector<std::pair<uint32_t, std::vector<uint16_t>>> associations;
    std::span<const uint8_t> idat;
    ByteReader reader(meta);
    format::readFullBoxHeader(reader);
    forEachBox(reader.sub(reader.remaining()), [&](uint32_t type, ByteReader box) {
        if (type == isoType("iloc")) {
            readLocations(box, items);
        } else if (type == isoType("iinf")) {
            readItemTypes(box, items);
        } else if (type == isoType("idat")) {
            idat = box.bytes(box.remaining());
        } else if (type == isoType("iref")) {
            const bool wide = format::readFullBoxHeader(box).version != 0;
            forEachBox(box.sub(box.remaining()), [&](uint32_t referenceType, ByteReader reference) {
                if (referenceType != isoType("dimg")) return;
                Item* from = itemFor(items, wide ? reference.u32() : reference.u16());
                const int count = reference.u16();
                for (int i = 0; i < count && from && !reference.failed(); ++i)
                    from->derivedFrom.push_back(wide ? reference.u32() : reference.u16());
            });
        } else if (type == isoType("iprp")) {
            forEachBox(box.sub(box.remaining()), [&](uint32_t childType, ByteReader child) {
                if (childType == isoType("ipco")) {
                    forEachBox(child.sub(child.remaining()), [&](uint32_t propertyType, ByteReader property) {
                        properties.push_back(sizeProperty(propertyType, property));
                    });
                } else if (childType == isoType("ipma")) {
                    const auto [version, flags] = format::readFullBoxHeader(child);
                    const bool wideIndex = (flags & 1) != 0;
                    const uint32_t count = std::min(child.u32(), maxItems);
                    for (uint32_t i = 0; i < count && !child.failed(); ++i) {
                        const uint32_t item = version < 1 ? child.u16() : child.u32();
                        std::vector<uint16_t> indices(child.u8());
                        for (auto& index : indices)
                            index = wideIndex ? child.u16() & 0x7FFF : child.u8() & 0x7F;
                        if (!child.failed()) associations.emplace_back(item, std::move(indices));
                    }
                }
            });
        }
    });
    for (const auto& [id, indices] : associations)
        for (uint16_t index : indices) {
            if (index == 0 || index > properties.size()) continue;
            const SizeProperty& property = properties[index - 1];
            if (property.coded) items[id].coded = property.coded;
            if (property.declared) items[id].declared = property.declared;
        }
    for (auto& [id, item] : items)
        if (item.type == isoType("grid") || item.type == isoType("iovl")) {
            // libheif sizes the canvas by these bytes, wherever they are.
            const auto data = smallItemData(file, item, idat);
            if (!data) throw StillImageError(file, "the layout of a tiled picture lies outside its box");
            item.output = canvasSize(item.type, *data);
        }
    return items;
}

// Pixels the decoder produces for an item: its coded picture, or the sum of
// the pictures it is derived from (each counted as often as it is used). Known
// counts are kept, so shared tiles cost one visit; cycles end at a depth.
int64_t decodedPixels(const std::map<uint32_t, Item>& items, uint32_t id, std::map<uint32_t, int64_t>& known,
                      int depth = 0) {
    if (const auto it = known.find(id); it != known.end()) return it->second;
    const auto it = items.find(id);
    if (it == items.end() || depth > 8) return 0;
    const Item& item = it->second;
    int64_t total = item.output ? area(*item.output) : 0;
    if (item.coded)
        total += area(*item.coded);
    else if (item.derivedFrom.empty() && !item.output)
        total = item.declared ? area(*item.declared) : 0;
    else
        for (uint32_t source : item.derivedFrom) {
            total += decodedPixels(items, source, known, depth + 1);
            if (total > StillImage::maxSourcePixels) break;
        }
    known[id] = total;
    return total;
}

std::string sizeText(const PictureSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

} // namespace

std::optional<PictureSize> hevcCodedSize(std::span<const uint8_t> hvcC) {
    ByteReader reader(hvcC);
    reader.skip(22);
    const int arrays = reader.u8();
    std::optional<PictureSize> largest;
    for (int i = 0; i < arrays && !reader.failed(); ++i) {
        const int nalType = reader.u8() & 0x3F;
        const int count = reader.u16();
        for (int n = 0; n < count && !reader.failed(); ++n) {
            const auto nal = reader.bytes(reader.u16());
            if (nalType != 33 || reader.failed()) continue;
            if (const auto size = spsPictureSize(nal))
                if (!largest || area(*size) > area(*largest)) largest = size;
        }
    }
    return largest;
}

void checkHeifCodedSizes(const std::filesystem::path& file) {
    const auto items = readItems(file, metaBox(file));
    std::map<uint32_t, int64_t> known;
    for (const auto& [id, item] : items) {
        for (const auto& [what, size] :
             {std::pair("HEVC picture", item.coded), std::pair("canvas", item.output)}) {
            if (!size) continue;
            if (size->width > StillImage::maxSourceSide || size->height > StillImage::maxSourceSide)
                throw StillImageError(file,
                                      std::string(what) + " of " + sizeText(*size) + " pixels is too large");
            // Coded pictures are padded to whole coding blocks, canvases equal the declared size.
            if (item.declared && (size->width > 2 * item.declared->width + 64 ||
                                  size->height > 2 * item.declared->height + 64))
                throw StillImageError(file, std::string(what) + " of " + sizeText(*size) + " pixels where " +
                                                sizeText(*item.declared) + " are declared");
        }
        if (decodedPixels(items, id, known) > StillImage::maxSourcePixels)
            throw StillImageError(file, "image too large to decode");
    }
}

} // namespace vexa::image
