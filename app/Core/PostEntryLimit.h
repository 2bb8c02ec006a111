#pragma once

#include "Core/CountCap.h"

#include <QString>
#include <cstddef>

namespace vexa {
struct PublishPost;
}

namespace vexa::app {

// The most entries each of a post's lists (hashtags, tags, links) keeps: a
// change of the post is cut to it, and so is what its fields take.
inline constexpr std::size_t mostOfAPostList = mostPostEntries;

// What a change of a post left out of its lists past their most
// (mostOfAPostList), the count of each.
struct PostEntriesLeftOut {
    std::size_t hashtags = 0;
    std::size_t tags = 0;
    std::size_t links = 0;

    bool any() const { return hashtags || tags || links; }
    bool operator==(const PostEntriesLeftOut&) const = default;
};

// Cuts each of the post's lists to its most, keeping its first entries; what was cut.
PostEntriesLeftOut keepPostEntries(PublishPost& post);

// What was left out, in words, a sentence a list: "A post holds at most 1,000
// links; 1 wasn't added."; empty when nothing was.
QString leftOutText(const PostEntriesLeftOut& left);

} // namespace vexa::app
