/*
 * Builds small movies in memory, box by box, and checks how MP4Reader turns them into tracks and
 * samples. A Tables value says which sample tables a track carries, trak() wraps them in the
 * nesting of a track box, and parsed() hands the result straight to parseMoov(), from which
 * offsets() and sizes() pick single fields to compare. Further down, whole files are written to a
 * temporary folder so that the search for the moov box is covered too. The closing tests read a
 * real camera movie, first intact and then cut short or with inflated counts.
 */
#include "Telemetry/MP4Reader.h"

#include "Core/VexaError.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MP4Writer.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using test::box;
using test::BoxBytes;
using test::fullBox;
using Bytes = std::vector<std::uint8_t>;

// The sample tables of one test track; absent tables are left out.
struct Tables {
    // Written into tkhd and mdhd alike; trak() picks the layout of both bodies from it.
    std::uint8_t version = 0;
    std::uint32_t timescale = 1000;
    std::optional<Bytes> stsz, stz2, stco, co64, stsc, stts;
};

// Table bodies in these tests start after the version and flags, which trak() adds through
// fullBox(), so the first value here is the table's own first field.
Bytes u32s(std::initializer_list<std::uint32_t> values) {
    BoxBytes b;
    for (auto v : values)
        b.u32(v);
    return b.data();
}

// Nests the boxes from the inside out, because each box needs its finished content to know its
// size. The sample tables are optional, while the headers, the handler and the sample description
// are always written.
Bytes trak(const Tables& t, std::uint32_t trackID = 7) {
    BoxBytes tkhd, mdhd, hdlr, stsd;
    // Version 1 stores creation and modification time as 64-bit values, so 16 bytes precede the
    // track ID instead of 8. A reader that ignored the version would take the ID from the wrong
    // place.
    if (t.version == 1)
        tkhd.zeros(16).u32(trackID).zeros(70);
    else
        tkhd.zeros(8).u32(trackID).zeros(68);
    // The same shift applies here: the timescale follows two times of 8 bytes each in version 1
    // and of 4 bytes each in version 0.
    if (t.version == 1)
        mdhd.zeros(16).u32(t.timescale).zeros(12);
    else
        mdhd.zeros(8).u32(t.timescale).zeros(8);
    hdlr.u32(0).fourCC("meta").zeros(13);
    // One entry of 16 bytes: its size, its format and 8 bytes of filler. The size counts itself
    // and the format, so 4 + 4 + 8 must stay 16.
    stsd.u32(1).u32(16).fourCC("gpmd").zeros(8);
    BoxBytes stbl;
    stbl.bytes(fullBox("stsd", 0, 0, stsd.data()));
    // Pointers to the optionals avoid copying the tables and let the loop below skip the absent
    // ones. Tests may set stsz together with stz2, or stco together with co64, to see which one
    // wins.
    const std::pair<const char*, const std::optional<Bytes>*> tables[] = {
        {"stsz", &t.stsz}, {"stz2", &t.stz2}, {"stco", &t.stco},
        {"co64", &t.co64}, {"stsc", &t.stsc}, {"stts", &t.stts}};
    for (const auto& [type, body] : tables)
        if (*body) stbl.bytes(fullBox(type, 0, 0, **body));
    return box("trak",
               {fullBox("tkhd", t.version, 3, tkhd.data()),
                box("mdia", {fullBox("mdhd", t.version, 0, mdhd.data()), fullBox("hdlr", 0, 0, hdlr.data()),
                             box("minf", {box("stbl", stbl.data())})})});
}

// Uses EXPECT and an empty track rather than ASSERT, because googletest's ASSERT macros work only
// in functions returning void. A wrong track count is thus reported without indexing an empty
// vector.
MP4Track parsed(const Tables& t) {
    const auto moov = trak(t);
    // parseMoov() takes the content of a moov box without its header, so a bare trak box is
    // enough.
    const auto tracks = MP4Reader::parseMoov(moov);
    EXPECT_EQ(tracks.size(), 1u);
    return tracks.empty() ? MP4Track{} : tracks[0];
}

