#pragma once

#include "Core/JSONCoding.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexa {

// The most entries a list of a stored file may hold: about ten times the
// largest real project's. A list the rider fills is read to its most, and the
// rider told; one the editor derives, beyond its most, was written by no
// editor and is refused, naming the file, before its views try to lay it out.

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

// The most entries of any list of one stored kind: its parser keeps no more
// of any list (and one more, to tell that it was longer).
inline constexpr std::size_t mostProjectEntries =
    std::max({mostRides, mostPhotos, mostActivities, mostClips, mostChapters, mostMarks, mostFew});
inline constexpr std::size_t mostPostFileEntries = std::max({mostPostEntries, mostClips, mostFew});
inline constexpr std::size_t mostLibraryEntries = std::max(mostPostEntries, mostFew);
inline constexpr std::size_t mostReadingEntries =
    std::max({mostReadingFrames, mostMarks, mostChapters, mostFew});
inline constexpr std::size_t mostBikeEntries = mostFew;
// The parser keeps as many members of an object as the largest map holds.
static_assert(std::max({mostClips, mostFew, mostSaved}) <= mostParsedMembers);

// A list of a stored file that held more than its most entries, read to its
// most so the rest of the file still opens.
struct ListCut {
    std::string path; // as a decoding error names it: "rides", "hashtagSets[0].hashtags"
    std::size_t most = 0;
    bool members = false; // an object's members, not a list's entries

    bool operator==(const ListCut&) const = default;
};

// The lists of one file read to their most: the first few by path, then how
// many more, so a file of thousands of cut lists is told in a line.
struct ListCuts {
    static constexpr std::size_t mostNamed = 5;

    std::vector<ListCut> named;
    std::size_t others = 0; // lists
    std::size_t otherObjects = 0;

    bool empty() const { return named.empty() && others == 0 && otherObjects == 0; }
    void add(ListCut cut);
    void add(const ListCuts& cuts);
    // The lists and objects a bounded parse read past: those beyond the
    // cuts of each kind noted are told among the others.
    void addParsed(std::size_t lists, std::size_t objects);

    bool operator==(const ListCuts&) const = default;
};

// While one lives, a list this thread reads past its most (listReader and
// readMembers) is cut to its most and noted; with none, the list is refused,
// as that reader has no one to tell. An inner one hands its cuts out to the
// one around it.
class ListCutting {
  public:
    ListCutting();
    ~ListCutting();
    ListCutting(const ListCutting&) = delete;
    ListCutting& operator=(const ListCutting&) = delete;

    const ListCuts& cuts() const { return cuts_; }

  private:
    friend std::size_t keptCount(const std::string& path, std::size_t count, std::size_t most, bool members);

    ListCuts cuts_;
    ListCutting* outer_;
};

// A ListCutting while it lives when `cut` is given, setting `cut` when a list
// was cut; without it, a list past its most is refused.
class ListCutFlag {
  public:
    explicit ListCutFlag(bool* cut);
    ~ListCutFlag();
    ListCutFlag(const ListCutFlag&) = delete;
    ListCutFlag& operator=(const ListCutFlag&) = delete;

  private:
    bool* cut_;
    std::optional<ListCutting> lists_;
};

// Refuses `count` entries at `path` when they are more than `most`.
void checkCount(const std::string& path, std::size_t count, std::size_t most);
// How many of `count` entries at `path` are read: all up to `most`; past it
// `most` while a ListCutting notes the cut, else the list is refused.
// `members`: they are an object's members.
std::size_t keptCount(const std::string& path, std::size_t count, std::size_t most, bool members = false);

// The members of an object, at most `most` of them (as keptCount): past it,
// those the parser keeps too, the shortest keys first (keptBefore).
using JSONMembers = std::vector<const JSON::object_t::value_type*>;
JSONMembers readMembers(const JSON& value, const std::string& path, std::size_t most);

// listReader(read) for an array the rider fills, read to at most `most`
// elements (as keptCount): only those are read, however long the array.
template <typename Read> auto listReader(std::size_t most, Read read) {
    return [most, read](const JSON& value, const std::string& path) {
        return readList(value, path, read, keptCount(path, readArray(value, path).size(), most));
    };
}

// listReader(read) for an array the editor derives and makes again: refused
// past `most`, never cut.
template <typename Read> auto wholeListReader(std::size_t most, Read read) {
    return [most, read](const JSON& value, const std::string& path) {
        checkCount(path, readArray(value, path).size(), most);
        return readList(value, path, read);
    };
}

} // namespace vexa
