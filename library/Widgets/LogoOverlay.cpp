/*
 * Converts logo settings to and from JSON and translates positions between the enum and three sets
 * of words. rawValue() and logoPosition() are inverse to each other and carry the stored form,
 * title() gives the display text, and logoPositionFromCLIName() accepts looser spellings. The
 * picture itself comes from LogoPainter, whose load() does the caching.
 */
#include "Widgets/LogoOverlay.h"

#include "Widgets/LogoPainter.h"
#include "platform/format/Base64.h"

#include <array>
#include <utility>

namespace vexa {
namespace {
// Indexed by the enum's value in both directions, so the order must follow Position. These words
// are written to JSON; after changing one, logoPosition() no longer recognises the old word in
// stored data.
constexpr std::array<std::string_view, 5> positionNames = {"topLeft", "topRight", "bottomLeft", "bottomRight",
                                                           "center"};
// Must follow the order of Position too; title() indexes it without a check.
constexpr std::array<std::string_view, 5> positionTitles = {"Top left", "Top right", "Bottom left",
                                                            "Bottom right", "Center"};
using P = LogoOverlay::Position;
// Entries have to be lower case without underscores, since the input is brought to that form
// before an exact comparison.
constexpr std::pair<std::string_view, P> positionCLINames[] = {{"top-left", P::topLeft},
                                                               {"tl", P::topLeft},
                                                               {"topleft", P::topLeft},
                                                               {"top-right", P::topRight},
                                                               {"tr", P::topRight},
                                                               {"topright", P::topRight},
                                                               {"bottom-left", P::bottomLeft},
                                                               {"bl", P::bottomLeft},
                                                               {"bottomleft", P::bottomLeft},
                                                               {"bottom-right", P::bottomRight},
                                                               {"br", P::bottomRight},
                                                               {"bottomright", P::bottomRight},
                                                               {"center", P::center},
                                                               {"centre", P::center},
                                                               {"middle", P::center}};

} // namespace

std::shared_ptr<const image::Image> LogoOverlay::sourceImage() const {
    return LogoPainter::load(url());
}

std::string_view title(LogoOverlay::Position position) {
    return positionTitles[static_cast<size_t>(position)];
}

std::optional<LogoOverlay::Position> logoPositionFromCLIName(std::string_view name) {
    std::string text(name);
    // "Top_Left" becomes "top-left" and matches the first entry; "top left" keeps its space and
    // matches none.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '_') c = '-';
    }
    for (const auto& [cli, position] : positionCLINames)
        if (cli == text) return position;
    return std::nullopt;
}

std::string_view rawValue(LogoOverlay::Position position) {
    return positionNames[static_cast<size_t>(position)];
}

std::optional<LogoOverlay::Position> logoPosition(std::string_view raw) {
    for (size_t i = 0; i < positionNames.size(); ++i)
        if (positionNames[i] == raw) return static_cast<LogoOverlay::Position>(i);
    return std::nullopt;
}

JSON LogoOverlay::toJSON() const {
    JSON json = {{"path", path}, {"position", rawValue(position)}, {"size", size}, {"opacity", opacity}};
    // The bookmark is stored as Base64 text; without one the key is left out.
    if (bookmark) json["bookmark"] = format::base64::encode(*bookmark);
    return json;
}

LogoOverlay LogoOverlay::fromJSON(const JSON& value, const std::string& path) {
    // The path argument goes to the reader only; the logo's own file comes from the "path" key
    // below.
    JSONObjectReader object(value, path);
    LogoOverlay logo;
    logo.path = object.required("path", boundedReader(longestPath));
    logo.bookmark = object.optional("bookmark", boundedDataReader(Bookmark::longest));
    object.replace("position", logo.position, enumReader(logoPosition));
    // No limits are applied to size and opacity here; LogoPainter::place() holds both to their
    // ranges when drawing.
    object.replace("size", logo.size, readNumber);
    object.replace("opacity", logo.opacity, readNumber);
    return logo;
}

} // namespace vexa
