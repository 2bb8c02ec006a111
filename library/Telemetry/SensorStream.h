#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa {

// One data stream of a camera's metadata track: named columns with units and
// rows timed on the ride timeline. Values live in one flat list; row r holds
// values[offsets[r] .. offsets[r + 1]).
struct SensorStream {
    std::string key;
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> units;
    std::set<size_t> textColumns;
    // A row holds any number of entries of `width` values rather than one sample.
    bool isList = false;
    // Decimals to show per column; nullopt means free (shortest text).
    std::vector<std::optional<int>> decimals;
    std::vector<double> times;
    std::vector<size_t> offsets{0};
    std::vector<double> values;
    std::vector<std::string> labels;

    size_t width() const { return columns.empty() ? 1 : columns.size(); }
    size_t count() const { return times.size(); }
    double rate() const;
    std::optional<size_t> index(double time) const;
    double value(size_t row, size_t column) const;
    std::vector<std::span<const double>> entries(size_t row) const;

    std::string label(double value) const;
    std::string format(double value, size_t column, int maxDecimals) const;
    std::string unitSuffix(size_t column) const;
    std::string describe(size_t row) const;
    std::string csv() const;

    void append(double time, std::span<const double> numbers);
    // The label index of a text, adding it when new.
    double labelValue(const std::string& text);

    bool operator==(const SensorStream& other) const;

  private:
    std::unordered_map<std::string, size_t> labelIndex;
};

} // namespace vexa