std::vector<std::uint64_t> offsets(const MP4Track& track) {
    std::vector<std::uint64_t> result;
    for (const auto& s : track.samples)
        result.push_back(s.offset);
    return result;
}

std::vector<std::uint32_t> sizes(const MP4Track& track) {
    std::vector<std::uint32_t> result;
    for (const auto& s : track.samples)
        result.push_back(s.size);
    return result;
}

TEST(MP4Reader, ReadsTrackHeadersOfBothVersions) {
    // The expected values are the same for both versions; 90000 differs from the default
    // timescale, so it has to come from mdhd.
    for (const std::uint8_t version : {0, 1}) {
        Tables t;
        t.version = version;
        t.timescale = 90000;
        const auto track = parsed(t);
        EXPECT_EQ(track.trackID, 7u) << int(version);
        EXPECT_EQ(track.timescale, 90000u);
        EXPECT_EQ(track.handler, "meta");
        EXPECT_EQ(track.format, "gpmd");
        EXPECT_TRUE(track.samples.empty()); // no stsc
    }
}

TEST(MP4Reader, TracksWithZeroTimescaleOrMissingBoxesAreLeftOut) {
    Tables zero;
    zero.timescale = 0;
    BoxBytes moov;
    // Three tracks in a row: one with timescale 0, one holding nothing but a tkhd, and a complete
    // one with ID 9. The good one comes last, which shows that a rejected track does not end the
    // walk.
    moov.bytes(trak(zero)).bytes(box("trak", {box("tkhd", Bytes(20, 0))})).bytes(trak(Tables{}, 9));
    const auto tracks = MP4Reader::parseMoov(moov.data());
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0].trackID, 9u);
}

TEST(MP4Reader, PlacesSamplesInChunks) {
    Tables t;
    // A leading 0 means that sizes are listed one by one; 6 is their count.
    t.stsz = u32s({0, 6, 10, 20, 30, 40, 50, 60});
    t.stco = u32s({4, 1000, 2000, 3000, 4000});
    // Two entries of first chunk, samples per chunk and description index. Chunks 1 and 2 hold two
    // samples each, and from chunk 3 on there is one. The second sample of a chunk starts where
    // the first ends: 1000 + 10 = 1010 and 2000 + 30 = 2030.
    t.stsc = u32s({2, 1, 2, 1, 3, 1, 1});
    const auto track = parsed(t);
    EXPECT_EQ(offsets(track), (std::vector<std::uint64_t>{1000, 1010, 2000, 2030, 3000, 4000}));
    EXPECT_EQ(sizes(track), (std::vector<std::uint32_t>{10, 20, 30, 40, 50, 60}));
}

TEST(MP4Reader, SampleSizeTables) {
    struct Case {
        const char* name;
        Tables tables;
        std::vector<std::uint32_t> sizes;
    };
    const Bytes chunk = u32s({1, 100});
    // Room for ten samples in the single chunk, more than any case supplies, so the size table
    // alone decides how many samples come out.
    const Bytes bigChunk = u32s({1, 1, 10, 1});
    std::vector<Case> cases;
    {
        Tables t;
        // A first word other than 0 is the size shared by all samples, and no list follows: three
        // samples of 1000 bytes.
        t.stsz = u32s({1000, 3});
        t.stco = chunk;
        t.stsc = bigChunk;
        cases.push_back({"one size for all", t, {1000, 1000, 1000}});
    }
    {
        Tables t;
        t.stsz = u32s({0, 5, 7, 8}); // claims five, holds two
        t.stco = chunk;
        t.stsc = bigChunk;
        cases.push_back({"count beyond the body", t, {7, 8}});
    }
    {
        Tables t;
        BoxBytes stz2;
        // Three reserved bytes, the field width in bits and the count come first. With 4-bit
        // fields each byte holds two sizes, the high half first, so 0x12 0x34 reads as 1, 2, 3, 4.
        stz2.zeros(3).u8(4).u32(4).u8(0x12).u8(0x34);
        t.stz2 = stz2.data();
        t.stco = chunk;
        t.stsc = bigChunk;
        cases.push_back({"4-bit fields", t, {1, 2, 3, 4}});
    }
    {
        Tables t;
        BoxBytes stz2;
        // A valid table of two 16-bit sizes, so a reader preferring stz2 would return 300 and 400
        // instead of 9.
        stz2.zeros(3).u8(16).u32(2).u16(300).u16(400);
        t.stz2 = stz2.data();
        t.stsz = u32s({9, 1}); // stsz wins
        t.stco = chunk;
        t.stsc = bigChunk;
        cases.push_back({"stsz before stz2", t, {9}});
    }
    for (const auto& c : cases)
        EXPECT_EQ(sizes(parsed(c.tables)), c.sizes) << c.name;
}

