#include "Core/JSONCoding.h"

#include "Core/KnownKeys.h"
#include "platform/format/Base64.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <utility>

namespace vexa {

JSONDecodeError::JSONDecodeError(std::string path, std::string problem)
    : std::runtime_error((path.empty() ? std::string("document") : path) + ": " + problem),
      path_(std::move(path)), problem_(std::move(problem)) {}

void failDecoding(const std::string& path, std::string_view what) {
    throw JSONDecodeError(path, std::string(what));
}

double readNumber(const JSON& value, const std::string& path) {
    if (!value.is_number()) failDecoding(path, "expected a number");
    return value.get<double>();
}

int64_t readInteger(const JSON& value, const std::string& path) {
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<uint64_t>();
        if (unsignedValue > uint64_t(std::numeric_limits<int64_t>::max()))
            failDecoding(path, "integer out of range");
        return int64_t(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    // Other writers may spell a whole number as 2.0; a fraction is still an error.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (number != std::trunc(number) || !(std::abs(number) < 9.2e18))
            failDecoding(path, "expected an integer");
        return int64_t(number);
    }
    failDecoding(path, "expected an integer");
}

bool readBool(const JSON& value, const std::string& path) {
    if (!value.is_boolean()) failDecoding(path, "expected true or false");
    return value.get<bool>();
}

std::string readString(const JSON& value, const std::string& path) {
    if (!value.is_string()) failDecoding(path, "expected a string");
    return value.get<std::string>();
}

std::vector<uint8_t> readData(const JSON& value, const std::string& path) {
    auto bytes = format::base64::decode(readString(value, path));
    if (!bytes) failDecoding(path, "invalid Base64 data");
    return std::move(*bytes);
}

const JSON::array_t& readArray(const JSON& value, const std::string& path) {
    if (!value.is_array()) failDecoding(path, "expected an array");
    return value.get_ref<const JSON::array_t&>();
}

UUID readUUID(const JSON& value, const std::string& path) {
    auto id = UUID::parse(readString(value, path));
    if (!id) failDecoding(path, "not a UUID");
    return *id;
}

JSONObjectReader::JSONObjectReader(const JSON& value, std::string path)
    : object_(value), path_(std::move(path)) {
    if (!value.is_object()) failDecoding(path_, "expected an object");
    KnownKeys::noteRead(value);
}

std::string JSONObjectReader::pathOf(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

const JSON* JSONObjectReader::find(std::string_view key) const {
    KnownKeys::noteKey(object_, key);
    auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
}

namespace {
void checkFinite(const JSON& value) {
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        throw JSONEncodeError("a non-finite number cannot be written as JSON");
    if (value.is_structured())
        for (const auto& element : value)
            checkFinite(element);
}
} // namespace

namespace {
// Where a reader that stopped after `byte` characters (1-based) found the
// damage, as a person counts lines and columns.
std::string damageText(std::string_view text, size_t byte) {
    const size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    if (end == text.size()) return "the text ends too soon (line " + std::to_string(line) + ")";
    return "the text is damaged at line " + std::to_string(line) + ", column " + std::to_string(column);
}

constexpr std::size_t maxDepth = 64;

thread_local std::size_t valuesBuilt = 0;

// Bytes of the text left out of parsing: the entries of an array past the
// ones kept, from the comma after the last kept to the closing bracket.
struct Trim {
    std::size_t from;
    std::size_t to;
};

// A list of at least longListEntries entries, by its place among the arrays
// the parser opens, and the entries of it kept. Built at its length, it never
// grows by doubling: a million-entry list would touch twice its memory and
// move every entry again.
struct LongList {
    std::size_t ordinal;
    std::size_t entries;
};
constexpr std::size_t longListEntries = 1024;

struct TextShape {
    std::vector<Trim> trims;
    std::vector<LongList> longLists; // by ordinal
};

// The arrays' entries past the first `keep`, and the long lists, found in one
// scan of the text that follows strings and brackets only, so a list of
// millions costs the parser nothing; it refuses a value inside more than 64
// arrays and objects anywhere. Damaged text is left to the parser to name.
TextShape shapeOf(std::string_view text, std::size_t keep) {
    TextShape shape;
    struct Open {
        bool array;
        std::size_t commas;
        std::size_t ordinal;
    };
    std::array<Open, maxDepth + 1> open{};
    std::size_t depth = 0;
    std::size_t arrays = 0;    // opened in the text the parser reads
    std::size_t trimmedAt = 0; // the depth of the array being trimmed, 0 when none
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case ']':
        case '}':
            if (depth == 0) { // damaged: the parser stops before here
                i = text.size();
                break;
            }
            if (depth == trimmedAt) {
                shape.trims.back().to = i;
                trimmedAt = 0;
            }
            if (const Open& closed = open[depth - 1]; trimmedAt == 0 && closed.array) {
                const std::size_t entries = std::min(closed.commas + 1, keep);
                if (entries >= longListEntries) shape.longLists.push_back({closed.ordinal, entries});
            }
            --depth;
            break;
        case ',':
            if (trimmedAt == 0 && depth > 0 && open[depth - 1].array && ++open[depth - 1].commas == keep) {
                shape.trims.push_back({i, text.size()});
                trimmedAt = depth;
            }
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ':':
            break;
        default:
            if (depth > maxDepth) failDecoding("", "nesting deeper than 64 levels");
            if (c == '[' || c == '{')
                open[depth++] = {c == '[', 0, c == '[' && trimmedAt == 0 ? arrays++ : 0};
            inString = c == '"';
        }
    }
    std::ranges::sort(shape.longLists, {}, &LongList::ordinal);
    return shape;
}

// Builds the parsed value as the parser reads it, keeping at most `keep`
// entries of each array and object: later ones are read past, not built, so
// a hostile list costs no memory. A value inside more than 64 arrays and
// objects is refused.
class BoundedBuilder {
  public:
    BoundedBuilder(std::size_t keep, const std::vector<LongList>& longLists)
        : keep_(keep), longLists_(longLists), nextLong_(longLists_.begin()) {}

