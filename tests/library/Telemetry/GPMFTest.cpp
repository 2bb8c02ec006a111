/*
 * Tests the GPMF parser on hand-built bytes and on raw samples of real cameras. Items are written
 * here with a small helper and not with the encoder, which keeps the parser's results independent
 * of it and allows headers that do not match their data. The tests move from the item tree,
 * through reading numbers, rows and texts, to limits on damaged or deeply nested input, where the
 * parser returns what it could read before the bad item.
 */
#include "Telemetry/GPMF.h"

#include "Telemetry/GPMFEncoder.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"
#include "support/MP4Writer.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace vexa {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::BoxBytes;

// Size and repeat are written as given, without being compared with the payload. The padding to
// four bytes is left out of both, as the format requires.
Bytes item(std::string_view key, char type, std::uint8_t size, std::uint16_t repeat, const Bytes& payload) {
    BoxBytes b;
    b.fourCC(key).u8(std::uint8_t(type)).u8(size).u16(repeat).bytes(payload);
    while (b.size() % 4 != 0)
        b.u8(0);
    return b.data();
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(GPMF, ShortOrEmptyBuffersHoldNoItems) {
    EXPECT_TRUE(GPMF::parse(Bytes{}).empty());
    // An item header takes eight bytes, so seven cannot hold one.
    EXPECT_TRUE(GPMF::parse(Bytes(7, 'A')).empty());
}

TEST(GPMF, ParsesNestedItemsAlignedToFourBytes) {
    const Bytes name = item("DVNM", 'c', 1, 6, {'C', 'a', 'm', 'e', 'r', 'a'});
    // Type 0 marks a container whose payload is a list of items. Its length is that of the padded
    // children: 8 + 4 = 12 here, and 16 + 20 = 36 for the device below. The bytes 42 28 00 00 are
    // the float 42.
    const Bytes stream = item("STRM", 0, 1, 12, item("TMPC", 'f', 4, 1, {0x42, 0x28, 0, 0}));
    const Bytes devc = item("DEVC", 0, 1, std::uint16_t(name.size() + stream.size()), join({name, stream}));
    const auto nodes = GPMF::parse(join({devc, Bytes(4, 0), item("JUNK", 'c', 1, 4, {'x', 'x', 'x', 'x'})}));
    // The zero key after DEVC ends the list.
    ASSERT_EQ(nodes.size(), 1u);
    const GPMFNode& device = nodes[0];
    EXPECT_TRUE(device.isNested());
    EXPECT_TRUE(device.payload.empty());
    ASSERT_EQ(device.children.size(), 2u);
    EXPECT_EQ(device.first("DVNM")->string(), "Camera");
    EXPECT_EQ(device.children[1].key, "STRM");
    EXPECT_EQ(device.children[1].first("TMPC")->numbers(), std::vector<double>{42.0});
    EXPECT_EQ(device.all("STRM").size(), 1u);
    // A missing key gives a null pointer, so callers must test the result before using it.
    EXPECT_EQ(device.first("NONE"), nullptr);
}

TEST(GPMF, AnItemRunningPastItsRangeEndsTheLevel) {
    const Bytes good = item("GOOD", 'B', 1, 1, {7});
    BoxBytes cut;
    // The header claims 100 bytes but only 20 follow, counting the valid item after it. That last
    // item is lost too, because without a usable length the parser cannot know where the next item
    // begins.
    cut.fourCC("LONG").u8('B').u8(1).u16(100).zeros(8);
    const auto nodes = GPMF::parse(join({good, cut.data(), good}));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].payload, Bytes{7});
    EXPECT_EQ(nodes[0].key, "GOOD");
}

