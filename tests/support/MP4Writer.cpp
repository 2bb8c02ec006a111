/*
 * Writes MP4 files from samples held in memory. BoxBytes appends big-endian fields, box() and
 * fullBox() wrap them in headers, and the helpers below nest these into each track's description.
 * writeMP4() first fixes the order of all samples and from it their file offsets, since the index
 * needs them. The samples are then written ahead of that index, to a partial file that takes the
 * final name once complete.
 */
#include "support/MP4Writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <stdexcept>
#include <string>

namespace vexa::test {

BoxBytes& BoxBytes::u8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
}
// Puts the high byte first; the wider writers split their value in the same way, so every number
// comes out big-endian.
BoxBytes& BoxBytes::u16(std::uint16_t value) {
    return u8(std::uint8_t(value >> 8)).u8(std::uint8_t(value));
}
BoxBytes& BoxBytes::u32(std::uint32_t value) {
    return u16(std::uint16_t(value >> 16)).u16(std::uint16_t(value));
}
BoxBytes& BoxBytes::u64(std::uint64_t value) {
    return u32(std::uint32_t(value >> 32)).u32(std::uint32_t(value));
}
// Always appends four bytes: a shorter code is padded with spaces, a longer one cut.
BoxBytes& BoxBytes::fourCC(std::string_view code) {
    for (std::size_t i = 0; i < 4; ++i)
        u8(i < code.size() ? std::uint8_t(code[i]) : std::uint8_t(' '));
    return *this;
}
BoxBytes& BoxBytes::zeros(std::size_t count) {
    data_.insert(data_.end(), count, 0);
    return *this;
}
BoxBytes& BoxBytes::bytes(std::span<const std::uint8_t> data) {
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}

// The size counts its own eight header bytes, so a body of 4 bytes gives 12. It has 32 bits, which
// is why writeMP4() makes the mdat header itself.
std::vector<std::uint8_t> box(std::string_view type, std::span<const std::uint8_t> body) {
    BoxBytes b;
    b.u32(std::uint32_t(8 + body.size())).fourCC(type).bytes(body);
    return b.data();
}

std::vector<std::uint8_t> box(std::string_view type,
                              std::initializer_list<std::vector<std::uint8_t>> children) {
    BoxBytes body;
    for (const auto& child : children)
        body.bytes(child);
    return box(type, body.data());
}

std::vector<std::uint8_t> fullBox(std::string_view type, std::uint8_t version, std::uint32_t flags,
                                  std::span<const std::uint8_t> body) {
    BoxBytes b;
    // One version byte and the low 24 bits of the flags share the first four bytes; higher flag
    // bits are dropped.
    b.u8(version).u8(std::uint8_t(flags >> 16)).u16(std::uint16_t(flags)).bytes(body);
    return box(type, b.data());
}

namespace {

constexpr std::uint32_t movieTimescale = 1000;

// The identity transform: 0x10000 is 1.0 in 16.16 fixed point, and the last entry is 1.0 in 2.30.
void matrix(BoxBytes& b) {
    for (const std::uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u})
        b.u32(value);
}

std::uint64_t trackTicks(const MP4WriterTrack& track) {
    return std::accumulate(track.durations.begin(), track.durations.end(), std::uint64_t{0});
}

std::uint32_t movieDuration(const MP4WriterTrack& track) {
    // Rounds down to whole milliseconds: 3003 ticks at 30000 a second give 100. The timescale must
    // not be zero, which writeMP4() checks first.
    return std::uint32_t(trackTicks(track) * movieTimescale / track.timescale);
}

std::vector<std::uint8_t> sampleEntry(const MP4WriterTrack& track) {
    BoxBytes b;
    b.zeros(6).u16(1); // reserved, data reference index
    if (track.kind == MP4WriterTrack::Kind::metadata) {
        b.u32(0);
        return box("gpmd", b.data());
    }
    b.zeros(16).u16(std::uint16_t(track.width)).u16(std::uint16_t(track.height));
    // Both resolutions are 72 dpi in 16.16 fixed point, and the closing 1 is the number of frames
    // in a sample.
    b.u32(0x00480000).u32(0x00480000).u32(0).u16(1);
    b.zeros(32).u16(0x18).u16(0xFFFF);
    b.bytes(box("avcC", track.avcC));
    return box("avc1", b.data());
}

