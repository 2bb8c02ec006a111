/*
 * Reads the track tables of an MP4 file and works out where each sample lies and when it plays.
 * tracks finds the moov box, loads its body into memory and hands it to parseMoov, which runs
 * parseTrak on each trak. Box ranges are offsets into that buffer, whereas sample offsets are
 * positions in the file, used later by read. Entry counts stated in the tables are cut to the
 * bytes present or to a limit before memory is reserved. A trak lacking a required box or header
 * field is left out of the result.
 */
#include "Telemetry/MP4Reader.h"

#include "Core/VexaError.h"
#include "platform/format/ByteReader.h"
#include "platform/format/IsoBoxes.h"
#include "platform/format/UTF8Text.h"

#include <algorithm>
#include <array>

namespace vexa {

namespace {

using ByteSpan = std::span<const std::uint8_t>;
using Range = MP4Reader::Range;

std::string fourCC(ByteSpan bytes) {
    return format::utf8WithReplacement(bytes.first(std::min<std::size_t>(4, bytes.size())));
}

std::string fourCC(std::uint32_t type) {
    const std::array<std::uint8_t, 4> bytes{std::uint8_t(type >> 24), std::uint8_t(type >> 16),
                                            std::uint8_t(type >> 8), std::uint8_t(type)};
    return fourCC(ByteSpan(bytes));
}

format::ByteReader readerOver(ByteSpan bytes, Range range) {
    return format::ByteReader(bytes.subspan(range.lowerBound, range.size()));
}

std::optional<Range> childOf(ByteSpan bytes, Range range, std::initializer_list<std::string_view> path) {
    return MP4Reader::child(bytes, range, std::span(path.begin(), path.size()));
}

// Sample sizes either all alike or one per sample, cut to what the table holds.
struct SampleSizes {
    std::uint32_t constant = 0;
    std::size_t count = 0;
    std::vector<std::uint32_t> list;

    std::uint32_t operator[](std::size_t i) const { return constant != 0 ? constant : list[i]; }
};

SampleSizes readStsz(format::ByteReader r, std::size_t limit) {
    SampleSizes sizes;
    r.skip(4);
    const std::uint32_t sampleSize = r.u32();
    const std::uint32_t count = r.u32();
    if (r.failed()) return sizes;
    if (sampleSize != 0) {
        sizes.constant = sampleSize;
        // No table bytes back this count, so `limit` is what stops a huge stated number from
        // producing as many samples.
        sizes.count = std::min<std::size_t>(count, limit);
        return sizes;
    }
    sizes.count = std::min({std::size_t{count}, r.remaining() / 4, limit});
    sizes.list.reserve(sizes.count);
    for (std::size_t i = 0; i < sizes.count; ++i)
        sizes.list.push_back(r.u32());
    return sizes;
}

SampleSizes readStz2(format::ByteReader r, std::size_t limit) {
    SampleSizes sizes;
    r.skip(7);
    const std::uint8_t fieldSize = r.u8();
    const std::uint32_t count = r.u32();
    if (r.failed()) return sizes;
    const std::size_t available = fieldSize == 8    ? r.remaining()
                                  : fieldSize == 16 ? r.remaining() / 2
                                                    : r.remaining() * 2;
    sizes.count = std::min({std::size_t{count}, available, limit});
    sizes.list.reserve(sizes.count);
    for (std::size_t i = 0; i < sizes.count; ++i) {
        if (fieldSize == 8)
            sizes.list.push_back(r.u8());
        else if (fieldSize == 16)
            sizes.list.push_back(r.u16());
        else {
            // Field sizes other than 8 and 16 are read as 4 bits, high half first, and the inner
            // increment counts the low half. With count 3, the hex bytes 12 30 give 1, 2, 3, and
            // the last low half is ignored.
            const std::uint8_t byte = r.u8();
            sizes.list.push_back(byte >> 4);
            if (++i < sizes.count) sizes.list.push_back(byte & 0x0F);
        }
    }
    return sizes;
}

// A table's entry count, cut to the entries that its body holds.
std::size_t entryCount(format::ByteReader& r, std::size_t entrySize) {
    // Passes version and flags. The reader is taken by reference so that the caller goes on at the
    // first entry.
    r.skip(4);
    const std::uint32_t count = r.u32();
    return r.failed() ? 0 : std::min<std::size_t>(count, r.remaining() / entrySize);
}

std::vector<std::uint64_t> readChunkOffsets(format::ByteReader r, bool wide) {
    const std::size_t count = entryCount(r, wide ? 8 : 4);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        offsets.push_back(wide ? r.u64() : r.u32());
    return offsets;
}

// Pairs of 32-bit fields: (first chunk, samples per chunk) for stsc, whose
// third field is skipped, or (sample count, delta) for stts.
std::vector<std::array<std::uint32_t, 2>> readPairs(format::ByteReader r, std::size_t entrySize) {
    const std::size_t count = entryCount(r, entrySize);
    std::vector<std::array<std::uint32_t, 2>> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Braced initialisation evaluates left to right, so the two fields are read in file order.
        entries.push_back({r.u32(), r.u32()});
        r.skip(entrySize - 8);
    }
    return entries;
}

// The 32-bit field after a full box's version byte: at `offset` for version 0,
// `offset + 8` for version 1 (64-bit times before it).
std::optional<std::uint32_t> versionedField(format::ByteReader r, std::size_t offset) {
    const auto header = format::readFullBoxHeader(r);
    // Version 1 widens the creation and modification times from 4 to 8 bytes each, which moves the
    // field after them by 8: position 12 becomes 20. The track ID in tkhd and the timescale in
    // mdhd both come right after these times.
    r.seek(header.version == 1 ? offset + 8 : offset);
    const std::uint32_t value = r.u32();
    if (r.failed()) return std::nullopt;
    return value;
}

} // namespace

