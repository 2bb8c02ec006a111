#include "platform/format/ByteReader.h"

#include <array>
#include <gtest/gtest.h>

namespace vexa {
namespace {

const std::array<std::uint8_t, 10> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};

TEST(ByteReader, ReadsBigEndianFields) {
    format::ByteReader r(bytes);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16(), 0x0203);
    EXPECT_EQ(r.u32(), 0x04050607u);
    EXPECT_EQ(r.remaining(), 3u);
    EXPECT_FALSE(r.failed());
    r.seek(2);
    EXPECT_EQ(r.u64(), 0x030405060708090Aull);
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, ReadingPastTheEndFailsForGoodAndYieldsZeros) {
    format::ByteReader r(bytes);
    r.skip(8);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_TRUE(r.failed());
    // Sticky: even a read that would fit gives nothing now.
    r.seek(0);
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.bytes(1).empty());
}

TEST(ByteReader, SubReaderIsClampedAndParentAdvancesByDeclaredSize) {
    format::ByteReader r(bytes);
    r.skip(2);
    format::ByteReader inner = r.sub(4);
    EXPECT_EQ(inner.size(), 4u);
    EXPECT_EQ(inner.u32(), 0x03040506u);
    EXPECT_EQ(inner.u8(), 0);
    EXPECT_TRUE(inner.failed());
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.position(), 6u);

    // A child claiming more than is left sees only what is left, and the
    // parent fails instead of wrapping round.
    format::ByteReader huge = r.sub(std::size_t(-1));
    EXPECT_EQ(huge.size(), 4u);
    EXPECT_TRUE(r.failed());
}

} // namespace
} // namespace vexa
