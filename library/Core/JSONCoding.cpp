#include "Core/JSONCoding.h"

#include "Core/KnownKeys.h"
#include "platform/format/Base64.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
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

void noteEntryRead(const JSON& list, std::size_t index) {
    KnownKeys::noteEntryRead(list, index);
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
// Lines and columns as a person counts them, over text read in pieces.
struct TextPlace {
    std::size_t line = 1;
    std::size_t column = 1;

    void pass(std::string_view piece) {
        for (const char c : piece) {
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++column;
            }
        }
    }
};

// Where a reader that stopped at `place`, after the text's end or not, found
// the damage.
std::string damageText(const TextPlace& place, bool atEnd) {
    if (atEnd) return "the text ends too soon (line " + std::to_string(place.line) + ")";
    return "the text is damaged at line " + std::to_string(place.line) + ", column " +
           std::to_string(place.column);
}

constexpr std::size_t maxDepth = 64;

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
    std::vector<LongList> longLists;       // by ordinal
    std::vector<std::size_t> trimmedLists; // the ordinals of the arrays trimmed, ascending
};

// The arrays' entries past the first `keep`, and the long lists, found in one
// scan of the text that follows strings and brackets only, so a list of
// millions costs the parser nothing; it refuses a value inside more than 64
// arrays and objects anywhere, and a string longer than longestParsedString.
// Damaged text is left to the parser to name. The text comes in pieces, as a
// file is read.
class ShapeScan {
  public:
    explicit ShapeScan(std::size_t keep) : keep_(keep) {}

    // The next piece of the text, which starts at byte `offset` of the whole.
    void feed(std::string_view piece, std::size_t offset) {
        for (std::size_t at = 0; at < piece.size() && !done_; ++at)
            take(piece[at], offset + at);
    }
    // The shape, once the whole text, `size` bytes, was fed.
    TextShape finish(std::size_t size) {
        for (Trim& trim : shape_.trims)
            trim.to = std::min(trim.to, size);
        std::ranges::sort(shape_.longLists, {}, &LongList::ordinal);
        std::ranges::sort(shape_.trimmedLists);
        return std::move(shape_);
    }

  private:
    struct Open {
        bool array;
        std::size_t commas;
        std::size_t ordinal;
    };

    // Inlined into feed: it runs once a byte of the whole file.
    [[gnu::always_inline]] void take(char c, std::size_t i) {
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (c == '\\')
                escaped_ = true;
            else if (c == '"')
                inString_ = false;
            if (inString_ && i - stringFrom_ > longestParsedString)
                failDecoding("", "a text of more than " + std::to_string(longestParsedString) +
                                     " bytes, more than any field holds");
            return;
        }
        switch (c) {
        case ']':
        case '}':
            if (depth_ == 0) { // damaged: the parser stops before here
                done_ = true;
                break;
            }
            if (depth_ == trimmedAt_) {
                shape_.trims.back().to = i;
                trimmedAt_ = 0;
            }
            if (const Open& closed = open_[depth_ - 1]; trimmedAt_ == 0 && closed.array) {
                const std::size_t entries = std::min(closed.commas + 1, keep_);
                if (entries >= longListEntries) shape_.longLists.push_back({closed.ordinal, entries});
            }
            --depth_;
            break;
        case ',':
            if (trimmedAt_ == 0 && depth_ > 0 && open_[depth_ - 1].array &&
                ++open_[depth_ - 1].commas == keep_) {
                shape_.trims.push_back({i, SIZE_MAX});
                shape_.trimmedLists.push_back(open_[depth_ - 1].ordinal);
                trimmedAt_ = depth_;
            }
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ':':
            break;
        default:
            if (depth_ > maxDepth) failDecoding("", "nesting deeper than 64 levels");
            if (c == '[' || c == '{')
                open_[depth_++] = {c == '[', 0, c == '[' && trimmedAt_ == 0 ? arrays_++ : 0};
            inString_ = c == '"';
            stringFrom_ = i;
        }
    }

    std::size_t keep_;
    TextShape shape_;
    std::array<Open, maxDepth + 1> open_{};
    std::size_t depth_ = 0;
    std::size_t arrays_ = 0;    // opened in the text the parser reads
    std::size_t trimmedAt_ = 0; // the depth of the array being trimmed, 0 when none
    bool inString_ = false;
    bool escaped_ = false;
    std::size_t stringFrom_ = 0;
    bool done_ = false;
};

