#pragma once

#include "Core/TextCap.h"
#include "Core/UUID.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

using JSON = nlohmann::json;

// A stored record that does not read; the message names the path of keys to
// the offending value ("rides[2].paths: expected an array").
struct JSONDecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
    // path is empty for the document as a whole.
    JSONDecodeError(std::string path, std::string problem);

    // The two halves of the message, for texts a person reads.
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

  private:
    std::string path_;
    std::string problem_;
};

// A value that JSON cannot hold (a non-finite number, text that is not UTF-8).
struct JSONEncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void failDecoding(const std::string& path, std::string_view what);

// Strict readers of one value: no silent conversions between JSON types.
double readNumber(const JSON& value, const std::string& path);
int64_t readInteger(const JSON& value, const std::string& path);
bool readBool(const JSON& value, const std::string& path);
std::string readString(const JSON& value, const std::string& path);
std::vector<uint8_t> readData(const JSON& value, const std::string& path);
const JSON::array_t& readArray(const JSON& value, const std::string& path);
// A UUID in its 36-character text form.
UUID readUUID(const JSON& value, const std::string& path);

// Reads the members of one object. A missing key and a null read alike.
class JSONObjectReader {
  public:
    JSONObjectReader(const JSON& value, std::string path);

    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view key) const;
    // The value under key, or null when it is missing or JSON null.
    const JSON* find(std::string_view key) const;

    template <typename Read> auto optional(std::string_view key, Read read) const {
        using T = decltype(read(std::declval<const JSON&>(), std::string()));
        const JSON* value = find(key);
        return value ? std::optional<T>(read(*value, pathOf(key))) : std::nullopt;
    }
    template <typename Read> auto required(std::string_view key, Read read) const {
        const JSON* value = find(key);
        if (!value) failDecoding(pathOf(key), "required key is missing");
        return read(*value, pathOf(key));
    }
    template <typename T, typename Read> void replace(std::string_view key, T& into, Read read) const {
        if (const JSON* value = find(key)) into = read(*value, pathOf(key));
    }

  private:
    const JSON& object_;
    std::string path_;
};

// Tells the KnownKeys of this thread, if any, that entry `index` of `list` was read.
void noteEntryRead(const JSON& list, std::size_t index);

// Reads every element of an array with one reader, or only its first `first`.
template <typename Read>
auto readList(const JSON& value, const std::string& path, Read read, std::size_t first = SIZE_MAX) {
    using T = decltype(read(std::declval<const JSON&>(), std::string()));
    const auto& array = readArray(value, path);
    const std::size_t count = std::min(array.size(), first);
    std::vector<T> list;
    list.reserve(count);
    // One path written over for each element: a list of millions builds no string each.
    std::string element = path + "[";
    const std::size_t named = element.size();
    for (size_t i = 0; i < count; ++i) {
        element.resize(named);
        element += std::to_string(i);
        element += ']';
        list.push_back(read(array[i], element));
        noteEntryRead(value, i);
    }
    return list;
}

// Reads an enumeration from its raw value through a parser giving std::optional.
template <typename Parse> auto readEnum(const JSON& value, const std::string& path, Parse parse) {
    auto parsed = parse(readString(value, path));
    if (!parsed) failDecoding(path, "unknown value \"" + value.get<std::string>() + "\"");
    return *parsed;
}

// Readers for JSONObjectReader's members: a list read element by element, an
// enumeration read through its parser.
template <typename Read> auto listReader(Read read) {
    return [read](const JSON& value, const std::string& path) { return readList(value, path, read); };
}
template <typename Parse> auto enumReader(Parse parse) {
    return [parse](const JSON& value, const std::string& path) { return readEnum(value, path, parse); };
}
// A reader of stored text that reaches a view, cut to `longest` (cappedText);
// a cut sets `cut` when given, so the caller need not write the cut text back.
inline auto cappedReader(std::size_t longest, bool* cut = nullptr) {
    return [longest, cut](const JSON& value, const std::string& path) {
        std::string text = readString(value, path);
        if (characterCount(text) <= longest) return text;
        if (cut) *cut = true;
        return cappedText(text, longest);
    };
}

