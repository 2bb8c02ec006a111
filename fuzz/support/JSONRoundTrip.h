#pragma once

#include "Core/JSONCoding.h"
#include "support/FuzzContract.h"

#include <cstdint>
#include <string_view>

namespace vexa::fuzz {

// The text of a fuzz input.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// For a record stored as one JSON value: only JSONDecodeError escapes the
// read, and what reads writes a value that reads back as the same record.
// Input that is no JSON at all is the JSON parser's business and is skipped.
template <typename Record> void expectJSONValueRoundTrip(std::string_view input, const char* path) {
    const JSON value = JSON::parse(input, nullptr, false);
    if (value.is_discarded()) return;
    expectOnly<JSONDecodeError>([&] {
        const Record record = Record::fromJSON(value, path);
        const JSON written = record.toJSON();
        check(Record::fromJSON(written, path) == record, "a read record reads back as itself");
    });
}

} // namespace vexa::fuzz