// Builds the parsed value as the parser reads it, keeping at most `keep`
// entries of each array and object: later ones are read past, not built, so
// a hostile list costs no memory. A value inside more than 64 arrays and
// objects is refused.
class BoundedBuilder {
  public:
    BoundedBuilder(std::size_t keep, const TextShape& shape)
        : keep_(keep), keepMembers_(keep == SIZE_MAX ? keep : std::min(keep, mostParsedMembers + 1)),
          longLists_(shape.longLists), nextLong_(longLists_.begin()), trimmedLists_(shape.trimmedLists),
          nextTrimmed_(trimmedLists_.begin()) {}

    JSON root;
    std::size_t valuesBuilt = 0;
    // Objects some of whose members were read past: cut as lists are.
    std::size_t objectsCut = 0;
    ReadPastPlaces readPast;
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
        // A key after every kept one is none of them: most keys of an object
        // of millions are read past on one comparison, with no search.
        if (!object.kept.empty() && keptBefore(*std::prev(object.kept.end()), name)) {
            skipNext_ = true;
            return true;
        }
        if (members.size() >= keepMembers_ && !members.contains(name)) {
            // Full: the new member takes the place of the last kept one, or is read past.
            if (!object.cut) {
                object.cut = true;
                ++objectsCut;
                readPast.add(placeOf(open_.size()), false);
            }
            if (object.kept.empty())
                for (const auto& member : members)
                    object.kept.insert(member.first);
            const auto last = std::prev(object.kept.end());
            if (!keptBefore(name, *last)) {
                skipNext_ = true;
                return true;
            }
            const auto displaced = members.find(*last);
            forgetReadPast(displaced->first);
            object.kept.erase(last);
            members.erase(displaced);
        }
        const auto [member, added] = members.try_emplace(std::move(name));
        // A key met again replaces what the first one held.
        if (!added) forgetReadPast(member->first);
        if (!object.kept.empty()) object.kept.insert(member->first);
        member_ = &member->second;
        memberKey_ = &member->first;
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
        JSON* value = nullptr;
        std::size_t count = 0;
        // An object's keys once it is full, to find the one a new member displaces.
        std::set<std::string_view, ShortKeyFirst> kept;
        bool cut = false;
        // Where it stands in the one it opened in: under this key, or else at
        // this index; as a token once a place within it is kept.
        const std::string* key = nullptr;
        std::size_t index = 0;
        ReadPastPlaces::Token token = nullptr;
        // The places read past when it opened, and an object's members that hold some.
        std::size_t placesBefore = 0;
        std::set<const std::string*> holdingPlaces;
    };

    // Where the value opened `depth`th from the root stands in the root.
    std::vector<ReadPastPlaces::Token> placeOf(std::size_t depth) {
        std::vector<ReadPastPlaces::Token> at;
        for (std::size_t i = 1; i < depth; ++i) {
            Open& open = open_[i];
            if (!open.token) open.token = readPast.token(open.key ? *open.key : std::to_string(open.index));
            at.push_back(open.token);
        }
        return at;
    }

    // A member of the open object let go: what was read past within it is in
    // the value no more. Only members that hold some are looked for, so a
    // hostile object's millions of keys cost no search.
    void forgetReadPast(const std::string& key) {
        if (open_.back().holdingPlaces.erase(&key) == 0) return;
        std::vector<ReadPastPlaces::Token> at = placeOf(open_.size());
        at.push_back(readPast.token(key));
        readPast.forgetWithin(at);
    }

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

    // Whether the array the parser opens `ordinal`th was trimmed.
    bool trimmed(std::size_t ordinal) {
        while (nextTrimmed_ != trimmedLists_.end() && *nextTrimmed_ < ordinal)
            ++nextTrimmed_;
        return nextTrimmed_ != trimmedLists_.end() && *nextTrimmed_ == ordinal;
    }

    bool open(JSON::value_t type) {
        checkDepth();
        const bool array = type == JSON::value_t::array;
        const std::size_t ordinal = array ? arraysOpened_++ : 0;
        const std::size_t length = array ? longListLength(ordinal) : 0;
        JSON* into = place();
        if (!into) {
            ++skipped_;
            return true;
        }
        *into = JSON(type);
        if (length > 0) into->get_ref<JSON::array_t&>().reserve(length);
        Open opened;
        opened.value = into;
        opened.placesBefore = readPast.places().size();
        if (!open_.empty()) {
            const Open& container = open_.back();
            if (container.value->is_object())
                opened.key = memberKey_;
            else
                opened.index = container.count - 1;
        }
        open_.push_back(std::move(opened));
        if (array && trimmed(ordinal)) readPast.add(placeOf(open_.size()), true);
        return true;
    }

    bool close() {
        if (skipped_ > 0) {
            --skipped_;
            return true;
        }
        const bool holdsPlaces = readPast.places().size() > open_.back().placesBefore;
        const std::string* key = open_.back().key;
        open_.pop_back();
        if (holdsPlaces && key) open_.back().holdingPlaces.insert(key);
        return true;
    }

    std::size_t keep_;
    std::size_t keepMembers_;
    const std::vector<LongList>& longLists_;
    std::vector<LongList>::const_iterator nextLong_;
    const std::vector<std::size_t>& trimmedLists_;
    std::vector<std::size_t>::const_iterator nextTrimmed_;
    std::size_t arraysOpened_ = 0;
    std::vector<Open> open_;
    std::size_t skipped_ = 0;
    JSON* member_ = nullptr;
    const std::string* memberKey_ = nullptr;
    bool skipNext_ = false;
};

