#include "Core/JSONCoding.h"

#include "Core/KnownKeys.h"
#include "platform/format/Base64.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Refuses a value inside more than 64 arrays and objects before parsing: the
// parser's callback could check the depth, but with one every object's end
// looks through all of its list's earlier entries, so a list of 200,000
// objects took minutes.
void checkNesting(std::string_view text) {
    constexpr int maxDepth = 64;
    int open = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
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
            --open;
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ',':
        case ':':
            break;
        default:
            if (open > maxDepth) failDecoding("", "nesting deeper than 64 levels");
            if (c == '[' || c == '{') ++open;
            inString = c == '"';
        }
    }
}
} // namespace

JSON parseJSON(std::string_view text) {
    checkNesting(text);
    try {
        return JSON::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        failDecoding("", damageText(text, error.byte));
    } catch (const nlohmann::json::exception&) {
        failDecoding("", "the text is not JSON");
    }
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

std::string encodeCompact(const JSON& value) {
    return encode(value, -1);
}

} // namespace vexa
