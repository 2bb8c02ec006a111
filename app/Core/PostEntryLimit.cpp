/*
 * Cuts a post's three lists to one shared bound and words what was lost. The counts from
 * keepPostEntries are what leftOutText takes.
 */
#include "app/Core/PostEntryLimit.h"

#include "Publish/PublishPost.h"
#include "app/Core/ListLimit.h"

#include <QStringList>

namespace vexa::app {

PostEntriesLeftOut keepPostEntries(PublishPost& post) {
    // The order must match the fields of PostEntriesLeftOut: the counts share one type, so a swap
    // would still compile.
    return {keepAtMost(post.hashtags, mostOfAPostList), keepAtMost(post.tags, mostOfAPostList),
            keepAtMost(post.links, mostOfAPostList)};
}

QString leftOutText(const PostEntriesLeftOut& left) {
    QStringList said;
    const auto say = [&](std::size_t count, const QString& entries) {
        if (count)
            said << listLimitText(QStringLiteral("A post"), mostOfAPostList, entries, count,
                                  QStringLiteral("added"));
    };
    say(left.hashtags, QStringLiteral("hashtags"));
    say(left.tags, QStringLiteral("tags"));
    say(left.links, QStringLiteral("links"));
    // Counts 0, 2 and 1 give two sentences, for tags and links.
    return said.join(QLatin1Char(' '));
}

} // namespace vexa::app