// A file read in pieces, so its bytes are never held whole.
class FilePieces {
  public:
    FilePieces(int descriptor, std::size_t size) : descriptor_(descriptor), size_(size) {}

    std::size_t size() const { return size_; }
    // The piece of the file from `at` on; empty at its end.
    std::string_view pieceAt(std::size_t at) {
        if (at >= size_) return {};
        const std::size_t wanted = std::min(buffer_.size(), size_ - at);
        std::size_t got = 0;
        while (got < wanted) {
            const ssize_t read = ::pread(descriptor_, buffer_.data() + got, wanted - got, off_t(at + got));
            if (read < 0 && errno == EINTR) continue;
            if (read <= 0) throw std::runtime_error("the file could not be read to its end");
            got += std::size_t(read);
        }
        from_ = at;
        held_ = got;
        return {buffer_.data(), got};
    }
    char operator[](std::size_t at) {
        if (at < from_ || at - from_ >= held_) pieceAt(at);
        return buffer_[at - from_];
    }

  private:
    int descriptor_;
    std::size_t size_;
    std::array<char, 1 << 16> buffer_{};
    std::size_t from_ = 0;
    std::size_t held_ = 0;
};

// The text without its trimmed bytes, as the parser reads it, from a string's
// bytes (`const char*`) or a file's (`FilePieces*`).
template <typename Bytes> class TrimmedText {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    TrimmedText() = default;
    TrimmedText(Bytes bytes, std::size_t at, const std::vector<Trim>& trims)
        : bytes_(bytes), at_(at), next_(trims.data()), last_(trims.data() + trims.size()) {}

    char operator*() const {
        if constexpr (std::is_pointer_v<Bytes> && std::is_class_v<std::remove_pointer_t<Bytes>>)
            return (*bytes_)[at_];
        else
            return bytes_[at_];
    }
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
    Bytes bytes_ = nullptr;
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

namespace {

std::size_t keptEntries(std::size_t mostEntries) {
    return mostEntries == SIZE_MAX ? SIZE_MAX : mostEntries + 1;
}

// Parses the trimmed text from `first` to `last` with a BoundedBuilder; the
// place of damage, when the text is not JSON, is found by `place` from the
// whole text's byte at which the parser stopped.
template <typename Text, typename Place>
ParsedJSON parseTrimmed(Text first, Text last, std::size_t keep, const TextShape& shape, Place place) {
    BoundedBuilder builder(keep, shape);
    try {
        if (JSON::sax_parse(first, last, &builder))
            return {std::move(builder.root), shape.trims.size(), builder.objectsCut, builder.valuesBuilt,
                    std::move(builder.readPast)};
    } catch (const nlohmann::json::exception&) {
        failDecoding("", "the text is not JSON");
    }
    if (builder.notJSON) failDecoding("", "the text is not JSON");
    failDecoding("", place(untrimmed(builder.damagedAt, shape.trims)));
}

} // namespace

ParsedJSON parseBoundedJSON(std::string_view text, std::size_t mostEntries) {
    const std::size_t keep = keptEntries(mostEntries);
    ShapeScan scan(keep);
    scan.feed(text, 0);
    const TextShape shape = scan.finish(text.size());
    return parseTrimmed(TrimmedText<const char*>(text.data(), 0, shape.trims),
                        TrimmedText<const char*>(text.data(), text.size(), shape.trims), keep, shape,
                        [&](std::size_t byte) {
                            const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, text.size());
                            TextPlace place;
                            place.pass(text.substr(0, end));
                            return damageText(place, end == text.size());
                        });
}

