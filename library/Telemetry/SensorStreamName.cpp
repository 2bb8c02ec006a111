/*
 * Turns the title a camera stores for a stream into a display name and exactly `width` column
 * names. parseStreamName looks for a bracket group at the end of the title, splits its content
 * with splitTopLevel and takes the parts as names when their count fits. Otherwise it falls back
 * to known axes for the key, and last to plain numbers.
 */
#include "Telemetry/SensorStreamName.h"

#include <cctype>

namespace vexa {

std::string trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> splitTopLevel(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trimBlanks(current));
            current.clear();
        } else {
            current += c;
        }
    }
    const std::string last = trimBlanks(current);
    // A trailing comma adds no part, but empty parts between commas stay: "a,,b" gives three.
    if (!last.empty() && last != "...") parts.push_back(last);
    std::erase(parts, "...");
    return parts;
}

namespace {

std::vector<std::string> defaultColumns(std::string_view key, size_t width,
                                        const std::optional<std::string>& axisOrder) {
    if (key == "ACCL" || key == "GYRO" || key == "MAGN") {
        // The order is used only when it has one letter per column, so "YxZ" at width 3 gives y,
        // x, z.
        if (axisOrder && axisOrder->size() == width) {
            std::vector<std::string> axes;
            for (char c : *axisOrder)
                axes.emplace_back(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            return axes;
        }
        return {"x", "y", "z"};
    }
    if (key == "GRAV") return {"x", "y", "z"};
    if (key == "CORI" || key == "IORI") return {"w", "x", "y", "z"};
    if (key == "GPS5") return {"lat", "lon", "alt", "speed 2D", "speed 3D"};
    return {};
}

} // namespace

std::pair<std::string, std::vector<std::string>>
parseStreamName(std::string_view title, std::string_view key, size_t width,
                const std::optional<std::string>& axisOrder) {
    const std::string text = trimBlanks(title);
    std::string name = text;
    std::vector<std::string> columns;
    for (auto [open, close] : {std::pair{'[', ']'}, std::pair{'(', ')'}}) {
        const auto at = text.find(open);
        // The group must close on the title's very last character.
        if (at == std::string::npos || text.empty() || text.back() != close) continue;
        std::string inner = text.substr(at + 1, text.size() - 1 - (at + 1));
        // For a list of entries the first one names the columns: "[a, b], [c, d]" becomes "a, b".
        if (inner.starts_with("[")) {
            const auto end = inner.find(']');
            if (end != std::string::npos) inner = inner.substr(1, end - 1);
        }
        auto parts = splitTopLevel(inner);
        // Several parts are accepted even when their count is wrong, because they still show where
        // the name ends. At width 3, "Name (a, b)" yields "Name", and the columns are replaced
        // below.
        if ((width > 1 && parts.size() > 1) || parts.size() == width) {
            name = trimBlanks(std::string_view(text).substr(0, at));
            columns = std::move(parts);
            break;
        }
    }
    if (columns.size() != width) columns = defaultColumns(key, width, axisOrder);
    if (columns.size() != width) {
        columns.clear();
        if (width == 1)
            columns.push_back("");
        else
            for (size_t i = 1; i <= width; ++i)
                columns.push_back(std::to_string(i));
    }
    if (name.empty()) name = key;
    return {name, columns};
}

} // namespace vexa