std::vector<MP4Reader::Box> MP4Reader::boxes(ByteSpan bytes, Range range) {
    // Clipping keeps the subspan valid when the range reaches past the buffer. Positions found in
    // the slice are moved back by lowerBound, so a returned body can serve as the range of the
    // next search.
    const std::size_t end = std::min(range.upperBound, bytes.size());
    if (range.lowerBound >= end) return {};
    std::vector<Box> result;
    for (const format::IsoBox& box :
         format::intactBoxes(bytes.subspan(range.lowerBound, end - range.lowerBound)))
        result.push_back(
            {fourCC(box.type),
             {range.lowerBound + std::size_t(box.bodyOffset()), range.lowerBound + std::size_t(box.end())}});
    return result;
}

std::optional<MP4Reader::Range> MP4Reader::child(ByteSpan bytes, Range range,
                                                 std::span<const std::string_view> path) {
    // Each step searches inside the body found before it, and the first box of a type wins. An
    // empty path returns the range itself.
    Range current = range;
    for (const std::string_view type : path) {
        const auto found = boxes(bytes, current);
        const auto box =
            std::find_if(found.begin(), found.end(), [&](const Box& b) { return b.type == type; });
        if (box == found.end()) return std::nullopt;
        current = box->body;
    }
    return current;
}

std::vector<MP4Track> MP4Reader::parseMoov(ByteSpan moov) {
    std::vector<MP4Track> tracks;
    for (const Box& box : boxes(moov, {0, moov.size()}))
        if (box.type == "trak")
            if (auto track = parseTrak(moov, box.body)) tracks.push_back(std::move(*track));
    return tracks;
}