TEST(GPMF, ReadsEveryNumberType) {
    struct Case {
        char type;
        Bytes bytes;
        double value;
    };
    // Numbers are big-endian. 'q' and 'Q' are fixed point with half of their bits for the
    // fraction: 0x00018000 / 65536 = 1.5, and 2 + 0x80000000 / 2^32 = 2.5. 'F' is read as a plain
    // integer, 1 * 256 + 2 = 258.
    const Case cases[] = {
        {'b', {0xFF}, -1},
        {'B', {0xFF}, 255},
        {'c', {'A'}, 65},
        {'s', {0xFF, 0xFE}, -2},
        {'S', {0xFF, 0xFE}, 65534},
        {'l', {0xFF, 0xFF, 0xFF, 0xFD}, -3},
        {'L', {0xFF, 0xFF, 0xFF, 0xFD}, 4294967293.0},
        {'F', {0, 0, 1, 2}, 258},
        {'f', {0x3F, 0xC0, 0, 0}, 1.5},
        {'q', {0x00, 0x01, 0x80, 0x00}, 1.5},
        {'Q', {0, 0, 0, 2, 0x80, 0, 0, 0}, 2.5},
        {'j', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {'J', {0, 0, 0, 1, 0, 0, 0, 0}, 4294967296.0},
        {'d', {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, 3.141592653589793},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GPMF::elementSize(std::uint8_t(c.type)), int(c.bytes.size())) << c.type;
        EXPECT_EQ(GPMF::readNumber(std::uint8_t(c.type), c.bytes, 0), c.value) << c.type;
    }
    // 'U' has a size but no numeric value, so reading it gives NaN. '?' has no size of its own,
    // since its structure depends on a separate descriptor.
    EXPECT_EQ(GPMF::elementSize('U'), 16);
    EXPECT_EQ(GPMF::elementSize('?'), std::nullopt);
    EXPECT_TRUE(std::isnan(GPMF::readNumber('U', Bytes(16, 0), 0)));
}

TEST(GPMF, RowsFollowStructureSizes) {
    // Ten values from -5 to 4 in structures of 20 bytes make two rows of five, so the second row
    // begins at 0.
    BoxBytes gps;
    for (std::int32_t v = -5; v < 5; ++v)
        gps.u32(std::uint32_t(v));
    const auto rows = GPMF::parse(item("GPS5", 'l', 20, 2, gps.data()))[0].numericRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.width, 5u);
    EXPECT_EQ(std::vector<double>(rows[1].begin(), rows[1].end()), (std::vector<double>{0, 1, 2, 3, 4}));

    // Structure of 5 bytes of 's': two values per row, rows every 5 bytes.
    const Bytes odd{0, 1, 0, 2, 9, 0, 3, 0, 4, 9};
    const auto shorts = GPMF::parse(item("ODD!", 's', 5, 2, odd))[0].numericRows();
    EXPECT_EQ(shorts.values, (std::vector<double>{1, 2, 3, 4}));
    // A one-byte structure cannot hold a two-byte number, so there are no rows, although the
    // payload as a whole would hold two.
    EXPECT_TRUE(GPMF::parse(item("TINY", 's', 1, 4, {0, 1, 0, 2}))[0].numericRows().empty());

    // Each 16-byte text counts as one value, so the caller gets two NaN entries instead of an
    // empty list.
    const auto texts = GPMF::parse(item("UNIT", 'U', 16, 2, Bytes(32, 0)))[0].numbers();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_TRUE(std::isnan(texts[0]) && std::isnan(texts[1]));
}

TEST(GPMF, ComplexStructuresUseTheirDescriptor) {
    BoxBytes row;
    // The second row adds 10 to its seven long values, which makes the rows distinguishable: it
    // starts with 11 and still ends with 8 and 9.
    for (int i = 0; i < 2; ++i) {
        for (std::uint32_t v = 1; v <= 7; ++v)
            row.u32(v + 10 * std::uint32_t(i));
        row.u16(8).u16(9).zeros(0);
    }
    const auto node = GPMF::parse(item("GPS9", '?', 32, 2, row.data()))[0];
    // Without a descriptor the layout is unknown, so no rows are returned rather than guessed
    // ones.
    EXPECT_TRUE(node.numericRows().empty());
    const auto rows = node.numericRows("lllllllSS");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], 11);
    EXPECT_EQ(rows[1][8], 9);
}