TEST(MP4Reader, PrefersStcoOverCo64) {
    Tables t;
    t.stsz = u32s({4, 1});
    t.stsc = u32s({1, 1, 1, 1});
    t.stco = u32s({1, 77});
    BoxBytes co64;
    // 0x100000000 is the first offset that no longer fits in 32 bits, so a truncated read would
    // give 0.
    co64.u32(1).u64(0x100000000ull);
    t.co64 = co64.data();
    EXPECT_EQ(offsets(parsed(t)), (std::vector<std::uint64_t>{77}));
    // With stco gone, the same track must fall back to co64.
    t.stco.reset();
    EXPECT_EQ(offsets(parsed(t)), (std::vector<std::uint64_t>{0x100000000ull}));
}

TEST(MP4Reader, TimesRepeatTheLastDelta) {
    Tables t;
    t.stsz = u32s({1, 4});
    t.stco = u32s({1, 0});
    t.stsc = u32s({1, 1, 4, 1});
    // One entry: two samples of 100 units, which at the timescale of 1000 is 0.1 s each. The track
    // has four samples, so the last two go on with the same delta and start at 0.2 and 0.3 s.
    t.stts = u32s({1, 2, 100});
    const auto track = parsed(t);
    ASSERT_EQ(track.samples.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(track.samples[i].time, 0.1 * double(i));
        EXPECT_DOUBLE_EQ(track.samples[i].duration, 0.1);
    }
    // Without any time table the samples are still listed, with time and duration 0.
    t.stts.reset();
    for (const auto& s : parsed(t).samples)
        EXPECT_EQ(std::pair(s.time, s.duration), std::pair(0.0, 0.0));
}

TEST(MP4Reader, HugeDeclaredCountsDoNotAllocateOrLoop) {
    Tables t;
    t.stsz = u32s({1, 0xFFFFFFFF}); // four billion one-byte samples
    t.stco = u32s({0xFFFFFFFF, 0}); // count far beyond the body
    // One real entry that claims 0xFFFFFFFF samples for the chunk. Together with the shared size
    // of 1, which needs no list, nothing in the tables themselves bounds the number of samples.
    t.stsc = u32s({0xFFFFFFFF, 1, 0xFFFFFFFF, 1});
    t.stts = u32s({0xFFFFFFFF, 0xFFFFFFFF, 1});
    const auto track = parsed(t);
    // The sample count has to be held by the reader's own limit rather than by the declared
    // counts. The lower bound makes sure that the table is cut down and not thrown away.
    EXPECT_LE(track.samples.size(), MP4Reader::baseSampleLimit + 4096);
    EXPECT_GE(track.samples.size(), 1u);
}

TEST(MP4Reader, BoxWalkStopsAtABoxRunningPastTheRange) {
    // The free box takes bytes 0 to 12. The wide box starts at 12 with size 1, which means that a
    // 64-bit size follows the type; its 24 bytes include that 16-byte header. The last box claims
    // 100 bytes with 12 left.
    BoxBytes bytes;
    bytes.bytes(box("free", Bytes(4, 0)))
        .u32(1)
        .fourCC("wide")
        .u64(24)
        .zeros(8)
        .u32(100)
        .fourCC("cut!")
        .zeros(4);
    const auto found = MP4Reader::boxes(bytes.data(), {0, bytes.size()});
    ASSERT_EQ(found.size(), 2u);
    // Ranges cover the content without the header: 8 to 12 for a plain header of 8 bytes, and 12 +
    // 16 = 28 to 12 + 24 = 36 for the long one.
    EXPECT_EQ(found[0], (MP4Reader::Box{"free", {8, 12}}));
    EXPECT_EQ(found[1], (MP4Reader::Box{"wide", {28, 36}}));
    // A 64-bit size beyond any index ends the walk too.
    BoxBytes hostile;
    hostile.u32(1).fourCC("huge").u64(~0ull).zeros(8);
    EXPECT_TRUE(MP4Reader::boxes(hostile.data(), {0, hostile.size()}).empty());
    const std::string_view path[] = {"free"};
    EXPECT_EQ(MP4Reader::child(bytes.data(), {0, bytes.size()}, path), (MP4Reader::Range{8, 12}));
    // An empty path descends nowhere and gives back the range it was asked about.
    EXPECT_EQ(MP4Reader::child(bytes.data(), {0, bytes.size()}, {}), (MP4Reader::Range{0, bytes.size()}));
}

// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be read at once. Opening truncates, which lets callers reuse one name in a loop.
void writeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(MP4Reader, FindsMoovAmongTopLevelBoxes) {
    test::TemporaryFolder folder;
    Tables t;
    t.stsz = u32s({3, 1});
    t.stco = u32s({1, 40});
    t.stsc = u32s({1, 1, 1, 1});
    const Bytes moov = box("moov", trak(t));
    BoxBytes moovToEnd; // size 0: runs to the end of the file
    moovToEnd.u32(0).fourCC("moov").bytes(trak(t));

    struct Case {
        const char* name;
        Bytes file;
    };
    BoxBytes plain, wide, toEnd;
    // The media data puts 100000 bytes in front of moov, so it can only be found by stepping over
    // boxes or reading far into the file.
    plain.bytes(box("ftyp", Bytes(8, 0))).bytes(box("mdat", Bytes(100000, 0xAB))).bytes(moov);
    // The 64-bit size counts its own 16-byte header as well as the 5000 bytes of content.
    wide.u32(1).fourCC("mdat").u64(16 + 5000).zeros(5000).bytes(moov);
    toEnd.bytes(box("ftyp", Bytes(8, 0))).bytes(moovToEnd.data());
    for (const Case& c : {Case{"after media data", plain.data()}, Case{"after a 64-bit box", wide.data()},
                          Case{"size 0", toEnd.data()}}) {
        writeFile(folder / "movie.mp4", c.file);
        const auto tracks = MP4Reader::tracks(folder / "movie.mp4");
        ASSERT_EQ(tracks.size(), 1u) << c.name;
        // Offset 40 comes from stco and size 3 from stsz; time and duration are 0 because the
        // track has no stts.
        EXPECT_EQ(tracks[0].samples, (std::vector<MP4Sample>{{40, 3, 0, 0}})) << c.name;
    }
}

TEST(MP4Reader, FilesWithoutMoovFailCleanly) {
    test::TemporaryFolder folder;
    BoxBytes noMoov, pastEnd, badSize;
    noMoov.bytes(box("ftyp", Bytes(8, 0))).bytes(box("mdat", Bytes(64, 0)));
    // The mdat box claims far more bytes than the file has. The moov behind it must not be found,
    // since the walk cannot step past such a box.
    pastEnd.bytes(box("ftyp", Bytes(8, 0)))
        .u32(0x7FFFFFFF)
        .fourCC("mdat")
        .zeros(16)
        .bytes(box("moov", Bytes{}));
    // A size of 4 is smaller than the 8-byte header, and stepping by it would land inside the box
    // itself.
    badSize.u32(4).fourCC("ftyp").zeros(8);
    // The seven zero bytes are one short of a box header. All four files must end in the same
    // error.
    for (const Bytes& bytes : {Bytes(7, 0), noMoov.data(), pastEnd.data(), badSize.data()}) {
        writeFile(folder / "broken.mp4", bytes);
        // Catching by hand allows the error to be compared with the expected one, path and reason
        // included; EXPECT_THROW would check only the type.
        try {
            MP4Reader::tracks(folder / "broken.mp4");
            ADD_FAILURE() << "no error for " << bytes.size() << " bytes";
        } catch (const VexaError& error) {
            EXPECT_EQ(error, VexaError::invalidFile(folder / "broken.mp4", "no moov box"));
        }
    }
    // A path that cannot be read as a file is reported as a file system error, apart from the
    // invalid-file error for readable files without a moov.
    EXPECT_THROW(MP4Reader::tracks(folder / "missing.mp4"), std::filesystem::filesystem_error);
    EXPECT_THROW(MP4Reader::tracks(folder.path()), std::filesystem::filesystem_error);
}