namespace {

using Tokens = std::vector<ReadPastPlaces::Token>;

// Whether `place` is `within` or a place inside it.
bool isWithin(const Tokens& place, const Tokens& within) {
    return place.size() >= within.size() && std::equal(within.begin(), within.end(), place.begin());
}

} // namespace

JSON::json_pointer ReadPastPlaces::Place::at() const {
    JSON::json_pointer at;
    for (const Token token : tokens)
        at /= *token;
    return at;
}

ReadPastPlaces::Token ReadPastPlaces::token(std::string_view name) {
    const auto found = names_.find(name);
    return found != names_.end() ? &*found : &*names_.emplace(name).first;
}

void ReadPastPlaces::add(std::vector<Token> at, bool list) {
    places_.push_back({std::move(at), list});
}

void ReadPastPlaces::forgetWithin(const std::vector<Token>& place) {
    std::erase_if(places_, [&](const Place& each) { return isWithin(each.tokens, place); });
}

std::optional<std::vector<ReadPastPlaces::Token>> ReadPastPlaces::tokensOf(JSON::json_pointer place) const {
    Tokens tokens;
    for (; !place.empty(); place.pop_back()) {
        const auto found = names_.find(place.back());
        if (found == names_.end()) return std::nullopt;
        tokens.push_back(&*found);
    }
    std::ranges::reverse(tokens);
    return tokens;
}

bool ReadPastPlaces::contains(const JSON::json_pointer& place) const {
    const auto tokens = tokensOf(place);
    return tokens && std::ranges::any_of(places_, [&](const Place& each) { return each.tokens == *tokens; });
}

ReadPast ReadPastPlaces::within(const JSON::json_pointer& place) const {
    ReadPast past;
    const auto tokens = tokensOf(place);
    if (!tokens) return past;
    for (const Place& each : places_)
        if (isWithin(each.tokens, *tokens)) ++(each.list ? past.lists : past.objects);
    return past;
}

JSON parseJSON(std::string_view text, std::size_t mostEntries) {
    return parseBoundedJSON(text, mostEntries).value;
}

