#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

// The longest text each kind of field takes, in characters (code points): the
// editors take no more than this, so a reader keeps whatever they wrote, and
// a reader cuts only a file no editor wrote before a view lays it out.

// A name: a bike, a look, a rider, an activity.
inline constexpr std::size_t longestName = 120;
// A bike's rear tire, stored with the bike: no longer than a name, so a
// thousand bikes fit their file.
inline constexpr std::size_t longestTire = longestName;
// One line of a post or of the publish library: a name, title, hashtag, tag,
// link, chapter title or setting; well above any platform's title limit.
inline constexpr std::size_t longestLine = 10'000;
// A post's text, its template and notes: above the longest post text any
// platform takes (63,206 characters), as a text box of this many takes about
// a second to lay out.
inline constexpr std::size_t longestText = 65'536;
// A file's path, in characters: Linux takes none of more bytes (PATH_MAX).
inline constexpr std::size_t longestPath = 4096;
// A name that becomes a file's name, in UTF-8 bytes: room is left for
// ".json" and a " 99" within the 255 bytes a file name takes.
inline constexpr std::size_t longestFileStem = 240;

// The characters of UTF-8 `text`, as the editors' fields count them.
inline std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    return count;
}

// UTF-8 `text` (as the JSON and XML readers give it) cut to at most `longest`
// characters.
inline std::string cappedText(std::string_view text, std::size_t longest) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // within a character
        if (++characters > longest) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

} // namespace vexa
