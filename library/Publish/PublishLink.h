#pragma once

#include "Core/JSONCoding.h"
#include "Core/UUID.h"

#include <string>

namespace vexa {

// A labelled link. Its id lives only as long as the program runs: it is never
// stored, so every read gives a link a fresh one.
struct PublishLink {
    UUID id;
    std::string label;
    std::string url; // as the user typed it

    PublishLink(std::string label, std::string url);

    // {"label", "url"}; a missing or null key reads as "".
    JSON toJSON() const;
    // A text longer than a field takes is cut, and sets `cut` when given.
    static PublishLink fromJSON(const JSON& value, const std::string& path, bool* cut = nullptr);

    bool operator==(const PublishLink&) const = default;
};

} // namespace vexa
