/*
 * Holds a set of picture settings, one number per key, and converts them to and from command-line
 * text, JSON and display text. A key's numeric value indexes two parallel tables: keyTable, with
 * wording, range, step and command-line names, and fields, which leads to the member holding the
 * value. parse, fromJSON, combined and the map constructor all store through set, which clamps to
 * the key's range. zoom stands apart: from a size and an angle alone it gives the enlargement that
 * keeps a turned picture filling its frame.
 */
#include "Render/ImageAdjustments.h"

#include "Core/VexaError.h"
#include "platform/format/FixedNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace vexa {
namespace {
using Key = ImageAdjustments::Key;
using Group = ImageAdjustments::Group;

struct KeyInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view help;
    ImageAdjustments::Range range;
    double step;
    Group group;
    std::array<std::string_view, 3> cliNames; // empty names unused
};
// Row order must follow the Key enumerators: info() uses a key as the row index, and key() and
// keyForCLIName() turn a row index back into a key. A row moved without the enum would give keys
// another setting's range and names.
constexpr std::array<KeyInfo, ImageAdjustments::keyCount> keyTable = {{
    {"exposure",
     "Exposure",
     "Brighter or darker overall, in stops",
     {-2, 2},
     0.05,
     Group::light,
     {"exposure", "ev", "exp"}},
    {"contrast",
     "Contrast",
     "More or less punch between darks and lights",
     {-100, 100},
     1,
     Group::light,
     {"contrast"}},
    {"highlights",
     "Highlights",
     "Below zero brings back a bright sky; above zero brightens the lights",
     {-100, 100},
     1,
     Group::light,
     {"highlights", "high"}},
    {"shadows",
     "Shadows",
     "Above zero lifts dark tree shade; below zero deepens it",
     {-100, 100},
     1,
     Group::light,
     {"shadows", "shadow"}},
    {"temperature",
     "Temperature",
     "Warmer (yellow) or cooler (blue)",
     {-100, 100},
     1,
     Group::color,
     {"temperature", "temp", "warmth"}},
    {"tint", "Tint", "Magenta or green, for a colour cast", {-100, 100}, 1, Group::color, {"tint"}},
    {"saturation",
     "Saturation",
     "All colours stronger or weaker; \u2212100 is black and white",
     {-100, 100},
     1,
     Group::color,
     {"saturation", "sat"}},
    {"vibrance",
     "Vibrance",
     "Boosts dull colours and leaves strong ones alone",
     {-100, 100},
     1,
     Group::color,
     {"vibrance", "vib"}},
    {"sharpness",
     "Sharpness",
     "Crisper detail (brightness only, so colour noise isn't sharpened)",
     {0, 100},
     1,
     Group::detail,
     {"sharpness", "sharp", "sharpen"}},
    {"dehaze",
     "Dehaze",
     "Cuts through trail dust and distant haze",
     {0, 100},
     1,
     Group::detail,
     {"dehaze", "haze"}},
    {"vignette", "Vignette", "Darkens the corners", {0, 100}, 1, Group::detail, {"vignette"}},
    {"straighten",
     "Straighten",
     "Turns the picture to fix a crooked mount, zooming in just enough to fill the frame",
     {-10, 10},
     0.1,
     Group::level,
     {"straighten", "level", "rotate"}},
}};
const KeyInfo& info(Key key) {
    return keyTable[static_cast<size_t>(key)];
}

// Also in the order of the Key enumerators. A swapped pair would still compile, since each member
// is a double, but would store one setting in another's place.
constexpr std::array<double ImageAdjustments::*, ImageAdjustments::keyCount> fields = {
    &ImageAdjustments::exposure,   &ImageAdjustments::contrast,    &ImageAdjustments::highlights,
    &ImageAdjustments::shadows,    &ImageAdjustments::temperature, &ImageAdjustments::tint,
    &ImageAdjustments::saturation, &ImageAdjustments::vibrance,    &ImageAdjustments::sharpness,
    &ImageAdjustments::dehaze,     &ImageAdjustments::vignette,    &ImageAdjustments::straighten};

// These four lists must agree with the group column of keyTable: group() answers from the table,
// keys() from here.
constexpr Key lightKeys[] = {Key::exposure, Key::contrast, Key::highlights, Key::shadows};
constexpr Key colorKeys[] = {Key::temperature, Key::tint, Key::saturation, Key::vibrance};
constexpr Key detailKeys[] = {Key::sharpness, Key::dehaze, Key::vignette};
constexpr Key levelKeys[] = {Key::straighten};