// karma.mp4: a 12 s drone camera movie with video and a GPMF track.
TEST(MP4Reader, ReadsTheTracksOfARealCameraMovie) {
    const auto file = test::fixture("camera/karma.mp4");
    const auto tracks = MP4Reader::tracks(file);
    const auto size = std::filesystem::file_size(file);
    // Looked up by format, so the test does not depend on the order of tracks in the movie.
    const auto metadata =
        std::find_if(tracks.begin(), tracks.end(), [](const MP4Track& t) { return t.format == "gpmd"; });
    ASSERT_NE(metadata, tracks.end());
    EXPECT_EQ(metadata->handler, "meta");
    ASSERT_GE(metadata->samples.size(), 10u);
    const auto& last = metadata->samples.back();
    // The end of the last sample should match the length of the movie, with 1.5 s of slack.
    EXPECT_NEAR(last.time + last.duration, 12, 1.5);
    const auto video =
        std::find_if(tracks.begin(), tracks.end(), [](const MP4Track& t) { return t.handler == "vide"; });
    ASSERT_NE(video, tracks.end());
    for (const auto& track : tracks)
        for (std::size_t i = 0; i < track.samples.size(); ++i) {
            // Holds for the samples of every track, not just the metadata: none may reach beyond
            // the end of the file.
            EXPECT_LE(track.samples[i].offset + track.samples[i].size, size);
            if (i > 0) {
                EXPECT_GE(track.samples[i].time, track.samples[i - 1].time);
            }
        }
    const format::ReadHandle handle(file);
    const auto bytes = MP4Reader::read(metadata->samples[0], handle);
    ASSERT_EQ(bytes.size(), metadata->samples[0].size);
    // The first payload has to start with the key of a GPMF device item, which shows that offset
    // and size point at the real data.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DEVC");
    // Past the end of the file: nothing, not an error.
    EXPECT_TRUE(MP4Reader::read({size + 10, 100, 0, 0}, handle).empty());
}

TEST(MP4Reader, DamagedCopiesOfARealMovieFailCleanly) {
    test::TemporaryFolder folder;
    const Bytes original = test::readFile(test::fixture("camera/karma.mp4"));
    const std::string_view text(reinterpret_cast<const char*>(original.data()), original.size());
    // The four bytes before a box type are its size, so the box itself starts there. Taking the
    // first match relies on this movie not having the same letters earlier.
    const auto moov = text.find("moov") - 4;

    // Cut inside moov: whatever is read stays inside the bytes.
    for (const std::size_t cut : {moov + 100, moov + 3000, original.size() - 7}) {
        writeFile(folder / "cut.mp4", std::span(original).first(cut));
        for (const auto& track : MP4Reader::tracks(folder / "cut.mp4"))
            EXPECT_LE(track.samples.size(), 100000u);
    }
    // Every table's count inflated to four billion: (type, count's place after the type).
    Bytes inflated = original;
    // Counted from the type, 4 bytes of type and 4 of version and flags put the count at 8. In
    // stsz the shared sample size comes first, which moves it to 12.
    for (const auto& [table, countAt] : {std::pair{"stsz", 12}, {"stco", 8}, {"stsc", 8}, {"stts", 8}})
        for (auto at = text.find(table, moov); at != std::string_view::npos; at = text.find(table, at + 4))
            std::fill_n(inflated.begin() + std::ptrdiff_t(at) + countAt, 4, 0xFF);
    writeFile(folder / "inflated.mp4", inflated);
    for (const auto& track : MP4Reader::tracks(folder / "inflated.mp4"))
        EXPECT_LE(track.samples.size(), MP4Reader::baseSampleLimit + original.size());
}

} // namespace
} // namespace vexa
