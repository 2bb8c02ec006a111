#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

// Caps on the stored text a reader keeps, in UTF-16 units as the editors'
// fields count them: a hostile file's text reaches a label cut to a size every
// view lays out at once, and nothing typed within a field's limit is ever cut.

// A name: a bike, a look, a rider, an activity.
inline constexpr std::size_t longestName = 120;
// One line of a post or of the publish library: a name, title, hashtag, tag,
// link, chapter title or setting; well above any platform's title limit.
inline constexpr std::size_t longestLine = 10'000;
// A post's text, its template and notes: just above the longest post text any
// platform takes (63,206 characters), as a text box of this many takes about
// a second to lay out.
inline constexpr std::size_t longestText = 65'536;

// UTF-8 `text` (as the JSON and XML readers give it) cut to at most `longest`
// UTF-16 units, at a character's end.
inline std::string cappedText(std::string_view text, std::size_t longest) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;            // within a character
        units += (byte >= 0xF0 && byte < 0xF8) ? 2 : 1; // beyond the basic plane: a surrogate pair
        if (units > longest) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

} // namespace vexa