ParsedJSON parseJSONFile(const std::filesystem::path& file, std::uintmax_t largestFile,
                         std::size_t mostEntries) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw std::runtime_error("cannot open " + file.string());
    const std::unique_ptr<int, void (*)(int*)> closed(new int(descriptor), [](int* held) {
        ::close(*held);
        delete held;
    });
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error("cannot read " + file.string());
    if (std::uintmax_t(status.st_size) > largestFile)
        throw std::runtime_error("cannot read " + file.string() + ": the file is too large");
    FilePieces pieces(descriptor, std::size_t(status.st_size));
    try {
        const std::size_t keep = keptEntries(mostEntries);
        ShapeScan scan(keep);
        for (std::size_t at = 0; at < pieces.size();) {
            const std::string_view piece = pieces.pieceAt(at);
            scan.feed(piece, at);
            at += piece.size();
        }
        const TextShape shape = scan.finish(pieces.size());
        return parseTrimmed(TrimmedText<FilePieces*>(&pieces, 0, shape.trims),
                            TrimmedText<FilePieces*>(&pieces, pieces.size(), shape.trims), keep, shape,
                            [&](std::size_t byte) {
                                const std::size_t end = std::min(byte > 0 ? byte - 1 : 0, pieces.size());
                                TextPlace place;
                                for (std::size_t at = 0; at < end;) {
                                    const std::string_view piece = pieces.pieceAt(at);
                                    place.pass(piece.substr(0, end - at));
                                    at += piece.size();
                                }
                                return damageText(place, end == pieces.size());
                            });
    } catch (const std::runtime_error& failure) {
        if (dynamic_cast<const JSONDecodeError*>(&failure)) throw;
        throw std::runtime_error("cannot read " + file.string() + ": " + failure.what());
    }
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

namespace {

std::string encodePrettyOfSize(const JSON& value, std::size_t size) {
    // Made at its size: a text grown as it is written is copied at each
    // doubling, so a large document's would briefly take three times its bytes.
    std::string text;
    text.reserve(size);
    try {
        nlohmann::detail::serializer<JSON>(nlohmann::detail::output_adapter<char>(text), ' ')
            .dump(value, true, false, 2);
    } catch (const nlohmann::json::type_error& error) {
        throw JSONEncodeError(error.what());
    }
    return text;
}

} // namespace

std::string encodePretty(const JSON& value) {
    return encodePrettyOfSize(value, encodedPrettySize(value));
}

namespace {

// Counts what the serializer writes instead of keeping it.
struct CountedOutput : nlohmann::detail::output_adapter_protocol<char> {
    std::size_t bytes = 0;
    void write_character(char) override { ++bytes; }
    void write_characters(const char*, std::size_t length) override { bytes += length; }
};

// Hands what the serializer writes on in pieces of a few pages.
class PiecesOutput : public nlohmann::detail::output_adapter_protocol<char> {
  public:
    explicit PiecesOutput(const TextSink& write) : write_(write) { piece_.reserve(pieceBytes); }
    void write_character(char c) override {
        piece_.push_back(c);
        if (piece_.size() >= pieceBytes) flush();
    }
    void write_characters(const char* text, std::size_t length) override {
        piece_.append(text, length);
        if (piece_.size() >= pieceBytes) flush();
    }
    void flush() {
        if (!piece_.empty()) write_(piece_);
        piece_.clear();
    }

