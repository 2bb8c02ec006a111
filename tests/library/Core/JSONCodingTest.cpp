#include "Core/JSONCoding.h"

#include "platform/format/Base64.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

TEST(Base64, EncodesWithPaddingAndDecodesStrictly) {
    const std::pair<std::string, std::string> pairs[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}};
    for (const auto& [plain, encoded] : pairs) {
        const std::vector<uint8_t> bytes(plain.begin(), plain.end());
        EXPECT_EQ(format::base64::encode(bytes), encoded);
        EXPECT_EQ(format::base64::decode(encoded), bytes);
    }
    for (const char* bad : {"Zg", "Zg=a", "Z===", "Zm9v!A==", "Zg==Zg==", "Zm 9v"})
        EXPECT_FALSE(format::base64::decode(bad)) << bad;
}

TEST(JSONCoding, IntegersAreWholeNumbersInRange) {
    EXPECT_EQ(readInteger(JSON::parse("-5"), "i"), -5);
    EXPECT_EQ(readInteger(JSON::parse("2.0"), "i"), 2);
    for (const char* bad : {"1.5", "1e30", "18446744073709551615", "\"3\"", "true", "null"})
        EXPECT_THROW(readInteger(JSON::parse(bad), "i"), JSONDecodeError) << bad;
}

TEST(JSONCoding, EncodingRefusesWhatJSONCannotHold) {
    EXPECT_THROW(encodePretty(JSON::array({1.0, NAN})), JSONEncodeError);
    EXPECT_THROW(encodePretty(JSON({{"path", "/media/caf\xE9.jpg"}})), JSONEncodeError)
        << "Latin-1 file name";
}

} // namespace
} // namespace vexa
