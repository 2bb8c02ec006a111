/*
 * Fills templates line by line, then tidies the blank lines of the joined result. A line with
 * tokens is split at the separator, parts with an empty field are dropped, and the tokens of the
 * rest are replaced. The search for names and the replacement both rely on tokenAt, so they agree
 * on what a token is. The one-line form runs the full rendering first and then folds its line
 * breaks.
 */
#include "Publish/PublishTemplate.h"

#include "Publish/PublishField.h"
#include "platform/format/UnicodeText.h"

#include <algorithm>
#include <optional>

namespace vexa::PublishTemplate {
namespace {

constexpr std::string_view separator = " \u00B7 ";

// Walks user-visible characters and tests the first code point of each, so a letter followed by a
// combining mark still counts as a letter. "a1" passes; "1a" and an empty name do not.
bool isFieldName(std::string_view candidate) {
    if (candidate.empty()) return false;
    bool first = true;
    for (std::string_view character : format::graphemes(candidate)) {
        const char32_t c = format::codePoints(character).front();
        if (!(format::isLetter(c) || (!first && format::isNumber(c)))) return false;
        first = false;
    }
    return true;
}

// The name of the token whose "{" is at `open`, with the position of its "}".
struct Token {
    std::string_view name;
    size_t close = 0;
};

// Pairs the brace with the nearest "}". In "{a{b}" the first brace gives "a{b", which is refused,
// and the caller's search then reaches the second brace and finds b.
std::optional<Token> tokenAt(std::string_view text, size_t open) {
    const size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view candidate = text.substr(open + 1, close - open - 1);
    if (!isFieldName(candidate)) return std::nullopt;
    return Token{candidate, close};
}

// One pass from left to right: each known token is replaced by its value and
// the scan goes on after it, so inserted text is never read as a template.
std::string substitute(std::string_view text, const Values& values) {
    std::string out;
    // End of the template text already dealt with. For "Hi {a}!" with a = "Bo", the token opens at
    // 3, so "Hi " and "Bo" are appended, this becomes 6, and the tail "!" follows after the loop.
    size_t copied = 0;
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const auto token = tokenAt(text, open);
        if (!token) continue;
        const auto value = values.find(std::string(token->name));
        // Skipping without moving `copied` keeps the unknown token in the text that the next
        // append takes over as typed.
        if (value == values.end()) continue;
        out.append(text.substr(copied, open - copied));
        out += value->second;
        copied = token->close + 1;
        open = token->close;
    }
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}

// A value may be megabytes long: each is copied straight into the result,
// sized once, never through a string of its own.
template <typename Piece>
std::string joinedCopyingOnce(const std::vector<Piece>& pieces, std::string_view between) {
    // Counts one separator more than is written, so the reserved size is enough and the appends do
    // not reallocate.
    size_t size = 0;
    for (const Piece& piece : pieces)
        size += piece.size() + between.size();
    std::string joined;
    joined.reserve(size);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) joined += between;
        joined += pieces[i];
    }
    return joined;
}

// The line's kept parts joined again; none when every part was dropped.
std::optional<std::string> renderLineParts(std::string_view line, const Values& values) {
    std::vector<std::string> kept;
    for (std::string_view part : format::split(line, separator)) {
        const std::vector<std::string> names = fieldNames(part);
        // One empty field drops its whole part, even beside fields that have values. A name
        // missing from the values does not count as empty, and a part without tokens is kept:
        // "Ride · {b}" with an empty b gives "Ride".
        const bool empty =
            !values.empty() && std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                const auto value = values.find(name);
                return value != values.end() && value->second.empty();
            });
        if (!empty) kept.push_back(substitute(part, values));
    }
    if (kept.empty()) return std::nullopt;
    return joinedCopyingOnce(kept, separator);
}

// Drops a carriage return only directly before a newline; one standing alone is kept.
std::string replacingCRLF(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

} // namespace

std::vector<std::string> fieldNames(std::string_view text) {
    std::vector<std::string> names;
    for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1))
        if (const auto token = tokenAt(text, open)) names.emplace_back(token->name);
    return names;
}

std::string render(std::string_view text, const Values& values) {
    const std::string normalised = replacingCRLF(text);
    std::vector<std::string> filled;
    for (std::string_view line : format::split(normalised, "\n")) {
        // A line without tokens is kept whole, so blank lines in the template survive to the
        // tidying below.
        if (fieldNames(line).empty()) {
            filled.emplace_back(line);
            continue;
        }
        // A line whose parts were all dropped adds nothing, not even a blank line.
        if (auto result = renderLineParts(line, values)) filled.push_back(std::move(*result));
    }
    const std::string joined = joinedCopyingOnce(filled, "\n");

    // Split afresh because inserted values may bring line breaks of their own. The views point
    // into `joined`, which has to outlive them.
    std::vector<std::string_view> output;
    for (std::string_view line : format::split(joined, "\n")) {
        const bool blank = format::trimSpacesAndTabs(line).empty();
        if (!blank)
            output.push_back(line);
        else if (!output.empty() && !output.back().empty())
            output.push_back("");
    }
    while (!output.empty() && output.back().empty())
        output.pop_back();
    return joinedCopyingOnce(output, "\n");
}

std::string renderLine(std::string_view text, const Values& values) {
    const std::string rendered = render(text, values);
    std::string line, piece;
    auto finish = [&] {
        // Consecutive line breaks leave the piece empty, so a blank line between two texts adds no
        // second space.
        if (piece.empty()) return;
        line += (line.empty() ? "" : " ") + piece;
        piece.clear();
    };
    for (char32_t c : format::codePoints(rendered)) {
        if (format::isLineBreak(c))
            finish();
        else
            format::appendUTF8(piece, c);
    }
    finish();
    return line;
}

std::vector<std::string> unknownFields(std::string_view text) {
    std::vector<std::string> unknown;
    for (std::string& name : fieldNames(text))
        if (!publishField(name) && std::find(unknown.begin(), unknown.end(), name) == unknown.end())
            unknown.push_back(std::move(name));
    return unknown;
}

} // namespace vexa::PublishTemplate
