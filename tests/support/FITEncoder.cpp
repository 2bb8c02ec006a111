/*
 * Assembles a FIT file in memory. define() appends a definition record and remembers its layout in
 * one of 16 slots; data() and compressed() append a record header and let payload() lay out the
 * values by that slot. A slot must therefore be defined before values are written to it. finish()
 * puts the header in front of the collected records and the checksum behind them, leaving the
 * encoder unchanged, so more records can follow.
 */
#include "support/FITEncoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vexa::test {

namespace {

// Takes each byte as two nibbles, low one first, so a table of 16 entries is enough.
std::uint16_t crc(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                                0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                                0x5000, 0x9C01, 0x8801, 0x4400};
    std::uint16_t sum = 0;
    for (std::uint8_t byte : bytes) {
        std::uint16_t t = table[sum & 0xF];
        sum = (sum >> 4) & 0x0FFF;
        sum = sum ^ t ^ table[byte & 0xF];
        t = table[sum & 0xF];
        sum = (sum >> 4) & 0x0FFF;
        sum = sum ^ t ^ table[(byte >> 4) & 0xF];
    }
    return sum;
}

// Lowest byte first: 0x1234 with width 2 gives 34 12. Width must not exceed 8, the bytes a 64-bit
// value can be shifted through.
void putLittle(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

// Keeps the bit pattern, not the numeric value, in the low four bytes, so it belongs in a field of
// size 4.
std::uint64_t FITEncoder::bits(float value) {
    std::uint32_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

std::uint64_t FITEncoder::bits(double value) {
    std::uint64_t raw;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
}

void FITEncoder::define(std::uint8_t local, std::uint16_t global, std::vector<Field> fields, bool bigEndian,
                        std::vector<std::uint8_t> developerSizes, std::uint8_t architecture) {
    const bool developer = !developerSizes.empty();
    // 0x40 marks a definition and 0x20 announces developer fields: slot 3 with developer fields
    // gives 0x63.
    data_.push_back(static_cast<std::uint8_t>(0x40 | (developer ? 0x20 : 0) | (local & 0x0F)));
    data_.push_back(0);
    // 0xFF means the byte follows bigEndian. Another value is written as given, while the numbers
    // still follow bigEndian, so a test can make the two disagree.
    data_.push_back(architecture != 0xFF ? architecture : (bigEndian ? 1 : 0));
    if (bigEndian) {
        data_.push_back(static_cast<std::uint8_t>(global >> 8));
        data_.push_back(static_cast<std::uint8_t>(global));
    } else {
        putLittle(data_, global, 2);
    }
    data_.push_back(static_cast<std::uint8_t>(fields.size()));
    for (const Field& field : fields)
        data_.insert(data_.end(), {field.number, field.size, field.baseType});
    Definition& definition = definitions_[local & 0x0F];
    // Redefining a slot replaces its layout and starts the developer byte count again from zero.
    definition = {fields, bigEndian, 0};
    if (developer) {
        data_.push_back(static_cast<std::uint8_t>(developerSizes.size()));
        std::uint8_t number = 0;
        for (std::uint8_t size : developerSizes) {
            data_.insert(data_.end(), {number++, size, 0});
            definition.developerBytes += size;
        }
    }
}

void FITEncoder::payload(std::uint8_t local, const std::vector<Value>& values) {
    const Definition& definition = definitions_[local & 0x0F];
    if (values.size() != definition.fields.size()) throw std::invalid_argument("FITEncoder: value count");
    for (std::size_t i = 0; i < values.size(); ++i) {
        const unsigned size = definition.fields[i].size;
        if (const auto* text = std::get_if<std::string>(&values[i])) {
            for (unsigned k = 0; k < size; ++k)
                data_.push_back(k < text->size() ? static_cast<std::uint8_t>((*text)[k]) : 0);
            continue;
        }
        const std::uint64_t number = std::get<std::uint64_t>(values[i]);
        // A number fills at most eight bytes; a field of size 12 gets those eight in the chosen
        // byte order, then four zeros.
        const unsigned width = size < 8 ? size : 8;
        std::vector<std::uint8_t> bytes;
        putLittle(bytes, number, width);
        if (definition.bigEndian) std::reverse(bytes.begin(), bytes.end());
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        data_.insert(data_.end(), size - width, 0);
    }
    // Developer fields take no values from the caller; filler of their declared total size keeps
    // the record as long as its definition says.
    data_.insert(data_.end(), definition.developerBytes, 0xAB);
}

void FITEncoder::data(std::uint8_t local, const std::vector<Value>& values) {
    data_.push_back(local & 0x0F);
    payload(local, values);
}

void FITEncoder::compressed(std::uint8_t local, std::uint8_t timeOffset, const std::vector<Value>& values) {
    // Bit 7 marks the compressed form, with two bits for the slot and five for the time: slot 2
    // with offset 5 gives 0xC5. The slot must be 0 to 3, since payload() looks it up with four
    // bits.
    data_.push_back(static_cast<std::uint8_t>(0x80 | ((local & 0x03) << 5) | (timeOffset & 0x1F)));
    payload(local, values);
}

void FITEncoder::raw(const std::vector<std::uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> FITEncoder::finish() const {
    std::vector<std::uint8_t> file;
    file.push_back(headerSize_);
    file.push_back(0x20);
    putLittle(file, 2195, 2);
    // Counts the records alone, without the header or the closing checksum.
    putLittle(file, data_.size(), 4);
    file.insert(file.end(), {'.', 'F', 'I', 'T'});
    while (file.size() < headerSize_)
        file.push_back(0);
    // Only a header of 14 bytes or more has room for its own checksum, which covers the first 12
    // bytes and fills the next two.
    if (headerSize_ >= 14) {
        auto headerCrc = crc(std::vector<std::uint8_t>(file.begin(), file.begin() + 12));
        file[12] = static_cast<std::uint8_t>(headerCrc);
        file[13] = static_cast<std::uint8_t>(headerCrc >> 8);
    }
    file.insert(file.end(), data_.begin(), data_.end());
    // The checksum is worked out over header and records before its own two bytes are appended.
    putLittle(file, crc(file), 2);
    return file;
}

} // namespace vexa::test