  private:
    static constexpr std::size_t pieceBytes = 1 << 16;
    const TextSink& write_;
    std::string piece_;
};

// The text, pretty or without white space, through `output`, as at the
// depth of `indent` spaces; checks as encode does.
void serialize(const JSON& value, bool pretty, nlohmann::detail::output_adapter_t<char> output,
               unsigned indent = 0) {
    try {
        nlohmann::detail::serializer<JSON>(std::move(output), ' ')
            .dump(value, pretty, false, pretty ? 2 : 0, indent);
    } catch (const nlohmann::json::type_error& error) {
        throw JSONEncodeError(error.what());
    }
}

// serialize()'s text of `value.whole()`, laid out as nlohmann lays out an object
// and a list, with each entry made, checked and written in turn.
void serializeListed(const ListedJSON& value, bool pretty,
                     const nlohmann::detail::output_adapter_t<char>& output) {
    const auto text = [&](std::string_view piece) { output->write_characters(piece.data(), piece.size()); };
    const auto checked = [&](const JSON& entry, unsigned indent) {
        checkFinite(entry);
        serialize(entry, pretty, output, indent);
    };
    const auto list = [&](const ListedJSON::List& list) {
        if (list.count == 0) return text("[]");
        text(pretty ? "[\n" : "[");
        for (std::size_t index = 0; index < list.count; ++index) {
            if (index > 0) text(pretty ? ",\n" : ",");
            if (pretty) text("    ");
            checked(list.entry(index), 4);
        }
        text(pretty ? "\n  ]" : "]");
    };
    if (value.lists.empty()) return checked(value.rest, 0);
    text(pretty ? "{\n" : "{");
    // Members in the order the whole object keeps them: by key.
    auto rest = value.rest.items().begin();
    const auto restEnd = value.rest.items().end();
    auto listed = value.lists.begin();
    for (bool first = true; rest != restEnd || listed != value.lists.end(); first = false) {
        if (!first) text(pretty ? ",\n" : ",");
        if (pretty) text("  ");
        const bool fromRest = listed == value.lists.end() || (rest != restEnd && rest.key() < listed->first);
        serialize(JSON(fromRest ? rest.key() : listed->first), pretty, output);
        text(pretty ? ": " : ":");
        if (fromRest) {
            checked(rest.value(), 2);
            ++rest;
        } else {
            list(listed->second);
            ++listed;
        }
    }
    text(pretty ? "\n}" : "}");
}

std::size_t encodedSize(const JSON& value, bool pretty) {
    checkFinite(value);
    const auto counted = std::make_shared<CountedOutput>();
    serialize(value, pretty, counted);
    return counted->bytes;
}

void encodeThrough(const JSON& value, bool pretty, const TextSink& write) {
    const auto pieces = std::make_shared<PiecesOutput>(write);
    serialize(value, pretty, pieces);
    pieces->flush();
}

} // namespace

std::size_t encodedPrettySize(const JSON& value) {
    return encodedSize(value, true);
}

void encodeCompact(const JSON& value, const TextSink& write) {
    checkFinite(value);
    encodeThrough(value, false, write);
}

bool encodeWithin(const JSON& value, std::size_t largestFile, const TextSink& write) {
    const bool pretty = encodedPrettySize(value) <= largestFile;
    if (!pretty && encodedSize(value, false) > largestFile) return false;
    encodeThrough(value, pretty, write);
    return true;
}

JSON ListedJSON::whole() const {
    JSON json = rest;
    for (const auto& [key, list] : lists) {
        JSON& array = json[key] = JSON::array();
        for (std::size_t index = 0; index < list.count; ++index)
            array.push_back(list.entry(index));
    }
    return json;
}

bool ListedJSON::equals(const JSON& json) const {
    if (!json.is_object() || json.size() != rest.size() + lists.size()) return false;
    for (const auto& [key, list] : lists) {
        const auto found = json.find(key);
        if (found == json.end() || !found->is_array() || found->size() != list.count) return false;
        for (std::size_t index = 0; index < list.count; ++index)
            if (list.entry(index) != (*found)[index]) return false;
    }
    for (const auto& [key, value] : rest.items())
        if (const auto found = json.find(key); found == json.end() || *found != value) return false;
    return true;
}

bool encodeWithin(const ListedJSON& value, std::size_t largestFile, const TextSink& write) {
    const auto size = [&](bool pretty) {
        const auto counted = std::make_shared<CountedOutput>();
        serializeListed(value, pretty, counted);
        return counted->bytes;
    };
    const bool pretty = size(true) <= largestFile;
    if (!pretty && size(false) > largestFile) return false;
    const auto pieces = std::make_shared<PiecesOutput>(write);
    serializeListed(value, pretty, pieces);
    pieces->flush();
    return true;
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

std::string encodeWithin(const JSON& value, std::size_t largestFile) {
    const std::size_t pretty = encodedPrettySize(value);
    return pretty > largestFile ? encodeCompact(value) : encodePrettyOfSize(value, pretty);
}

} // namespace vexa
