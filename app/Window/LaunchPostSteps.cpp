// Launch steps that make posts for the default source, render the first,
// select one in Publish and report them.
#include "app/Core/AppModel.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/ReportLine.h"

#include <memory>

namespace vexa::app {

void LaunchTask::newPostsStep(Next next) {
    const auto list = options_.value(QStringLiteral("--new-posts"));
    if (!list) return next();
    std::vector<PublishPlatform> platforms;
    for (const QString& piece : list->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (auto platform = publishPlatform(piece.toStdString())) platforms.push_back(*platform);
    const QString name = model().projectName().value_or(QStringLiteral("Test"));
    PostsModel& posts = model().posts();
    posts.createPosts(platforms, posts.defaultPostSource(), name);
    next();
}

void LaunchTask::renderPostStep(Next next) {
    PostsModel& posts = model().posts();
    if (options_.flag(QStringLiteral("--render-post")) && !posts.list().empty())
        posts.renderVideo(posts.list().front().id);
    next();
}

void LaunchTask::selectPostStep(Next next) {
    if (const auto raw = options_.value(QStringLiteral("--select-post")))
        if (const auto platform = publishPlatform(raw->toStdString()))
            for (const PublishPost& post : model().posts().list())
                if (post.platform == *platform) {
                    model().posts().setSelectedPostID(post.id);
                    break;
                }
    next();
}

namespace {

// "post: youtube · Draft · Karma Trail · Bike ride · Apr 17, 2017", the finished title last.
QString postLine(const PostsModel& model, const PublishPost& post) {
    const bool selected = model.selectedPostID() == post.id;
    return QStringLiteral("post: %1 · %2 · %3 · %4%5")
        .arg(QString::fromUtf8(rawValue(post.platform).data(),
                               static_cast<qsizetype>(rawValue(post.platform).size())),
             QString::fromUtf8(rawValue(post.status()).data(),
                               static_cast<qsizetype>(rawValue(post.status()).size())),
             reportSafe(QString::fromStdString(post.name)),
             reportSafe(QString::fromStdString(model.resolved(post).title)),
             selected ? QStringLiteral(" · selected") : QString());
}

} // namespace

void LaunchTask::dumpPostsStep(Next next) {
    if (!options_.flag(QStringLiteral("--dump-posts"))) return next();
    // Once every post's facts and places are in, so the titles are filled.
    auto report = std::make_shared<std::function<void()>>();
    auto waiting = std::make_shared<QMetaObject::Connection>();
    *report = [this, waiting, next = std::move(next)] {
        const PostsModel& posts = model().posts();
        if (!posts.isSettled()) return;
        QObject::disconnect(*waiting);
        for (const PublishPost& post : posts.list())
            printReport(postLine(posts, post));
        next();
    };
    *waiting = connect(&model().posts(), &PostsModel::settled, this, [report] { (*report)(); });
    (*report)();
}

} // namespace vexa::app
