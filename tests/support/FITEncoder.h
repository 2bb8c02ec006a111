#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vexa::test {

// Writes FIT files field by field, so tests and benchmarks can make exactly
// the records they need, including malformed ones.
class FITEncoder {
  public:
    struct Field {
        std::uint8_t number;
        std::uint8_t size;
        std::uint8_t baseType;
    };

    // A number is written as its low `size` bytes in the definition's byte
    // order; a text is written as bytes, cut or zero-padded to the field size.
    using Value = std::variant<std::uint64_t, std::string>;

    explicit FITEncoder(std::uint8_t headerSize = 14) : headerSize_(headerSize) {}

    void define(std::uint8_t local, std::uint16_t global, std::vector<Field> fields, bool bigEndian = false,
                std::vector<std::uint8_t> developerSizes = {}, std::uint8_t architecture = 0xFF);
    void data(std::uint8_t local, const std::vector<Value>& values);
    void compressed(std::uint8_t local, std::uint8_t timeOffset, const std::vector<Value>& values);
    // Bytes appended to the data section as they are.
    void raw(const std::vector<std::uint8_t>& bytes);

    // Header, data section and CRC of the file written so far.
    std::vector<std::uint8_t> finish() const;

    // Helpers for values of signed and floating-point fields.
    static std::uint64_t bits(std::int64_t value) { return static_cast<std::uint64_t>(value); }
    static std::uint64_t bits(float value);
    static std::uint64_t bits(double value);

  private:
    struct Definition {
        std::vector<Field> fields;
        bool bigEndian = false;
        std::size_t developerBytes = 0;
    };

    void payload(std::uint8_t local, const std::vector<Value>& values);

    std::uint8_t headerSize_;
    std::vector<std::uint8_t> data_;
    Definition definitions_[16];
};

} // namespace vexa::test
