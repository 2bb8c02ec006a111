#include "Core/JSONCoding.h"

#include "bench/support/HeapCount.h"
#include "platform/format/Base64.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>
#include <vector>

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

// A text written in pieces, as a large document is saved, is the text held
// whole, in pieces of a few pages; one larger than the file may be is not
// written at all.
TEST(JSONCoding, ATextWrittenInPiecesIsTheTextHeldWhole) {
    JSON large = JSON::array();
    for (int i = 0; i < 20000; ++i)
        large.push_back({{"at", i}, {"note", "a note of some length"}});
    const std::size_t pretty = encodePretty(large).size();
    const std::size_t compact = encodeCompact(large).size();
    for (const std::size_t largestFile : {pretty, pretty - 1, compact, compact - 1}) {
        SCOPED_TRACE(largestFile);
        std::vector<std::string> pieces;
        const bool written =
            encodeWithin(large, largestFile, [&](std::string_view piece) { pieces.emplace_back(piece); });
        std::string text;
        for (const std::string& piece : pieces)
            text += piece;
        EXPECT_EQ(written, largestFile >= compact);
        EXPECT_EQ(text, written ? encodeWithin(large, largestFile) : "");
        for (const std::string& piece : pieces)
            EXPECT_LT(piece.size(), std::size_t(1) << 17);
    }
    std::string text;
    encodeCompact(large, [&](std::string_view piece) { text += piece; });
    EXPECT_EQ(text, encodeCompact(large));
    const auto ignored = [](std::string_view) {};
    EXPECT_THROW(encodeCompact(JSON::array({1.0, NAN}), ignored), JSONEncodeError);
    EXPECT_THROW(encodeWithin(JSON({{"path", "/media/caf\xE9.jpg"}}), 1 << 20, ignored), JSONEncodeError);
}

// A document whose lists are made as they are written is the text of the
// document made whole, pretty or without white space, its lists anywhere
// among its members, empty or not; and refused as it would be.
TEST(JSONCoding, ADocumentWrittenAnEntryAtATimeIsTheWholeDocumentsText) {
    const auto numbers = [](std::size_t count) {
        return ListedJSON::List{count, [](std::size_t i) { return JSON{{"at", i}, {"note", "a \"note\""}}; }};
    };
    std::vector<ListedJSON> documents(5);
    documents[0].lists = {{"only", numbers(3)}};
    documents[1].rest = {{"b", 1}, {"d", JSON::array({1, 2})}, {"f", {{"x", "y"}}}};
    documents[1].lists = {{"a", numbers(2)}, {"c", numbers(0)}, {"e", numbers(1)}, {"g\n", numbers(4)}};
    documents[2].rest = {{"z", JSON::object()}};
    documents[2].lists = {{"a", numbers(0)}};
    documents[3].rest = {{"kept", "whole"}};
    documents[4].lists = {{"many", numbers(5000)}};
    for (const ListedJSON& document : documents) {
        const JSON whole = document.whole();
        SCOPED_TRACE(encodeCompact(whole).substr(0, 200));
        const std::size_t pretty = encodePretty(whole).size();
        const std::size_t compact = encodeCompact(whole).size();
        for (const std::size_t largestFile : {pretty, pretty - 1, compact, compact - 1}) {
            std::string text;
            const bool written =
                encodeWithin(document, largestFile, [&](std::string_view piece) { text += piece; });
            EXPECT_EQ(written, largestFile >= compact);
            EXPECT_EQ(text, written ? encodeWithin(whole, largestFile) : "");
        }
    }
    const auto ignored = [](std::string_view) {};
    ListedJSON refused;
    refused.lists = {{"list", {2, [](std::size_t i) { return JSON(i == 1 ? NAN : 1.0); }}}};
    EXPECT_THROW(encodeWithin(refused, 1 << 20, ignored), JSONEncodeError);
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
    const ParsedJSON parsed = parseBoundedJSON(millions, 10);
    const JSON& list = parsed.value;
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0], JSON({1, 2, 3}));
    EXPECT_EQ(parsed.valuesBuilt, 1u + 11 + 3 + 10) << "the list, its 11 kept and their numbers";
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

// The parse tells where it read past, each list and object by its place in
// the value: one holding just as many as it keeps was not, and one it let go
// or replaced afterwards is in the value no more.
TEST(JSONCoding, ParsingTellsWhereItReadPast) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> places;
    } cases[] = {
        {"lists", R"({"a":[1,2,3,4],"b":[1,2,3],"c/d":[[1],[1,2,3,4,5]]})", {"list /a", "list /c~1d/1"}},
        {"objects", R"([{"k1":1,"k2":2,"k3":3,"k4":4},{"k1":1,"k2":2,"k3":3}])", {"object /0"}},
        {"a list in a member read past", R"({"b":1,"c":2,"d":3,"zz":[1,2,3,4]})", {"object "}},
        {"a member let go for a shorter key", R"({"zz":[1,2,3,4],"b":1,"c":2,"a":0})", {"object "}},
        {"a key met again", R"({"a":[1,2,3,4],"a":[1]})", {}},
        {"a key met again in a list",
         R"([{"a":{"k1":1,"k2":2,"k3":3,"k4":4},"a":2},[1,2,3,4]])",
         {"list /1"}},
    };
    for (const auto& c : cases) {
        const ParsedJSON parsed = parseBoundedJSON(c.text, 2);
        std::vector<std::string> places;
        for (const ReadPastPlaces::Place& place : parsed.readPast.places())
            places.push_back((place.list ? "list " : "object ") + place.at().to_string());
        EXPECT_EQ(places, c.places) << c.what;
    }
    const ReadPastPlaces readPast =
        parseBoundedJSON(R"({"a":[[1,2,3,4],{"k1":1,"k2":2,"k3":3,"k4":4}],"ab":[1,2,3,4]})", 2).readPast;
    EXPECT_TRUE(readPast.contains(JSON::json_pointer("/a/0")));
    EXPECT_FALSE(readPast.contains(JSON::json_pointer("/a")));
    const ReadPast withinA = readPast.within(JSON::json_pointer("/a"));
    EXPECT_EQ(withinA.lists, 1u) << "not the list at /ab";
    EXPECT_EQ(withinA.objects, 1u);
}