TEST(GPMF, ExpandsTypeDescriptors) {
    // A structure holds at most 255 bytes, so more values than that are refused.
    const std::pair<std::string_view, std::string> cases[] = {{"lllllllSS", "lllllllSS"},
                                                              {"f[3]L", "fffL"},
                                                              {"c[0]", "c"},
                                                              {"f[2", "ff"},
                                                              {std::string_view("Sb\0x", 4), "Sb"},
                                                              {"f[255]", std::string(255, 'f')},
                                                              {"f[256]", ""},
                                                              {"f[99999999999]", ""},
                                                              {"f[200]l[200]", ""}};
    for (const auto& [descriptor, expected] : cases) {
        const auto types = GPMF::expandTypeDescriptor(descriptor);
        EXPECT_EQ(std::string(types.begin(), types.end()), expected) << descriptor;
    }
}

TEST(GPMF, TextsDropZeroBytes) {
    const auto node = GPMF::parse(item("TEXT", 'c', 2, 3, {'A', 'B', 0, 'C', 'D', 0}))[0];
    EXPECT_EQ(node.string(), "ABCD");
    // Texts are split at the two-byte structures first and lose their zeros afterwards. The
    // structures are "AB", zero and "C", "D" and zero, so "C" and "D" stay separate here but are
    // joined by string().
    EXPECT_EQ(node.strings(), (std::vector<std::string>{"AB", "C", "D"}));
    // 0xC3 opens a two-byte UTF-8 character that 'x' cannot complete. It becomes the replacement
    // character U+FFFD, and the 'x' is kept.
    EXPECT_EQ(GPMF::parse(item("BAD!", 'c', 1, 2, {0xC3, 'x'}))[0].string(), "\xEF\xBF\xBD"
                                                                             "x");
}

TEST(GPMF, DeepNestingIsCapped) {
    Bytes bytes = item("LEAF", 'B', 1, 1, {1});
    // Each wrap adds eight bytes, so 5000 of them grow 12 bytes to 40012, still within the 16-bit
    // length. The depth cap and not the length is what stops the parser.
    for (int i = 0; i < 5000 && bytes.size() + 8 <= 65535; ++i)
        bytes = item("NEST", 0, 1, std::uint16_t(bytes.size()), bytes);
    auto nodes = GPMF::parse(bytes);
    int depth = 0;
    while (!nodes.empty()) {
        ++depth;
        // The children are moved out first because nodes[0] owns them. Assigning to nodes directly
        // would replace the vector that holds the source.
        auto next = std::move(nodes[0].children);
        nodes = std::move(next);
    }
    EXPECT_LE(depth, GPMF::maxDepth + 1);
}

// Raw metadata samples of several camera models.
TEST(GPMF, DecodesRealSamplesOfEveryCamera) {
    for (const char* name : {"hero5.raw", "hero6.raw", "hero7.raw", "Fusion.raw", "karma.raw"}) {
        const Bytes bytes = test::readFile(test::fixture(std::filesystem::path("gpmf") / name));
        const auto nodes = GPMF::parse(bytes);
        ASSERT_FALSE(nodes.empty()) << name;
        std::size_t streams = 0;
        for (const auto& device : nodes) {
            EXPECT_EQ(device.key, "DEVC") << name;
            for (const GPMFNode* stream : device.all("STRM")) {
                ++streams;
                EXPECT_FALSE(stream->children.empty()) << name;
                // The payload must exclude the padding bytes, so its length is exactly structure
                // size times repeat count.
                for (const auto& child : stream->children)
                    EXPECT_EQ(child.payload.size(),
                              std::size_t(child.structSize) * std::size_t(child.repeatCount));
            }
        }
        EXPECT_GE(streams, 2u) << name;
        // Every cut of a real sample parses to a prefix without reading past it.
        for (std::size_t cut = 1; cut < bytes.size(); cut += bytes.size() / 40 + 1)
            GPMF::parse(std::span(bytes).first(cut));
    }
    const auto hero7 = GPMF::parse(test::readFile(test::fixture("gpmf/hero7.raw")));
    ASSERT_FALSE(hero7.empty());
    const GPMFNode* deviceName = hero7[0].first("DVNM");
    // Stops the test here if the name is absent, since the pointer is used on the next line.
    ASSERT_TRUE(deviceName);
    EXPECT_EQ(deviceName->string(), "Hero7 Black");
}

} // namespace
} // namespace vexa
