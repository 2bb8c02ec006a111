#include "app/Core/PostEntryLimit.h"

#include "Core/CountCap.h"
#include "Publish/PublishPost.h"
#include "app/Core/ListLimit.h"

#include <QStringList>

namespace vexa::app {

PostEntriesLeftOut keepPostEntries(PublishPost& post) {
    return {keepAtMost(post.hashtags, mostPostEntries), keepAtMost(post.tags, mostPostEntries),
            keepAtMost(post.links, mostPostEntries)};
}

QString leftOutText(const PostEntriesLeftOut& left) {
    QStringList said;
    const auto say = [&](std::size_t count, const QString& entries) {
        if (count)
            said << listLimitText(QStringLiteral("A post"), mostPostEntries, entries, count,
                                  QStringLiteral("added"));
    };
    say(left.hashtags, QStringLiteral("hashtags"));
    say(left.tags, QStringLiteral("tags"));
    say(left.links, QStringLiteral("links"));
    return said.join(QLatin1Char(' '));
}

} // namespace vexa::app
