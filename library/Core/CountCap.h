#pragma once

#include "Core/JSONCoding.h"

#include <cstddef>
#include <string>

namespace vexa {

// The most entries a list of a stored file may hold: about ten times the
// largest real project's, so a file beyond them was written by no editor and is
// refused, naming the file, before its views try to lay it out.

// A project: twenty rides make a large one, a trip's photos, an hour's
// montage of two-second cuts.
inline constexpr std::size_t mostRides = 200;
inline constexpr std::size_t mostPhotos = 10'000;
inline constexpr std::size_t mostActivities = 1'000;
inline constexpr std::size_t mostClips = 2'000;
// A ride's chapter files: a day's recording in eight-minute chapters is about 100.
inline constexpr std::size_t mostChapters = 1'000;
// Sync marks, pins, spans and other points a rider places one by one.
inline constexpr std::size_t mostMarks = 10'000;
// Small sets: output shapes, rider colours, overlay widgets, a bike's gears
// and gear lines, the hashtags of one set.
inline constexpr std::size_t mostFew = 100;

// An engine reading at its 10 frames a second: 27 hours, where a camera
// records a few hours at most.
inline constexpr std::size_t mostReadingFrames = 1'000'000;
inline constexpr std::size_t mostReadingSeconds = mostReadingFrames / 10;

// A song's analysis: ten hours of beats and of its 20 Hz loudness.
inline constexpr std::size_t mostBeats = 150'000;
inline constexpr std::size_t mostEnvelope = 720'000;

// A post's hashtags, tags and links (a platform takes 30 hashtags or 500
// characters of tags), and the publishing library's hashtag sets and links.
inline constexpr std::size_t mostPostEntries = 1'000;

// Saved looks and bikes.
inline constexpr std::size_t mostSaved = 1'000;

// Refuses `count` entries at `path` when they are more than `most`.
void checkCount(const std::string& path, std::size_t count, std::size_t most);

// The members of an object of at most `most` members.
const JSON::object_t& readMembers(const JSON& value, const std::string& path, std::size_t most);

// listReader(read) for an array of at most `most` elements.
template <typename Read> auto listReader(std::size_t most, Read read) {
    return [most, read](const JSON& value, const std::string& path) {
        if (value.is_array()) checkCount(path, value.size(), most);
        return readList(value, path, read);
    };
}

} // namespace vexa