// Length in bytes of a blank at the start of `text`: a tab or a Unicode space
// separator (line breaks are not blanks); 0 when there is none.
size_t leadingBlank(std::string_view text) {
    if (text.empty()) return 0;
    if (text[0] == ' ' || text[0] == '\t') return 1;
    // In UTF-8 these take two bytes for U+00A0 and three for the others, which is why a length is
    // returned and why trailingBlank tries endings of 2 and 3 bytes.
    static constexpr std::string_view spaces[] = {"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                                  "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                                  "\u200A", "\u202F", "\u205F", "\u3000"};
    for (auto space : spaces)
        if (text.starts_with(space)) return space.size();
    return 0;
}
size_t trailingBlank(std::string_view text) {
    if (text.empty()) return 0;
    if (text.back() == ' ' || text.back() == '\t') return 1;
    // The blank must fill the whole ending. When a no-break space is followed by x, the last three
    // bytes start with a blank, but one only 2 bytes long, so the text does not end in a blank.
    for (size_t length = 2; length <= 3 && length <= text.size(); ++length)
        if (leadingBlank(text.substr(text.size() - length)) == length) return length;
    return 0;
}
std::string_view trimmed(std::string_view text) {
    while (size_t n = leadingBlank(text))
        text.remove_prefix(n);
    while (size_t n = trailingBlank(text))
        text.remove_suffix(n);
    return text;
}

// A decimal number filling all of `text` ("+" allowed in front; "inf" and
// "nan" are numbers too), whatever the process locale.
std::optional<double> decimal(std::string_view text) {
    // std::from_chars takes no leading plus, so one is removed here; in "+-3" and "++3" it stays
    // and makes the reading fail.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text left over after the number, as in "0.3x", is refused, and so is a number too large for
    // a double, such as 1e999.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Never returns, so parse can use the key and the value right after its checks.
[[noreturn]] void badPiece(std::string_view piece) {
    std::string names;
    for (Key key : ImageAdjustments::allKeys)
        names += std::string(names.empty() ? "" : ", ") + std::string(ImageAdjustments::rawValue(key));
    throw VexaError::exportFailed("bad adjustment '" + std::string(piece) +
                                  "': expected name=value, e.g. exposure=0.3 (names: " + names + ")");
}
} // namespace

const std::array<ImageAdjustments::Key, ImageAdjustments::keyCount> ImageAdjustments::allKeys = {
    Key::exposure,   Key::contrast, Key::highlights, Key::shadows, Key::temperature, Key::tint,
    Key::saturation, Key::vibrance, Key::sharpness,  Key::dehaze,  Key::vignette,    Key::straighten,
};

ImageAdjustments::ImageAdjustments(const std::map<Key, double>& values) {
    for (const auto& [key, value] : values)
        set(key, value);
}

std::string_view ImageAdjustments::rawValue(Key key) {
    return info(key).raw;
}

std::optional<ImageAdjustments::Key> ImageAdjustments::key(std::string_view raw) {
    for (size_t i = 0; i < keyTable.size(); ++i)
        if (keyTable[i].raw == raw) return static_cast<Key>(i);
    return std::nullopt;
}

