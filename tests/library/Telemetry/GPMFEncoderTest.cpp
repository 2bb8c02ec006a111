/*
 * Checks the GPMF writer mainly by passing its output to GPMF::parse and comparing what comes
 * back. Headers and padding are also compared byte by byte, so an error shared by writer and
 * parser would not go unnoticed there. The last test covers input that does not fit the format's
 * one-byte structure size, 16-bit repeat count or number types, which must throw instead of being
 * cut short.
 */
#include "Telemetry/GPMFEncoder.h"

#include "Telemetry/GPMF.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vexa {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(GPMFEncoder, NumbersRoundTripThroughTheParser) {
    // The integer cases sit mostly at the limits of their type. 18446744073709549568 is 2^64 -
    // 2048, the largest double below 2^64, because the true 64-bit maximum has no exact double.
    const std::pair<char, std::vector<double>> cases[] = {{'b', {-128, 127, -1.9}},
                                                          {'B', {0, 255}},
                                                          {'s', {-32768, 32767}},
                                                          {'S', {0, 65535}},
                                                          {'l', {-2147483648.0, 2147483647.0}},
                                                          {'L', {0, 4294967295.0}},
                                                          {'f', {1.5, -0.25}},
                                                          {'d', {3.141592653589793, -1e300}},
                                                          {'j', {-9007199254740992.0, 42}},
                                                          {'J', {0, 18446744073709549568.0}}};
    for (const auto& [type, values] : cases) {
        const Bytes bytes = GPMFEncoder::leaf("TEST", std::uint8_t(type), 1, values);
        // Three 'b' values take 8 + 3 = 11 bytes and are padded to 12. The parser must still
        // return three numbers, so padding must not be counted in the header.
        EXPECT_EQ(bytes.size() % 4, 0u) << type;
        const auto nodes = GPMF::parse(bytes);
        ASSERT_EQ(nodes.size(), 1u) << type;
        std::vector<double> expected;
        // Integer types cut towards zero, so -1.9 is read back as -1 and not -2.
        for (const double v : values)
            expected.push_back(type == 'f' || type == 'd' ? v : std::trunc(v));
        EXPECT_EQ(nodes[0].numbers(), expected) << type;
    }
    // 'U' holds text and has no numeric form. A single number gives empty bytes here, whereas a
    // leaf of that type throws.
    EXPECT_TRUE(GPMFEncoder::encodeNumber('U', 1).empty());
}

TEST(GPMFEncoder, WritesHeadersTextsAndContainers) {
    // The repeat count is a big-endian 16-bit number, so 18 is written as 0, 18.
    EXPECT_EQ(GPMFEncoder::header("GPS5", 'l', 20, 18), (Bytes{'G', 'P', 'S', '5', 'l', 20, 0, 18}));
    EXPECT_EQ(GPMFEncoder::pad({1, 2, 3, 4, 5}), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));

    const Bytes name = GPMFEncoder::string("DVNM", "Camera");
    // Eight header bytes and six letters make 14, padded to 16.
    EXPECT_EQ(name.size(), 16u);
    // With 'U' the 16 characters form one structure of 16 bytes, not 16 structures of one byte.
    const Bytes time = GPMFEncoder::string("GPSU", "230615123045.500", 'U');
    const Bytes rows = GPMFEncoder::leaf("ACCL", 's', 3, std::vector<double>{1, 2, 3, 4, 5, 6});
    const Bytes children[] = {name, time, rows};
    const auto nodes = GPMF::parse(GPMFEncoder::nested("DEVC", children));
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_EQ(nodes[0].children.size(), 3u);
    EXPECT_EQ(nodes[0].children[0].string(), "Camera");
    EXPECT_EQ(nodes[0].children[1].structSize, 16);
    EXPECT_EQ(nodes[0].children[1].string(), "230615123045.500");
    EXPECT_EQ(nodes[0].children[2].numericRows().size(), 2u);

    // A container over 65535 bytes counts in four-byte structures.
    const std::vector<double> many(30000, 7);
    // Each child is 8 + 30000 * 4 = 120008 bytes, so two of them take 240016. That is 60004
    // structures of four bytes, which fits the 16-bit count; byte 5 of the header is the structure
    // size.
    const Bytes big = GPMFEncoder::leaf("BIGS", 'l', 1, many);
    const Bytes bigChildren[] = {big, big};
    const Bytes wide = GPMFEncoder::nested("STRM", bigChildren);
    EXPECT_EQ(wide[5], 4);
    const auto wideNodes = GPMF::parse(wide);
    ASSERT_EQ(wideNodes.size(), 1u);
    EXPECT_EQ(wideNodes[0].children.size(), 2u);
}

TEST(GPMFEncoder, RefusesWhatItCannotRepresent) {
    const double one[] = {1};
    const double nan[] = {std::numeric_limits<double>::quiet_NaN()};
    const double three[] = {1, 2, 3};
    const std::vector<double> tooMany(65536, 0);
    EXPECT_THROW(GPMFEncoder::encodeNumber('B', 256), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::encodeNumber('L', -1), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::encodeNumber('l', nan[0]), std::invalid_argument);
    // This is 2^63, one more than the largest signed 64-bit value. It is exactly representable as
    // a double, so a careless limit check would let it through.
    EXPECT_THROW(GPMFEncoder::encodeNumber('j', 9223372036854775808.0), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::header("AB", 'B', 1, 1), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::header("ABCD", 'B', 256, 1), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::header("ABCD", 'B', 1, 65536), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("ABCD", '?', 1, one), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("ABCD", 'U', 1, one), std::invalid_argument);
    // Thirty-two doubles need 256 bytes, one more than the structure size can state.
    EXPECT_THROW(GPMFEncoder::leaf("ABCD", 'd', 32, std::vector<double>(32, 0)), std::invalid_argument);
    // Three values do not fill rows of two, and no value may be dropped silently.
    EXPECT_THROW(GPMFEncoder::leaf("ABCD", 'l', 2, three), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::leaf("ABCD", 'B', 1, tooMany), std::invalid_argument);
    // The text has 17 characters, one more than a 'U' structure holds.
    EXPECT_THROW(GPMFEncoder::string("GPSU", "23061512304550000", 'U'), std::invalid_argument);
    EXPECT_THROW(GPMFEncoder::string("TEXT", std::string(65536, 'x')), std::invalid_argument);
    const Bytes huge = GPMFEncoder::leaf("BIGS", 'd', 1, std::vector<double>(40000, 1));
    const Bytes hugeChildren[] = {huge};
    // The child is 8 + 40000 * 8 = 320008 bytes. Even in four-byte structures that is 80002, more
    // than the count can hold.
    EXPECT_THROW(GPMFEncoder::nested("STRM", hugeChildren), std::invalid_argument);
    const Bytes unpadded[] = {Bytes{1, 2, 3}};
    // Children must already end on a four-byte boundary, or the item after them would start at the
    // wrong place.
    EXPECT_THROW(GPMFEncoder::nested("STRM", unpadded), std::invalid_argument);
}

} // namespace
} // namespace vexa