std::vector<std::uint8_t> sampleTable(const MP4WriterTrack& track, std::span<const std::uint64_t> offsets) {
    BoxBytes stsd;
    stsd.u32(1).bytes(sampleEntry(track));

    BoxBytes stts;
    // Equal neighbouring durations are merged into runs of count and duration: 1001, 1001, 1000
    // become (2, 1001) and (1, 1000).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const std::uint32_t d : track.durations) {
        if (!runs.empty() && runs.back().second == d)
            ++runs.back().first;
        else
            runs.push_back({1, d});
    }
    stts.u32(std::uint32_t(runs.size()));
    for (const auto& [count, delta] : runs)
        stts.u32(count).u32(delta);

    BoxBytes stsz;
    // The leading zero says that the samples have no common size, so a size for each one follows.
    stsz.u32(0).u32(std::uint32_t(track.samples.size()));
    for (const auto& sample : track.samples)
        stsz.u32(std::uint32_t(sample.size()));

    // One sample per chunk.
    BoxBytes stsc;
    // A single entry, starting at chunk 1, holds for all chunks after it too. This is what lets
    // the chunk offsets below be simply the sample offsets.
    stsc.u32(1).u32(1).u32(1).u32(1);

    // One offset beyond 32 bits switches the whole table to 64-bit entries, and the box type below
    // must change with it. The empty check comes first because an empty range has no largest
    // element to read.
    const bool wide = !offsets.empty() && *std::max_element(offsets.begin(), offsets.end()) > 0xFFFFFFFFu;
    BoxBytes chunks;
    chunks.u32(std::uint32_t(offsets.size()));
    for (const std::uint64_t offset : offsets)
        wide ? chunks.u64(offset) : chunks.u32(std::uint32_t(offset));

    BoxBytes body;
    body.bytes(fullBox("stsd", 0, 0, stsd.data())).bytes(fullBox("stts", 0, 0, stts.data()));
    if (track.kind == MP4WriterTrack::Kind::video) {
        BoxBytes stss;
        std::vector<std::uint32_t> keys;
        // Sample numbers start at 1 in the file: key frames at indexes 0 and 30 are listed as 1
        // and 31.
        for (std::size_t i = 0; i < track.keyFrames.size(); ++i)
            if (track.keyFrames[i]) keys.push_back(std::uint32_t(i + 1));
        stss.u32(std::uint32_t(keys.size()));
        for (const std::uint32_t key : keys)
            stss.u32(key);
        body.bytes(fullBox("stss", 0, 0, stss.data()));
    }
    body.bytes(fullBox("stsc", 0, 0, stsc.data())).bytes(fullBox("stsz", 0, 0, stsz.data()));
    body.bytes(fullBox(wide ? "co64" : "stco", 0, 0, chunks.data()));
    return box("stbl", body.data());
}

std::vector<std::uint8_t> trak(const MP4WriterTrack& track, std::uint32_t id, std::uint32_t created,
                               std::span<const std::uint64_t> offsets) {
    const bool video = track.kind == MP4WriterTrack::Kind::video;
    BoxBytes tkhd;
    // This duration is in the movie's timescale, while the one in mdhd below is in the track's own
    // ticks.
    tkhd.u32(created).u32(created).u32(id).u32(0).u32(movieDuration(track)).zeros(8);
    tkhd.u16(0).u16(0).u16(0).u16(0);
    matrix(tkhd);
    // Sizes are 16.16 fixed point, so 1920 is stored as 1920 << 16; a metadata track has no size.
    tkhd.u32(video ? std::uint32_t(track.width) << 16 : 0).u32(video ? std::uint32_t(track.height) << 16 : 0);

    BoxBytes mdhd;
    mdhd.u32(created).u32(created).u32(track.timescale).u32(std::uint32_t(trackTicks(track)));
    mdhd.u16(0x55C4).u16(0); // "und"

    BoxBytes hdlr;
    hdlr.u32(0).fourCC(video ? "vide" : "meta").zeros(12);
    const std::string_view name = video ? "VideoHandler" : "CameraMetadata";
    hdlr.bytes(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())).u8(0);

    BoxBytes vmhd;
    vmhd.zeros(8);
    BoxBytes dref;
    // Flag 1 says that the media lies in this same file, so the entry carries no location.
    dref.u32(1).bytes(fullBox("url ", 0, 1, {}));
    const auto header = video ? fullBox("vmhd", 0, 1, vmhd.data()) : fullBox("nmhd", 0, 0, {});
    const auto minf =
        box("minf", {header, box("dinf", {fullBox("dref", 0, 0, dref.data())}), sampleTable(track, offsets)});
    const auto mdia =
        box("mdia", {fullBox("mdhd", 0, 0, mdhd.data()), fullBox("hdlr", 0, 0, hdlr.data()), minf});
    // Flags 3 mark the track as enabled and used in the movie.
    return box("trak", {fullBox("tkhd", 0, 3, tkhd.data()), mdia});
}

} // namespace

