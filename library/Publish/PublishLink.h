#pragma once

#include "Core/JSONCoding.h"
#include "Core/UUID.h"

#include <cstddef>
#include <memory>
#include <string>

namespace vexa {

// A labelled link. Its id lives only as long as the program runs: it is never
// stored, so every read gives a link a fresh one.
struct PublishLink {
    UUID id;
    std::string label;
    std::string url; // as the user typed it
    // The entry as read, whose keys this editor does not know are written
    // back with the link however it is edited: a link has no name to be
    // found by in its file. Not part of what the link is.
    std::shared_ptr<const JSON> stored = nullptr;
    std::size_t storedBytes = 0; // what `stored` takes, written pretty

    PublishLink(std::string label, std::string url);

    // At least the bytes the link takes in its file, counted without
    // encoding it: a keystroke's check reads it.
    std::size_t bytesBound() const;

    // {"label", "url"}; a missing or null key reads as "".
    JSON toJSON() const;
    // A text longer than a field takes is cut, and sets `cut` when given.
    static PublishLink fromJSON(const JSON& value, const std::string& path, bool* cut = nullptr);

    // What it was read from is no part of the link.
    bool operator==(const PublishLink& other) const {
        return id == other.id && label == other.label && url == other.url;
    }
};

} // namespace vexa
