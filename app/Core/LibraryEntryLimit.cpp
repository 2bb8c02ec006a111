/*
 * Holds a changed publishing library to its list limits and words what was cut. The caller passes
 * the library as it was before, so a hashtag set found there unchanged keeps its full length. The
 * counts go from the cutting to the text in one small struct.
 */
#include "app/Core/LibraryEntryLimit.h"

#include "Core/CountCap.h"
#include "Publish/PublishLibrary.h"
#include "app/Core/ListLimit.h"

#include <QStringList>
#include <algorithm>

namespace vexa::app {

LibraryEntriesLeftOut keepLibraryEntries(PublishLibrary& library, const PublishLibrary& before) {
    LibraryEntriesLeftOut left;
    // Sets are cut first, so the hashtags of a dropped set are not counted a second time.
    left.hashtagSets = keepAtMost(library.hashtagSets, mostPostEntries);
    for (PublishLibrary::HashtagSet& set : library.hashtagSets)
        if (std::find(before.hashtagSets.begin(), before.hashtagSets.end(), set) == before.hashtagSets.end())
            left.hashtags += keepAtMost(set.hashtags, mostFew);
    left.links = keepAtMost(library.links, mostPostEntries);
    return left;
}

QString leftOutText(const LibraryEntriesLeftOut& left) {
    QStringList said;
    const auto say = [&](std::size_t count, const QString& holder, std::size_t most, const QString& entries) {
        // A list that lost nothing adds no sentence.
        if (count) said << listLimitText(holder, most, entries, count, QStringLiteral("added"));
    };
    say(left.hashtagSets, QStringLiteral("The Publish Library"), mostPostEntries,
        QStringLiteral("hashtag sets"));
    say(left.hashtags, QStringLiteral("A hashtag set"), mostFew, QStringLiteral("hashtags"));
    say(left.links, QStringLiteral("The Publish Library"), mostPostEntries, QStringLiteral("links"));
    return said.join(QLatin1Char(' '));
}

} // namespace vexa::app