// Every sample needs a duration, and in video tracks a key frame mark as well; metadata tracks may
// leave the marks out. Inconsistent tracks are refused before anything touches the disk.
void writeMP4(const std::filesystem::path& file, std::span<const MP4WriterTrack> tracks, Date creationTime) {
    for (const auto& track : tracks)
        if (track.samples.size() != track.durations.size() || track.timescale == 0 ||
            (track.kind == MP4WriterTrack::Kind::video && track.keyFrames.size() != track.samples.size()))
            throw std::invalid_argument("MP4 track description is inconsistent");

    // Samples in order of their start times, so a player reads forward.
    struct Entry {
        double time;
        std::size_t track;
        std::size_t index;
    };
    std::vector<Entry> order;
    std::uint64_t mdatBytes = 0;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        std::uint64_t ticks = 0;
        for (std::size_t i = 0; i < tracks[t].samples.size(); ++i) {
            // Times are compared in seconds because each track counts in its own timescale.
            order.push_back({double(ticks) / tracks[t].timescale, t, i});
            ticks += tracks[t].durations[i];
            mdatBytes += tracks[t].samples[i].size();
        }
    }
    // Stability keeps samples with equal times in track order, and those of one track in sequence
    // even when a duration is zero.
    std::stable_sort(order.begin(), order.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });

    BoxBytes ftyp;
    ftyp.fourCC("mp41").u32(0x20130327).fourCC("mp41").fourCC("isom");
    const auto ftypBox = box("ftyp", ftyp.data());
    // The 32-bit size must hold the payload and its 8-byte header. Beyond that the size field is 1
    // and the real size follows in 64 bits, making the header 16 bytes.
    const bool largeMdat = mdatBytes + 8 > 0xFFFFFFFFu;
    BoxBytes mdatHeader;
    if (largeMdat)
        mdatHeader.u32(1).fourCC("mdat").u64(mdatBytes + 16);
    else
        mdatHeader.u32(std::uint32_t(mdatBytes + 8)).fourCC("mdat");

    std::vector<std::vector<std::uint64_t>> offsets(tracks.size());
    for (std::size_t t = 0; t < tracks.size(); ++t)
        offsets[t].resize(tracks[t].samples.size());
    // Offsets count from the start of the file, so they begin after ftyp and the mdat header. The
    // writing loop below must follow the same order, or the index would point at the wrong bytes.
    std::uint64_t position = ftypBox.size() + mdatHeader.size();
    for (const Entry& e : order) {
        offsets[e.track][e.index] = position;
        position += tracks[e.track].samples[e.index].size();
    }

    // MP4 counts seconds from 1904, which is 2082844800 seconds before 1970. The clamp then keeps
    // dates outside the 32-bit field at its nearest end instead of letting them wrap.
    const auto seconds1904 =
        std::chrono::duration_cast<std::chrono::seconds>(creationTime.time_since_epoch()).count() +
        2082844800LL;
    const std::uint32_t created = std::uint32_t(std::clamp<long long>(seconds1904, 0, 0xFFFFFFFFLL));
    // The movie lasts as long as its longest track.
    std::uint32_t duration = 0;
    for (const auto& track : tracks)
        duration = std::max(duration, movieDuration(track));
    BoxBytes mvhd;
    mvhd.u32(created).u32(created).u32(movieTimescale).u32(duration).u32(0x10000).u16(0x100).zeros(10);
    matrix(mvhd);
    // The last field is the next free track ID; tracks are numbered from 1, so two tracks give 3.
    mvhd.zeros(24).u32(std::uint32_t(tracks.size() + 1));
    BoxBytes moov;
    moov.bytes(fullBox("mvhd", 0, 0, mvhd.data()));
    for (std::size_t t = 0; t < tracks.size(); ++t)
        moov.bytes(trak(tracks[t], std::uint32_t(t + 1), created, offsets[t]));

    // The partial file lies beside the target, so the final rename stays within one folder and
    // replaces an older file only after complete success.
    auto temporary = file;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const auto write = [&](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        };
        write(ftypBox);
        write(mdatHeader.data());
        for (const Entry& e : order)
            write(tracks[e.track].samples[e.index]);
        write(box("moov", moov.data()));
        // Closing before the check brings errors of the last buffered bytes into the stream's
        // state, and releases the file before it is removed or renamed.
        out.close();
        if (!out) {
            std::filesystem::remove(temporary);
            throw std::runtime_error("cannot write " + file.string());
        }
    }
    std::filesystem::rename(temporary, file);
}

} // namespace vexa::test
