/*
 * Builds small box files in memory or on disk and checks how IsoBoxWalker steps through them. The
 * walk helper turns a whole walk into one line of text, so a case can compare types, offsets,
 * sizes and the final error together. Further tests descend from a box into its body, where a new
 * walk begins with the parent's end as its limit, and use firstBox and intactBoxes, which give a
 * result where a plain walk would throw.
 */
#include "platform/format/IsoBoxes.h"

#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MP4Writer.h"

#include <fstream>
#include <gtest/gtest.h>

namespace vexa::format {
namespace {

using test::box;
using test::BoxBytes;
using Bytes = std::vector<std::uint8_t>;

// What a walk gives: each box as "type@offset+header/size", then the error, if any.
std::string walk(IsoBoxWalker walker) {
    // Filled outside the try, so the boxes met before a fault stay in the text ahead of the error.
    std::string out;
    try {
        while (auto b = walker.next())
            out += isoTypeName(b->type) + "@" + std::to_string(b->offset) + "+" +
                   std::to_string(b->headerSize) + "/" + std::to_string(b->size) + " ";
    } catch (const IsoBoxError& error) {
        out += std::string("error: ") + error.what();
    }
    return out;
}

std::string walk(const Bytes& bytes) {
    return walk(IsoBoxWalker(bytes));
}

TEST(IsoBoxes, WalksEveryKindOfHeaderAndNamesEveryFault) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string expected;
    };
    BoxBytes wide, toEnd, uuid, terminated, cutHeader, cutWide, past, tiny, tinyWide, tinyUuid, hugeWide;
    // A 32-bit size of 1 says that a 64-bit size follows the type. Here that is 20: a 16-byte
    // header and 4 bytes of body.
    wide.bytes(box("free", Bytes(4, 0))).u32(1).fourCC("mdat").u64(20).zeros(4);
    toEnd.bytes(box("ftyp", Bytes(4, 0))).u32(0).fourCC("mdat").zeros(10);
    // A uuid box carries 16 more bytes of type, so its header is 8 + 16 = 24 bytes and its size 26
    // with the two of body.
    uuid.u32(8 + 16 + 2).fourCC("uuid").u8(0xBE).zeros(15).zeros(2);
    // Four zero bytes are too few for a header, yet at the end of the data they close the walk
    // without an error.
    terminated.bytes(box("udta", Bytes(2, 0))).u32(0);
    cutHeader.bytes(box("free", Bytes{})).u32(16).u8('m');
    // The size of 1 promises eight more bytes, but only four follow.
    cutWide.u32(1).fourCC("mdat").u32(0);
    past.bytes(box("free", Bytes{})).u32(100).fourCC("moov").zeros(8);
    tiny.u32(4).fourCC("ftyp").zeros(8);
    tinyWide.u32(1).fourCC("mdat").u64(12).zeros(4);
    tinyUuid.u32(20).fourCC("uuid").zeros(16);
    hugeWide.u32(1).fourCC("mdat").u64(~0ull).zeros(8);
    const Case cases[] = {
        {"empty", {}, ""},
        {"64-bit size", wide.data(), "free@0+8/12 mdat@12+16/20 "},
        {"size 0 runs to the end", toEnd.data(), "ftyp@0+8/12 mdat@12+8/18 "},
        {"uuid type", uuid.data(), "uuid@0+24/26 "},
        {"QuickTime's zero terminator", terminated.data(), "udta@0+8/10 "},
        {"header cut short", cutHeader.data(),
         "free@0+8/8 error: box header at offset 8 cut short: 5 bytes left"},
        {"64-bit size cut short", cutWide.data(), "error: box \"mdat\" at offset 0: header cut short"},
        {"size past the parent", past.data(),
         "free@0+8/8 error: box \"moov\" at offset 8: size 100 runs past the end of its parent (16 bytes "
         "left)"},
        {"size smaller than its header", tiny.data(),
         "error: box \"ftyp\" at offset 0: size 4 is smaller than its 8-byte header"},
        {"64-bit size smaller than its header", tinyWide.data(),
         "error: box \"mdat\" at offset 0: size 12 is smaller than its 16-byte header"},
        {"uuid smaller than its header", tinyUuid.data(),
         "error: box \"uuid\" at offset 0: size 20 is smaller than its 24-byte header"},
        {"64-bit size beyond any index", hugeWide.data(),
         "error: box \"mdat\" at offset 0: size 18446744073709551615 runs past the end of its parent (24 "
         "bytes "
         "left)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk(c.bytes), c.expected) << c.name;
    // Bytes that cannot be printed, here 0xFF and 0x00, show as question marks, which keeps error
    // messages readable.
    EXPECT_EQ(isoTypeName(0x41FF0042), "A??B");
}

TEST(IsoBoxes, NestedBoxesAreWalkedInsideTheirParentOnly) {
    // The child claims more than its parent holds, though the bytes after the
    // parent would cover it: the parent's end is what counts.
    BoxBytes file;
    // trak is 8 + 12 = 20 bytes and udta 8, so moov's body holds 28. The free box after it gives
    // the file bytes that an overrunning child could wrongly reach.
    file.bytes(box("moov", {box("trak", {box("tkhd", Bytes(4, 1))}), box("udta", Bytes{})}))
        .u32(8 + 4)
        .fourCC("free")
        .zeros(4);
    const Bytes bytes = file.data();
    const auto top = intactBoxes(bytes);
    ASSERT_EQ(top.size(), 2u);
    const auto moov = boxBody(bytes, top[0]);
    const auto children = intactBoxes(moov);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(isoTypeName(children[0].type), "trak");
    EXPECT_EQ(walk(IsoBoxWalker(boxBody(moov, children[0]))), "tkhd@0+8/12 ");

    Bytes overrun = bytes;
    // Sizes are big-endian, so byte 11 is the lowest of trak's size field, which follows moov's
    // 8-byte header. It goes from 20 to 32, against a body of 28.
    overrun[8 + 3] = 32; // trak claims four bytes past moov's end
    EXPECT_EQ(intactBoxes(boxBody(overrun, top[0])).size(), 0u);
    EXPECT_EQ(walk(IsoBoxWalker(boxBody(overrun, top[0]))),
              "error: box \"trak\" at offset 0: size 32 runs past the end of its parent (28 bytes left)");

    // Skipping tkhd's own 8-byte header leaves its four body bytes, all 1: the first is the
    // version and the other three the flags.
    ByteReader reader(boxBody(moov, children[0]).subspan(8));
    const auto header = readFullBoxHeader(reader);
    EXPECT_EQ(header.version, 1);
    EXPECT_EQ(header.flags, 0x010101u);
}

TEST(IsoBoxes, WalksAFileRangeAndFindsABoxCutOffByTheEndOfTheFile) {
    test::TemporaryFolder folder;
    const auto file = folder / "cut.mp4";
    BoxBytes bytes;
    bytes.bytes(box("ftyp", Bytes(8, 0)))
        .bytes(box("moov", {box("mvhd", Bytes(4, 0))}))
        .u32(1000)
        .fourCC("mdat")
        .zeros(6);
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the handle opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data().data()), std::streamsize(bytes.size()));
    const ReadHandle handle(file);
    EXPECT_EQ(walk(IsoBoxWalker(handle)), "ftyp@0+8/16 moov@16+8/20 error: box \"mdat\" at offset 36: size "
                                          "1000 runs past the end of its parent (14 bytes left)");
    // 24 to 36 is the body of moov, which starts at 16 with an 8-byte header. Offsets still count
    // from the start of the file, not of the range.
    EXPECT_EQ(walk(IsoBoxWalker(handle, 24, 36)), "mvhd@24+8/12 ");
    // The range's end lies far past the 50-byte file, and mdat is still reported as cut off.
    EXPECT_EQ(walk(IsoBoxWalker(handle, 36, 1 << 20)).substr(0, 12), "error: box \"");

