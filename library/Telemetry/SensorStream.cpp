/*
 * Stores a table of sensor rows in flat arrays and turns it into text. Row r has its time in
 * times[r] and its numbers in values from offsets[r] up to offsets[r + 1], so offsets must hold
 * one entry more than times. Text cells are stored as indices into labels, which labelValue()
 * hands out and label() resolves. describe() and csv() both split rows with entries() and print
 * cells through format().
 */
#include "Telemetry/SensorStream.h"

#include "platform/format/FixedNumber.h"
#include "platform/format/ShortestNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {
namespace {

// Nearest whole number, halves away from zero; out-of-range magnitudes fall back to printf.
std::string wholeText(double value) {
    const double r = std::round(value);
    // The limit lies just under the range of long long, where the cast would be undefined. Going
    // through an integer also prints -0.3 as "0" rather than "-0".
    if (std::fabs(r) < 9.0e18) return std::to_string(static_cast<long long>(r));
    return format::fixed(r, 0);
}

// A field that would break the CSV's structure is quoted; everything else is written as is.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

double SensorStream::rate() const {
    const size_t n = times.size();
    if (n < 2 || !(times.back() > times.front())) return 0;
    // Eleven rows over one second have ten gaps, so the rate is 10.
    return static_cast<double>(n - 1) / (times.back() - times.front());
}

std::optional<size_t> SensorStream::index(double time) const {
    // Up to half a second before the first row still counts as row 0; NaN fails the comparison and
    // gives nothing. There is no upper limit, so late times return the last row.
    if (times.empty() || !(time >= times.front() - 0.5)) return std::nullopt;
    if (times.size() == 1) return 0;
    // Needs ascending times. With rows at 1, 2 and 3, time 2.5 finds the row at 3 and steps back
    // to index 1.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    if (after == times.begin()) return 0;
    return static_cast<size_t>(after - times.begin()) - 1;
}

double SensorStream::value(size_t row, size_t column) const {
    const size_t at = offsets[row] + column;
    // A row may hold fewer values than there are columns; the missing ones read as NaN instead of
    // running into the next row.
    return at < offsets[row + 1] ? values[at] : std::numeric_limits<double>::quiet_NaN();
}

std::vector<std::span<const double>> SensorStream::entries(size_t row) const {
    std::vector<std::span<const double>> pieces;
    const size_t w = width();
    // Seven values at width 3 give pieces of 3, 3 and 1. The width must be above 0 for the loop to
    // advance, and the spans are valid only until values changes.
    for (size_t at = offsets[row]; at < offsets[row + 1]; at += w)
        pieces.emplace_back(values.data() + at, std::min(w, offsets[row + 1] - at));
    return pieces;
}

std::string SensorStream::label(double value) const {
    const double i = std::trunc(value);
    if (!std::isfinite(value) || i < 0 || i >= static_cast<double>(labels.size())) return "?";
    return labels[static_cast<size_t>(i)];
}

std::string SensorStream::format(double value, size_t column, int maxDecimals) const {
    if (textColumns.contains(column)) return label(value);
    if (!std::isfinite(value)) return "";
    int d = 0;
    if (column < decimals.size()) {
        if (!decimals[column]) {
            // Narrowing to float drops the digits that widening added, so a stored 9.81f prints as
            // 9.81 and not 9.8100004.
            std::string s = format::shortest(static_cast<float>(value));
            const auto dot = s.find('.');
            if (dot == std::string::npos || s.find('e') != std::string::npos) return s;
            if (static_cast<int>(s.size() - dot - 1) <= maxDecimals) {
                if (s.ends_with(".0")) s.resize(s.size() - 2);
                return s;
            }
            d = maxDecimals;
        } else {
            d = *decimals[column];
        }
    }
    // The caller's limit wins: a column with 7 decimals shows 3 in a list and all 7 in the CSV.
    const int k = std::min(maxDecimals, d);
    return k <= 0 ? wholeText(value) : format::fixed(value, k);
}

std::string SensorStream::unitSuffix(size_t column) const {
    if (column >= units.size() || units[column].empty()) return "";
    return " " + units[column];
}

std::string SensorStream::describe(size_t row) const {
    const auto pieces = entries(row);
    if (pieces.empty()) return "—";
    std::string text;
    if (isList) {
        for (size_t e = 0; e < pieces.size(); ++e) {
            if (e) text += ", ";
            for (size_t c = 0; c < pieces[e].size(); ++c)
                text += (c ? " " : "") + format(pieces[e][c], c, 3);
        }
        return text;
    }
    // Outside lists only the first entry is described.
    const auto first = pieces.front();
    if (first.size() == 1) return format(first[0], 0, 5) + unitSuffix(0);
    for (size_t i = 0; i < first.size(); ++i) {
        if (i) text += " · ";
        const bool named = i < columns.size() && !columns[i].empty();
        text += (named ? columns[i] : std::to_string(i + 1)) + " " + format(first[i], i, 5) + unitSuffix(i);
    }
    return text;
}

std::string SensorStream::csv() const {
    const size_t w = width();
    std::string text;
    text.reserve(times.size() * (w * 8 + 10) + 64);
    text += "time";
    for (size_t i = 0; i < w; ++i) {
        std::string field = i < columns.size() && !columns[i].empty() ? columns[i] : std::to_string(i + 1);
        // Commas in column names become semicolons so the header needs no quoting for them; a
        // comma in a unit is still handled by csvField().
        std::replace(field.begin(), field.end(), ',', ';');
        if (i < units.size() && !units[i].empty()) field += " (" + units[i] + ")";
        text += "," + csvField(field);
    }
    text += "\n";
    for (size_t row = 0; row < times.size(); ++row) {
        const std::string time = format::fixed(times[row], 4);
        // A list row writes one line per entry, all with the same time, and a row without values
        // writes none.
        for (const auto entry : entries(row)) {
            text += time;
            for (size_t c = 0; c < entry.size(); ++c)
                text += "," + csvField(format(entry[c], c, 9));
            text += "\n";
        }
    }
    return text;
}

void SensorStream::append(double time, std::span<const double> numbers) {
    times.push_back(time);
    values.insert(values.end(), numbers.begin(), numbers.end());
    // Pushed after the values, so it marks the end of this row and the start of the next.
    offsets.push_back(values.size());
}

double SensorStream::labelValue(const std::string& text) {
    // The texts "off", "on", "off" give 0, 1, 0. labels and labelIndex must grow together, as the
    // next number is the size of labels.
    const auto [it, added] = labelIndex.try_emplace(text, labels.size());
    if (added) labels.push_back(text);
    return static_cast<double>(it->second);
}

bool SensorStream::operator==(const SensorStream& other) const {
    // labelIndex is left out because it follows from labels. A stream holding a NaN is not equal
    // even to its own copy.
    return key == other.key && name == other.name && columns == other.columns && units == other.units &&
           textColumns == other.textColumns && isList == other.isList && decimals == other.decimals &&
           times == other.times && offsets == other.offsets && values == other.values &&
           labels == other.labels;
}

} // namespace vexa