// Each place read past points at its names: a long key above a thousand cut
// lists is held once, where a copy in each place would take a gigabyte.
TEST(JSONCoding, PlacesReadPastHoldEachNameOnce) {
    const std::string key(longestParsedString - 1, 'k');
    std::string list = "[0";
    for (int i = 0; i < 1001; ++i)
        list += ",0";
    std::string text = "{\"" + key + "\":[" + list + "]";
    for (int i = 1; i < 1000; ++i)
        text += "," + list + "]";
    text += "]}";
    bench::restartHeapPeak();
    const ParsedJSON parsed = parseBoundedJSON(text, 1000);
    EXPECT_LT(bench::heapPeakBytes(), text.size() + (64u << 20));
    EXPECT_EQ(parsed.readPast.places().size(), 1000u);
    EXPECT_EQ(parsed.readPast.within(JSON::json_pointer() / key).lists, 1000u);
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

// A file of `text` in the test's temporary folder, removed with it.
class TextFile {
  public:
    explicit TextFile(const std::string& text)
        : path_(std::filesystem::temp_directory_path() / ("json-" + std::to_string(::getpid()) + ".json")) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TextFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The parse's outcome: its value, or what it refused.
std::string outcomeOf(const std::function<JSON()>& parse) {
    try {
        return parse().dump();
    } catch (const JSONDecodeError& error) {
        return error.what();
    }
}

// A file is parsed as its text is, damage told at the same place, though it
// is read in pieces (of 64 KB: the texts cross them).
TEST(JSONCoding, AFileParsesAsItsText) {
    std::string longList = "[" + std::string(70'000, ' ') + "1";
    for (int i = 0; i < 70'000; ++i)
        longList += ",1";
    longList += "]";
    const std::string texts[] = {
        R"({"a": [1, 2, 3], "b": "\"]"})",
        "{\n  \"rides\": x}",
        "{\"rides\": [",
        "{\"a\": \"" + std::string(100'000, 'x') + "\", \"b\": " + longList + "}",
        std::string(80'000, '\n') + "[1, @]",
        "",
    };
    for (const std::string& text : texts) {
        const TextFile file(text);
        EXPECT_EQ(outcomeOf([&] { return parseJSONFile(file.path(), SIZE_MAX, 10).value; }),
                  outcomeOf([&] { return parseJSON(text, 10); }))
            << text.substr(0, 40);
    }
}

// A string longer than any field holds is refused in the scan before
// parsing, known key or not: nothing of it is built.
TEST(JSONCoding, AStringLongerThanAnyFieldIsRefused) {
    const std::string longest(longestParsedString, 'x');
    const JSON kept = parseJSON("{\"unknown\": \"" + longest + "\"}");
    EXPECT_TRUE(kept.at("unknown") == longest);
    const std::string shorter(longestParsedString - 2, 'x');
    for (const std::string& escaped : {longest + "x", shorter + "\\\"x", shorter + "\\u00e9"}) {
        const std::string text = "{\"unknown\": \"" + escaped + "\"}";
        const std::string outcome = outcomeOf([&] { return parseJSON(text); });
        EXPECT_EQ(outcome.substr(0, 80),
                  "document: a text of more than 1048576 bytes, more than any field holds")
            << escaped.substr(escaped.size() - 4);
    }
}

// Parsing a file holds a piece of it at a time, never its whole bytes: with
// its address space limited to less than the file, the parse refuses it.
TEST(JSONCodingDeathTest, AFileIsParsedWithoutHoldingItsBytes) {
    std::string zeros = "{\"list\": [0";
    while (zeros.size() < (96u << 20))
        zeros += ",0";
    const TextFile file(zeros + "]}");
    zeros = {};
    const auto parseUnderLimit = [&] {
        std::ifstream status("/proc/self/status");
        std::size_t mapped = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) mapped = std::stoull(line.substr(7)) * 1024;
        const rlimit limit{mapped + (48u << 20), mapped + (48u << 20)};
        setrlimit(RLIMIT_AS, &limit);
        const ParsedJSON parsed = parseJSONFile(file.path(), SIZE_MAX, 10);
        std::exit(parsed.value.at("list").size() == 11 && parsed.listsCut == 1 ? 0 : 1);
    };
    EXPECT_EXIT(parseUnderLimit(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vexa