// A reader of text that names a file or an entry (a path, an id): one longer
// than `longest` characters was written by no editor and is refused, as a
// cut one would name something else.
inline auto boundedReader(std::size_t longest) {
    return [longest](const JSON& value, const std::string& path) {
        std::string text = readString(value, path);
        if (characterCount(text) > longest)
            failDecoding(path, "more than " + std::to_string(longest) + " characters, more than it holds");
        return text;
    };
}
// Byte data (a file's bookmark) of at most `longest` bytes, refused past it.
inline auto boundedDataReader(std::size_t longest) {
    return [longest](const JSON& value, const std::string& path) {
        std::vector<uint8_t> bytes = readData(value, path);
        if (bytes.size() > longest)
            failDecoding(path, "more than " + std::to_string(longest) + " bytes, more than it holds");
        return bytes;
    };
}

// Writes a record through its toJSON(), for writeList and optional members.
inline constexpr auto writeRecord = [](const auto& record) { return record.toJSON(); };

// An array of every element written with one writer.
template <typename T, typename Write> JSON writeList(const std::vector<T>& list, Write write) {
    JSON array = JSON::array();
    for (const auto& element : list)
        array.push_back(write(element));
    return array;
}

// The order in which an object past its most keeps its members: shorter keys
// first, so keys that number entries ("2", "10") keep them by number.
inline bool keptBefore(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Parses JSON text with nesting capped, so hostile input cannot exhaust memory
// The most members of one object a bounded parse keeps (and one past), when
// `mostEntries` is more: no record holds that many keys, nor any map a stored
// file holds, so an object of millions is read past even in a kind whose
// lists keep a million entries.
inline constexpr std::size_t mostParsedMembers = 10'000;

// Parses JSON text with nesting capped, so hostile input cannot exhaust memory
// through depth; malformed text throws JSONDecodeError. Each array and object
// keeps `mostEntries` + 1 entries (an array its first, an object as
// keptBefore orders them, and no more than mostParsedMembers + 1): a reader
// still sees a list that was longer than its most, and cuts or refuses it,
// yet one of millions of entries is never built.
JSON parseJSON(std::string_view text, std::size_t mostEntries = SIZE_MAX);

// The longest string the parser takes, in bytes as written: above the longest
// any field holds (longestText characters, each as long as a 12-byte escape
// pair), so a longer one was written by no editor and the text is refused
// before a byte of it is kept.
inline constexpr std::size_t longestParsedString = 1 << 20;
static_assert(longestParsedString > longestText * 12);

// Counts of lists and objects a bounded parse read past some entries of.
struct ReadPast {
    std::size_t lists = 0;
    std::size_t objects = 0;
};
// Where a bounded parse read past some entries: each list and object it cut,
// by its place in the value it built. Each name on the way (a key, a list's
// index) is kept once and places point at it, so a long key above thousands
// of cut lists is held once, not by each. Moved, never copied.
class ReadPastPlaces {
  public:
    using Token = const std::string*;
    struct Place {
        std::vector<Token> tokens;
        bool list;
        JSON::json_pointer at() const;
    };

    ReadPastPlaces() = default;
    ReadPastPlaces(ReadPastPlaces&&) = default;
    ReadPastPlaces& operator=(ReadPastPlaces&&) = default;
    ReadPastPlaces(const ReadPastPlaces&) = delete;
    ReadPastPlaces& operator=(const ReadPastPlaces&) = delete;

    // The token of a key, or of a list's index written as text.
    Token token(std::string_view name);
    void add(std::vector<Token> at, bool list);
    // Forgets those at `place` or within it: a member the parse let go or replaced.
    void forgetWithin(const std::vector<Token>& place);
    const std::vector<Place>& places() const { return places_; }
    // Whether the list or object at `place` itself was read past.
    bool contains(const JSON::json_pointer& place) const;
    // Those at `place` or within it.
    ReadPast within(const JSON::json_pointer& place) const;

  private:
    // The tokens of `place`; none when one of its names was never kept.
    std::optional<std::vector<Token>> tokensOf(JSON::json_pointer place) const;

    std::set<std::string, std::less<>> names_;
    std::vector<Place> places_;
};
// What a bounded parse built, how many lists and objects it read past the
// entries it kept, and where those it built stand in it: a file read past is
// written back without those entries.
struct ParsedJSON {
    JSON value;
    std::size_t listsCut = 0;
    std::size_t objectsCut = 0;
    std::size_t valuesBuilt = 0;
    ReadPastPlaces readPast;
};
ParsedJSON parseBoundedJSON(std::string_view text, std::size_t mostEntries);
// The same, read from `file` in pieces as it is parsed, so its bytes are never
// held whole. A file that cannot be opened or read, or holds more than
// `largestFile` bytes, throws std::runtime_error naming it.
ParsedJSON parseJSONFile(const std::filesystem::path& file, std::uintmax_t largestFile,
                         std::size_t mostEntries);
// Frees a parsed value, emptying its innermost lists first. nlohmann frees a
// list by moving its entries onto a stack of their own, as long as the list:
// for a million-entry list, fresh memory and a pass of its own.
void freeParsed(JSON&& value);

// Pretty-printed text, keys sorted at every depth; refuses non-finite numbers
// (instead of writing them as null) and text that is not UTF-8.
std::string encodePretty(const JSON& value);
// The bytes encodePretty gives, counted without making them; throws as it does.
std::size_t encodedPrettySize(const JSON& value);
// At least the bytes `text` takes in encodePretty's document as an entry of a
// list or record a few levels deep: its escapes, quotes, the entry's name,
// indentation and punctuation. A file's size is bounded from its texts' so,
// with nothing encoded.
std::size_t prettyTextBound(std::string_view text);
// The same checks, written without white space.
std::string encodeCompact(const JSON& value);
// encodePretty's text when it fits in `largestFile` bytes, else encodeCompact's:
// what a file read within its reader's limit holds is written back within it,
// however deep its indentation would take it.
std::string encodeWithin(const JSON& value, std::size_t largestFile);

// Where an encoding is written piece by piece, so a large document's text is
// never held whole beside its JSON.
using TextSink = std::function<void(std::string_view)>;
// encodeCompact's text, through `write`.
void encodeCompact(const JSON& value, const TextSink& write);
// encodeWithin's text, through `write`; false, with nothing written, when
// even the text without white space is larger than `largestFile`.
bool encodeWithin(const JSON& value, std::size_t largestFile, const TextSink& write);

// A JSON object whose long lists are made an entry at a time as it is
// written: a large document's text is written without its whole JSON held,
// which would take several times the text.
struct ListedJSON {
    struct List {
        std::size_t count = 0;
        std::function<JSON(std::size_t)> entry;
    };
    // The other members; none of them named as a list is.
    JSON rest = JSON::object();
    std::map<std::string, List, std::less<>> lists;

    ListedJSON() = default;
    // An object with nothing left to make.
    explicit ListedJSON(JSON whole) : rest(std::move(whole)) {}

    // The object with its lists made.
    JSON whole() const;
    // Whether whole() is `json`, made an entry at a time.
    bool equals(const JSON& json) const;
};

// A list of every element of `list`, which outlives it, each written by `write` when asked.
template <typename T, typename Write> ListedJSON::List listLater(const std::vector<T>& list, Write write) {
    return {list.size(), [&list, write](std::size_t index) { return JSON(write(list[index])); }};
}

// encodeWithin's text of `value.whole()`, through `write`, each list entry made
// only as it is counted or written.
bool encodeWithin(const ListedJSON& value, std::size_t largestFile, const TextSink& write);

} // namespace vexa
