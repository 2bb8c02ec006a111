#include "Core/JSONCoding.h"

#include "platform/format/Base64.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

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

// The bound is the text's encoded bytes and a fixed room around them: every
// escaped character, at every place in and around an eight-byte word.
TEST(JSONCoding, ATextsBoundCountsEachEscapeWhereverItFalls) {
    const auto encodedText = [](const std::string& text) { return encodePretty(JSON(text)).size() - 2; };
    const std::size_t room = prettyTextBound({});
    for (std::string character : {"a", "\"", "\\", "\n", "\t", "\b", "\x01", "\x1f", " ", "\x7f", "é", "🚴"}) {
        for (std::size_t at = 0; at <= 17; ++at) {
            std::string text(17, 'x');
            text.insert(at, character);
            EXPECT_EQ(prettyTextBound(text), room + encodedText(text)) << int(character[0]) << " at " << at;
        }
    }
    std::string everyByte;
    for (int byte = 0; byte < 0x80; ++byte)
        everyByte += char(byte);
    EXPECT_EQ(prettyTextBound(everyByte), room + encodedText(everyByte));
}

TEST(JSONCoding, ParsingRefusesValuesNestedDeeperThan64Levels) {
    const auto nested = [](int levels, const std::string& inner) {
        return std::string(size_t(levels), '[') + inner + std::string(size_t(levels), ']');
    };
    const std::string brackets = R"("[[[\"{{{")";
    struct Case {
        std::string text;
        bool reads;
    };
    const Case cases[] = {
        {nested(64, "1"), true},
        {nested(65, "1"), false},
        {nested(64, "[]"), true},
        {nested(64, R"({"a":1})"), false},
        {nested(64, brackets), true},
        {nested(65, brackets), false},
        {"[" + std::string(100, ' ') + nested(64, "true") + "]", false},
    };
    for (const Case& c : cases) {
        if (c.reads) {
            EXPECT_NO_THROW(parseJSON(c.text)) << c.text;
        } else {
            EXPECT_THROW(parseJSON(c.text), JSONDecodeError) << c.text;
        }
    }
}

TEST(JSONCoding, CappedTextCutsAtACharactersEndCountingAsTextFieldsDo) {
    const std::string bike = "\xF0\x9F\x8F\x8D"; // one character, though two UTF-16 units
    struct Case {
        std::string text;
        std::size_t longest;
        std::string kept;
    };
    const Case cases[] = {
        {"short", 5, "short"},
        {"longer", 3, "lon"},
        {"", 0, ""},
        {"ab" + bike + "cd", 2, "ab"},
        {"ab" + bike + "cd", 3, "ab" + bike},
        {bike + bike + bike, 2, bike + bike},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"}, // é is one unit
        {"\xE2\x80\x94x", 1, "\xE2\x80\x94"},                // so is an em dash
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cappedText(c.text, c.longest), c.kept) << c.text << " to " << c.longest;
        bool cut = false;
        EXPECT_EQ(cappedReader(c.longest, &cut)(c.text, "text"), c.kept) << c.text << " to " << c.longest;
        EXPECT_EQ(cut, c.kept != c.text) << c.text << " to " << c.longest;
        EXPECT_EQ(characterCount(c.kept), std::min(c.longest, characterCount(c.text))) << c.text;
    }

    const JSON word = std::string(5 * 1024 * 1024, 'w');
    EXPECT_EQ(cappedReader(longestName)(word, "name"), std::string(longestName, 'w'));
    EXPECT_THROW(cappedReader(longestName)(JSON(1), "name"), JSONDecodeError);
}

TEST(JSONCoding, AListEntryThatDoesNotReadNamesItsOwnPlace) {
    JSON lists = JSON::array();
    for (int i = 0; i < 11; ++i)
        lists.push_back(JSON::array({1, 2, 3}));
    for (const auto& [outer, inner, path] : {std::tuple{9, 0, "lists[9][0]"}, {10, 2, "lists[10][2]"}}) {
        JSON damaged = lists;
        damaged[size_t(outer)][size_t(inner)] = "x";
        try {
            readList(damaged, "lists", listReader(readInteger));
            ADD_FAILURE() << path;
        } catch (const JSONDecodeError& error) {
            EXPECT_EQ(error.path(), path);
        }
    }
    EXPECT_EQ(readList(lists, "lists", listReader(readInteger)).back(), (std::vector<int64_t>{1, 2, 3}));
}

TEST(JSONCoding, ParsingKeepsOneEntryPastTheMostOfEachListAndBuildsNoMore) {
    std::string millions = "[[1,2,3]";
    for (int i = 1; i < 2'000'000; ++i)
        millions += ",[4]";
    millions += "]";
    const JSON list = parseJSON(millions, 10);
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0], JSON({1, 2, 3}));
    EXPECT_EQ(lastParseBuilt(), 1u + 11 + 3 + 10) << "the list, its 11 kept and their numbers";
    // An object keeps its shortest keys, those that number entries by number.
    std::string numbered = "{";
    for (int i = 30; i >= 1; --i)
        numbered += "\"" + std::to_string(i) + "\":" + std::to_string(i) + (i > 1 ? "," : "}");
    const JSON members = parseJSON(numbered, 10);
    ASSERT_EQ(members.size(), 11u);
    EXPECT_EQ(members.begin().key(), "1");
    EXPECT_TRUE(members.contains("9") && members.contains("11") && !members.contains("12"));
    EXPECT_EQ(parseJSON(numbered), parseJSON(numbered, 30)) << "at its most, a list is whole";
}

// A long list is built at the length it is kept, never grown by doubling: the
// scan before parsing counts its entries, past strings and cut entries.
TEST(JSONCoding, ALongListIsBuiltAtTheLengthItIsKept) {
    const auto numbers = [](int count, const std::string& each) {
        std::string list = "[";
        for (int i = 0; i < count; ++i)
            list += (i > 0 ? "," : "") + each;
        return list + "]";
    };
    struct Case {
        const char* what;
        std::string text;
        std::size_t most;
        std::size_t length;
    };
    const Case cases[] = {
        {"whole", "{\"b\":" + numbers(1500, "7") + "}", SIZE_MAX, 1500},
        {"cut", "{\"b\":" + numbers(5000, "7") + "}", 1100, 1101},
        {"after a cut list of lists", "{\"a\":" + numbers(1200, "[1]") + ",\"b\":" + numbers(1500, "7") + "}",
         1100, 1101},
        {"after brackets in text", "{\"a\":\"[\\\"[\",\"b\":" + numbers(1500, "7") + "}", SIZE_MAX, 1500},
        {"after short lists", "{\"a\":[[],[1],[2,3]],\"b\":" + numbers(1500, "[]") + "}", SIZE_MAX, 1500},
    };
    for (const Case& c : cases) {
        const JSON parsed = parseJSON(c.text, c.most);
        const auto& list = parsed.at("b").get_ref<const JSON::array_t&>();
        EXPECT_EQ(list.size(), c.length) << c.what;
        EXPECT_EQ(list.capacity(), c.length) << c.what;
    }
}

} // namespace
} // namespace vexa