    JSON root;
    std::size_t damagedAt = 0;
    bool notJSON = false;

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(JSON::number_integer_t value) { return add(value); }
    bool number_unsigned(JSON::number_unsigned_t value) { return add(value); }
    bool number_float(JSON::number_float_t value, const JSON::string_t&) { return add(value); }
    bool string(JSON::string_t& value) { return add(std::move(value)); }
    bool binary(JSON::binary_t& value) { return add(std::move(value)); }

    bool start_object(std::size_t) { return open(JSON::value_t::object); }
    bool start_array(std::size_t) { return open(JSON::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(JSON::string_t& name) {
        checkDepth();
        if (skipped_ > 0) return true;
        Open& object = open_.back();
        auto& members = object.value->get_ref<JSON::object_t&>();
        if (members.size() >= keep_ && !members.contains(name)) {
            // Full: the new member takes the place of the last kept one, or is read past.
            if (object.kept.empty())
                for (const auto& member : members)
                    object.kept.insert(member.first);
            const auto last = std::prev(object.kept.end());
            if (!keptBefore(name, *last)) {
                skipNext_ = true;
                return true;
            }
            const auto displaced = members.find(*last);
            object.kept.erase(last);
            members.erase(displaced);
        }
        const auto member = members.try_emplace(std::move(name)).first;
        if (!object.kept.empty()) object.kept.insert(member->first);
        member_ = &member->second;
        return true;
    }

    bool parse_error(std::size_t byte, const std::string&, const nlohmann::detail::exception& error) {
        if (dynamic_cast<const nlohmann::json::parse_error*>(&error))
            damagedAt = byte;
        else
            notJSON = true;
        return false;
    }

  private:
    struct ShortKeyFirst {
        bool operator()(std::string_view a, std::string_view b) const { return keptBefore(a, b); }
    };
    struct Open {
        JSON* value;
        std::size_t count = 0;
        // An object's keys once it is full, to find the one a new member displaces.
        std::set<std::string_view, ShortKeyFirst> kept;
    };

    void checkDepth() const {
        if (open_.size() + skipped_ > maxDepth) failDecoding("", "nesting deeper than 64 levels");
    }

    // Where the next value goes, or null when it is read past.
    JSON* place() {
        JSON* into = slot();
        if (into) ++valuesBuilt;
        return into;
    }

    JSON* slot() {
        if (skipped_ > 0) return nullptr;
        if (open_.empty()) return &root;
        Open& container = open_.back();
        if (container.value->is_object()) {
            if (skipNext_) {
                skipNext_ = false;
                return nullptr;
            }
            return member_;
        }
        if (container.count++ >= keep_) return nullptr;
        auto& array = container.value->get_ref<JSON::array_t&>();
        array.emplace_back();
        return &array.back();
    }

    template <typename T> bool add(T&& value) {
        checkDepth();
        if (JSON* into = place()) *into = std::forward<T>(value);
        return true;
    }

    // The entries of the array the parser opens `ordinal`th, when the scan
    // found it long; else 0.
    std::size_t longListLength(std::size_t ordinal) {
        while (nextLong_ != longLists_.end() && nextLong_->ordinal < ordinal)
            ++nextLong_;
        return nextLong_ != longLists_.end() && nextLong_->ordinal == ordinal ? nextLong_->entries : 0;
    }

    bool open(JSON::value_t type) {
        checkDepth();
        const std::size_t length = type == JSON::value_t::array ? longListLength(arraysOpened_++) : 0;
        JSON* into = place();
        if (!into) {
            ++skipped_;
            return true;
        }
        *into = JSON(type);
        if (length > 0) into->get_ref<JSON::array_t&>().reserve(length);
        open_.push_back({into, 0, {}});
        return true;
    }

    bool close() {
        if (skipped_ > 0)
            --skipped_;
        else
            open_.pop_back();
        return true;
    }

    std::size_t keep_;
    const std::vector<LongList>& longLists_;
    std::vector<LongList>::const_iterator nextLong_;
    std::size_t arraysOpened_ = 0;
    std::vector<Open> open_;
    std::size_t skipped_ = 0;
    JSON* member_ = nullptr;
    bool skipNext_ = false;
};

// The text without its trimmed bytes, as the parser reads it.
class TrimmedText {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrimmedText() = default;
    TrimmedText(std::string_view text, std::size_t at, const std::vector<Trim>& trims)
        : text_(text.data()), at_(at), next_(trims.data()), last_(trims.data() + trims.size()) {}

    reference operator*() const { return text_[at_]; }
    TrimmedText& operator++() {
        if (++at_ == (next_ != last_ ? next_->from : SIZE_MAX)) at_ = (next_++)->to;
        return *this;
    }
    TrimmedText operator++(int) {
        TrimmedText before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TrimmedText& other) const { return at_ == other.at_; }

  private:
    const char* text_ = nullptr;
    std::size_t at_ = 0;
    const Trim* next_ = nullptr;
    const Trim* last_ = nullptr;
};

// Where in the whole text the parser's `byte` of the trimmed one falls.
std::size_t untrimmed(std::size_t byte, const std::vector<Trim>& trims) {
    for (const Trim& trim : trims) {
        if (trim.from >= byte) break;
        byte += trim.to - trim.from;
    }
    return byte;
}

} // namespace

JSON parseJSON(std::string_view text, std::size_t mostEntries) {
    const std::size_t keep = mostEntries == SIZE_MAX ? SIZE_MAX : mostEntries + 1;
    const TextShape shape = shapeOf(text, keep);
    BoundedBuilder builder(keep, shape.longLists);
    valuesBuilt = 0;
    try {
        if (JSON::sax_parse(TrimmedText(text, 0, shape.trims), TrimmedText(text, text.size(), shape.trims),
                            &builder))
            return std::move(builder.root);
    } catch (const nlohmann::json::exception&) {
        failDecoding("", "the text is not JSON");
    }
    if (builder.notJSON) failDecoding("", "the text is not JSON");
    failDecoding("", damageText(text, untrimmed(builder.damagedAt, shape.trims)));
}

std::size_t lastParseBuilt() {
    return valuesBuilt;
}

namespace {
// Recursion is as deep as the parser nests, at most 64.
void emptyInnermostFirst(JSON& value) {
    if (!value.is_structured()) return;
    for (JSON& each : value)
        emptyInnermostFirst(each);
    value.clear();
}
} // namespace

void freeParsed(JSON&& value) {
    JSON freed = std::move(value);
    emptyInnermostFirst(freed);
}

namespace {
std::string encode(const JSON& value, int indent) {
    checkFinite(value);
    try {
        return value.dump(indent);
    } catch (const nlohmann::json::type_error& error) {
        // Text that is not UTF-8 (a file name in another encoding) cannot be
        // stored faithfully; refuse rather than write a different name.
        throw JSONEncodeError(error.what());
    }
}

} // namespace

std::string encodePretty(const JSON& value) {
    return encode(value, 2);
}

namespace {

// Counts what the serializer writes instead of keeping it.
struct CountedOutput : nlohmann::detail::output_adapter_protocol<char> {
    std::size_t bytes = 0;
    void write_character(char) override { ++bytes; }
    void write_characters(const char*, std::size_t length) override { bytes += length; }
};

} // namespace

std::size_t encodedPrettySize(const JSON& value) {
    checkFinite(value);
    const auto counted = std::make_shared<CountedOutput>();
    try {
        nlohmann::detail::serializer<JSON>(counted, ' ').dump(value, true, false, 2);
    } catch (const nlohmann::json::type_error& error) {
        throw JSONEncodeError(error.what());
    }
    return counted->bytes;
}

namespace {

// The bytes a text's byte takes beyond itself once escaped.
std::size_t escapeBytes(unsigned char byte) {
    if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' || byte == '\r' ||
        byte == '\t')
        return 1;
    return byte < 0x20 ? 5 : 0; // a six-byte escape
}

// Whether any of the eight bytes of `word` is escaped: a control, a quote or
// a backslash. Exact for the word as a whole, which is all the scan needs.
bool holdsEscapes(uint64_t word) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const auto anyBelow = [](uint64_t x, uint64_t n) { return ((x - ones * n) & ~x & highs) != 0; };
    return anyBelow(word, 0x20) || anyBelow(word ^ (ones * '"'), 1) || anyBelow(word ^ (ones * '\\'), 1);
}

} // namespace

std::size_t prettyTextBound(std::string_view text) {
    // More than an entry's name, indentation and punctuation take.
    constexpr std::size_t roomAroundText = 64;
    std::size_t bytes = text.size() + roomAroundText;
    // A keystroke's check bounds megabytes of text: eight bytes at a time,
    // as most hold nothing to escape.
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (!holdsEscapes(word)) continue;
        for (std::size_t i = at; i < at + 8; ++i)
            bytes += escapeBytes(static_cast<unsigned char>(text[i]));
    }
    for (; at < text.size(); ++at)
        bytes += escapeBytes(static_cast<unsigned char>(text[at]));
    return bytes;
}

std::string encodeCompact(const JSON& value) {
    return encode(value, -1);
}

} // namespace vexa