    // Each search gets a walker of its own, because a walker moves forward as it is read.
    IsoBoxWalker moovWalker(handle);
    EXPECT_EQ(firstBox(moovWalker, isoType("moov"))->offset, 16u);
    IsoBoxWalker mdatWalker(handle);
    const auto mdat = firstBox(mdatWalker, isoType("mdat"));
    ASSERT_TRUE(mdat);
    EXPECT_EQ(mdat->size, 1000u); // as declared: the reader reads what is there
    IsoBoxWalker limited(handle);
    // The limit counts boxes looked at: mdat is the third, so a search of two does not reach it.
    EXPECT_FALSE(firstBox(limited, isoType("mdat"), 2));
    IsoBoxWalker missing(handle);
    // This search runs on into the broken mdat and gives nothing instead of throwing.
    EXPECT_FALSE(firstBox(missing, isoType("meta")));
}

// karma.mp4: a real camera movie, its top-level boxes and their children.
TEST(IsoBoxes, WalksARealCameraMovie) {
    const auto file = test::fixture("camera/karma.mp4");
    const ReadHandle handle(file);
    IsoBoxWalker walker(handle);
    std::vector<std::string> types;
    std::uint64_t end = 0;
    while (auto b = walker.next()) {
        types.push_back(isoTypeName(b->type));
        end = b->end();
    }
    // The last box must end exactly where the file does, so no bytes are left over.
    EXPECT_EQ(end, handle.length());
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.front(), "ftyp");
    IsoBoxWalker again(handle);
    const auto moov = firstBox(again, isoType("moov"));
    ASSERT_TRUE(moov);
    const auto body = handle.read(moov->bodyOffset(), moov->bodySize());
    int tracks = 0;
    for (const IsoBox& child : intactBoxes(body))
        tracks += child.type == isoType("trak");
    EXPECT_GE(tracks, 2);
}

} // namespace
} // namespace vexa::format
