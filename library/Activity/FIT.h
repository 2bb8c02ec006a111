#pragma once

#include "Activity/Activity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa {

// Reader of FIT activity files: one or more FIT files back to back, each a
// header, a data section of definition and data records, and a CRC (not
// checked). Record, lap, session, file_id and device_info messages are read;
// all other messages are decoded and ignored.
namespace FIT {

struct FieldDef {
    std::uint8_t number = 0;
    int size = 0;
    std::uint8_t baseType = 0;

    bool operator==(const FieldDef&) const = default;
};

struct MessageDef {
    std::uint16_t global = 0;
    bool bigEndian = false;
    std::vector<FieldDef> fields;
    // Sum of the developer field sizes; developer data is skipped unread.
    std::size_t developerBytes = 0;

    // Bytes of one data message of this definition after its header byte.
    std::size_t payloadSize() const;

    bool operator==(const MessageDef&) const = default;
};

// One decoded data message. Field lists are short, so they are kept as small
// flat lists; a field number defined twice keeps the later value.
struct Message {
    std::uint16_t global = 0;
    std::vector<std::pair<std::uint8_t, double>> values;
    std::vector<std::pair<std::uint8_t, std::string>> strings;
    // Byte-array fields whole, in file order; `values` holds their first byte.
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> byteArrays;
    // FIT time: seconds since 1989-12-31 00:00:00 UTC.
    std::optional<std::uint32_t> timestamp;

    std::optional<double> value(std::uint8_t field) const;
    const std::string* string(std::uint8_t field) const;
    // Nothing when every byte is 0xFF, the invalid array.
    const std::vector<std::uint8_t>* byteArray(std::uint8_t field) const;
};

// The instant of a FIT time.
Date date(std::uint64_t fitTime);

// The activity of a whole file's bytes, nothing when it holds no records.
// Throws VexaError::invalidFile (no file) "not a FIT file" when the first
// header is not a FIT header.
std::optional<Activity> decode(std::span<const std::uint8_t> bytes, std::string name);

// Hands every data message to `receive` in file order.
void forEachMessage(std::span<const std::uint8_t> bytes, const std::function<void(const Message&)>& receive);

// Decodes the data message whose fields start at `offset`; the caller has
// checked that def.payloadSize() bytes are present there.
Message readData(std::span<const std::uint8_t> bytes, std::size_t offset, const MessageDef& def);

std::string manufacturerName(std::int64_t manufacturer, std::optional<std::int64_t> product = std::nullopt);
std::optional<std::string> sportName(std::int64_t sport);

} // namespace FIT

} // namespace vexa