std::optional<ImageAdjustments::Key> ImageAdjustments::keyForCLIName(std::string_view name) {
    std::string lower(name);
    // Lowers only A to Z, whatever the locale, and leaves the bytes of other characters alone:
    // "EV" becomes "ev" and finds exposure.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    // Without the check for empty entries, an empty name would match the unused slots of rows with
    // fewer than three names.
    for (size_t i = 0; i < keyTable.size(); ++i)
        for (auto cli : keyTable[i].cliNames)
            if (!cli.empty() && cli == lower) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view ImageAdjustments::title(Key key) {
    return info(key).title;
}
std::string_view ImageAdjustments::help(Key key) {
    return info(key).help;
}
ImageAdjustments::Range ImageAdjustments::range(Key key) {
    return info(key).range;
}
double ImageAdjustments::step(Key key) {
    return info(key).step;
}
ImageAdjustments::Group ImageAdjustments::group(Key key) {
    return info(key).group;
}

std::string ImageAdjustments::format(Key key, double value) {
    // The sign is made apart from the digits so that a minus can be the typographic U+2212.
    // Exposure 0.3 gives "+0.30", and contrast 12.4 gives "+12".
    const std::string sign = value > 0.0001 ? "+" : (value < -0.0001 ? "\u2212" : "");
    const double magnitude = std::abs(value);
    if (key == Key::exposure) return sign + format::fixed(magnitude, 2);
    if (key == Key::straighten) return sign + format::fixed(magnitude, 1) + "\u00B0";
    return sign + std::to_string(std::llround(magnitude));
}

double ImageAdjustments::clamped(Key key, double value) {
    // A value that is not finite becomes 0 rather than the nearest bound: exposure set to infinity
    // gives 0, while exposure 5 gives 2.
    if (!std::isfinite(value)) return 0;
    const auto bounds = range(key);
    return std::min(std::max(value, bounds.lower), bounds.upper);
}

std::string_view ImageAdjustments::rawValue(Group group) {
    // Indexed by the group's numeric value, so the order must match the Group enumerators.
    static constexpr std::string_view names[] = {"Light", "Color", "Detail", "Level"};
    return names[static_cast<size_t>(group)];
}

std::span<const ImageAdjustments::Key> ImageAdjustments::keys(Group group) {
    switch (group) {
    case Group::light:
        return lightKeys;
    case Group::color:
        return colorKeys;
    case Group::detail:
        return detailKeys;
    case Group::level:
        break;
    }
    return levelKeys;
}

double ImageAdjustments::operator[](Key key) const {
    return this->*fields[static_cast<size_t>(key)];
}

void ImageAdjustments::set(Key key, double value) {
    this->*fields[static_cast<size_t>(key)] = clamped(key, value);
}

bool ImageAdjustments::isIdentity() const {
    return std::ranges::all_of(allKeys, [this](Key key) { return (*this)[key] == 0; });
}

// Every key except straighten counts, sharpness and vignette included.
bool ImageAdjustments::changesColor() const {
    return std::ranges::any_of(allKeys,
                               [this](Key key) { return key != Key::straighten && (*this)[key] != 0; });
}

ImageAdjustments ImageAdjustments::combined(const ImageAdjustments& other) const {
    // Each sum goes through set and is clamped: exposure 1.5 combined with 1 gives 2.
    ImageAdjustments sum;
    for (Key key : allKeys)
        sum.set(key, (*this)[key] + other[key]);
    return sum;
}

ImageAdjustments ImageAdjustments::with(double straighten) const {
    ImageAdjustments copy = *this;
    copy.straighten = straighten;
    return copy;
}

// Exposure 0.3 with contrast 12 gives "exposure +0.30, contrast +12".
std::string ImageAdjustments::summary() const {
    std::string text;
    for (Key key : allKeys)
        if ((*this)[key] != 0)
            text += (text.empty() ? "" : ", ") + std::string(rawValue(key)) + " " + format(key, (*this)[key]);
    return text.empty() ? "none" : text;
}

// A later piece overwrites an earlier one for the same key: "ev=1,exposure=0.3" ends at 0.3.
ImageAdjustments ImageAdjustments::parse(std::string_view text) {
    ImageAdjustments adjustments;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // Lets a trailing comma, doubled commas and blank text pass without an error.
        if (piece.empty()) continue;
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0 || equals + 1 == piece.size()) badPiece(piece);
        // Only the outer blanks of the piece were trimmed, so "exposure = 0.3" is refused here for
        // the blank after the name.
        const auto key = keyForCLIName(piece.substr(0, equals));
        if (!key) badPiece(piece);
        std::string number(piece.substr(equals + 1));
        // Degree signs are removed wherever they stand, so "straighten=-2.5°" reads as -2.5;
        // "straighten=°" leaves nothing, which decimal refuses.
        for (size_t at; (at = number.find("\u00B0")) != std::string::npos;)
            number.erase(at, std::string_view("\u00B0").size());
        const auto value = decimal(number);
        if (!value) badPiece(piece);
        adjustments.set(*key, *value);
    }
    return adjustments;
}

double ImageAdjustments::zoom(image::Size size, double degrees) {
    if (!(size.width > 0 && size.height > 0)) return 1;
    const double theta = std::abs(degrees) * std::numbers::pi / 180;
    // To cover a w by h frame after a turn, the picture needs a height of w sin + h cos, which is
    // cos + (w / h) sin times its own; the width needs cos + (h / w) sin. The larger ratio
    // satisfies both. At 16:9 and 10 degrees this is 0.985 + 1.778 * 0.174, about 1.29; the
    // direction of the turn makes no difference.
    const double r = std::max(size.width / size.height, size.height / size.width);
    return std::cos(theta) + r * std::sin(theta);
}

JSON ImageAdjustments::toJSON() const {
    JSON json = JSON::object();
    // Settings at 0 are left out, so an untouched set is written as an empty object.
    for (Key key : allKeys)
        if ((*this)[key] != 0) json[std::string(rawValue(key))] = (*this)[key];
    return json;
}

ImageAdjustments ImageAdjustments::fromJSON(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ImageAdjustments adjustments;
    // A key left out keeps its default, which pairs with toJSON omitting zeros; a stored number
    // outside the range is clamped by set.
    for (Key key : allKeys)
        if (auto number = object.optional(rawValue(key), readNumber)) adjustments.set(key, *number);
    return adjustments;
}

} // namespace vexa