std::optional<MP4Track> MP4Reader::parseTrak(ByteSpan moov, Range trak) {
    const auto tkhd = childOf(moov, trak, {"tkhd"});
    const auto mdia = childOf(moov, trak, {"mdia"});
    if (!tkhd || !mdia) return std::nullopt;
    const auto mdhd = childOf(moov, *mdia, {"mdhd"});
    const auto hdlr = childOf(moov, *mdia, {"hdlr"});
    const auto stbl = childOf(moov, *mdia, {"minf", "stbl"});
    if (!mdhd || !hdlr || !stbl) return std::nullopt;

    const auto trackID = versionedField(readerOver(moov, *tkhd), 12);
    const auto timescale = versionedField(readerOver(moov, *mdhd), 12);
    format::ByteReader handlerReader = readerOver(moov, *hdlr);
    handlerReader.skip(8);
    const auto handler = handlerReader.bytes(4);
    // A header cut short is a broken track, not a track with made-up values.
    if (!trackID || !timescale || *timescale == 0 || handlerReader.failed()) return std::nullopt;

    MP4Track track;
    track.trackID = *trackID;
    track.timescale = *timescale;
    track.handler = fourCC(handler);

    std::vector<Box> tables = boxes(moov, *stbl);
    const auto table = [&](std::string_view type) -> std::optional<format::ByteReader> {
        const auto box =
            std::find_if(tables.begin(), tables.end(), [&](const Box& b) { return b.type == type; });
        if (box == tables.end()) return std::nullopt;
        return readerOver(moov, box->body);
    };

    if (auto stsd = table("stsd"); stsd && stsd->size() >= 16) {
        // Version and flags, the entry count and the first entry's size take 4 bytes each; the
        // entry's format code follows. The size test ensures that all 16 bytes exist.
        stsd->skip(12);
        track.format = fourCC(stsd->bytes(4));
    }

    const std::size_t limit = baseSampleLimit + moov.size();
    SampleSizes sizes;
    if (auto stsz = table("stsz"))
        sizes = readStsz(*stsz, limit);
    else if (auto stz2 = table("stz2"))
        sizes = readStz2(*stz2, limit);

    std::vector<std::uint64_t> chunks;
    if (auto stco = table("stco"))
        chunks = readChunkOffsets(*stco, false);
    else if (auto co64 = table("co64"))
        chunks = readChunkOffsets(*co64, true);

    std::vector<std::array<std::uint32_t, 2>> stsc, stts;
    if (auto box = table("stsc")) stsc = readPairs(*box, 12);
    if (auto box = table("stts")) stts = readPairs(*box, 8);

    if (!stsc.empty()) {
        // A constant-size count is not backed by table bytes, so in that case memory grows with
        // the samples actually placed.
        if (sizes.constant == 0) track.samples.reserve(sizes.count);
        std::size_t entry = 0, s = 0;
        // Chunk numbers start at 1, and an stsc entry holds from its first chunk until the next
        // entry's. With entries (1, 3) and (3, 2), chunks 1 and 2 take 3 samples each and later
        // ones 2. The walk ends when chunks or sizes run out.
        for (std::size_t n = 1; n <= chunks.size() && s < sizes.count; ++n) {
            while (entry + 1 < stsc.size() && stsc[entry + 1][0] <= n)
                ++entry;
            // Samples lie back to back in a chunk: at offset 1000 with sizes 10 and 20 they start
            // at 1000 and 1010.
            std::uint64_t offset = chunks[n - 1];
            for (std::uint32_t k = 0; k < stsc[entry][1] && s < sizes.count; ++k, ++s) {
                track.samples.push_back({offset, sizes[s], 0, 0});
                offset += sizes[s];
            }
        }
    }

    // Durations: each stts entry repeats its delta; past the table the last
    // delta goes on.
    std::uint32_t lastDelta = 0;
    // An entry with sample count 0 describes no sample, so its delta is passed over; with no
    // usable entry the delta stays 0.
    for (auto it = stts.rbegin(); it != stts.rend(); ++it)
        if ((*it)[0] != 0) {
            lastDelta = (*it)[1];
            break;
        }
    std::size_t entry = 0;
    std::uint32_t usedInEntry = 0;
    // Time is summed in whole ticks and divided per sample, so rounding does not build up. With
    // timescale 1000 and entries (2, 1000) and (1, 500), four samples start at 0, 1, 2 and 2.5
    // seconds, the last one reusing delta 500.
    std::uint64_t ticks = 0;
    const double timescaleValue = track.timescale;
    for (MP4Sample& sample : track.samples) {
        while (entry < stts.size() && usedInEntry >= stts[entry][0]) {
            ++entry;
            usedInEntry = 0;
        }
        std::uint32_t delta = lastDelta;
        if (entry < stts.size()) {
            delta = stts[entry][1];
            ++usedInEntry;
        }
        sample.time = static_cast<double>(ticks) / timescaleValue;
        sample.duration = delta / timescaleValue;
        ticks += delta;
    }
    return track;
}

std::vector<MP4Track> MP4Reader::tracks(const std::filesystem::path& file) {
    const format::ReadHandle handle(file);
    format::IsoBoxWalker walker(handle);
    if (const auto moov = format::firstBox(walker, format::isoType("moov"))) {
        // The cap bounds the memory that a stated moov size can claim. An empty read ends in the
        // same error as a missing moov.
        const auto body = handle.read(moov->bodyOffset(), std::min(moov->bodySize(), maxMoovBytes));
        if (!body.empty()) return parseMoov(body);
    }
    throw VexaError::invalidFile(file, "no moov box");
}

// The offset is a position in the file, so the handle must belong to the file that the sample was
// read from.
std::vector<std::uint8_t> MP4Reader::read(const MP4Sample& sample, const format::ReadHandle& handle) {
    return handle.read(sample.offset, sample.size);
}

} // namespace vexa
