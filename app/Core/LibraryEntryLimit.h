#pragma once

#include <QString>
#include <cstddef>

namespace vexa {
struct PublishLibrary;
}

namespace vexa::app {

// What a change of the publishing library left out past its lists' most:
// hashtag sets and links past mostPostEntries, a set's hashtags past mostFew.
struct LibraryEntriesLeftOut {
    std::size_t hashtagSets = 0;
    std::size_t hashtags = 0;
    std::size_t links = 0;

    bool any() const { return hashtagSets || hashtags || links; }
    bool operator==(const LibraryEntriesLeftOut&) const = default;
};

// Cuts the library's lists to their most, keeping their first entries; a set
// the library held as it is, before the change, stays whole. What was cut.
LibraryEntriesLeftOut keepLibraryEntries(PublishLibrary& library, const PublishLibrary& before);

// What was left out, in words, a sentence a list: "The Publish Library holds
// at most 1,000 links; 2 weren't added."; empty when nothing was.
QString leftOutText(const LibraryEntriesLeftOut& left);

} // namespace vexa::app
