// Launch steps that make posts for the default source and render the first.
#include "app/Core/AppModel.h"
#include "app/Window/LaunchTask.h"

namespace vexa::app {

void LaunchTask::newPostsStep(Next next) {
    const auto list = options_.value(QStringLiteral("--new-posts"));
    if (!list) return next();
    model().loadPosts();
    std::vector<PublishPlatform> platforms;
    for (const QString& piece : list->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (auto platform = publishPlatform(piece.toStdString())) platforms.push_back(*platform);
    const QString name = model().projectName().value_or(QStringLiteral("Test"));
    model().createPosts(platforms, model().defaultPostSource(), name);
    next();
}

void LaunchTask::renderPostStep(Next next) {
    if (options_.flag(QStringLiteral("--render-post")) && !model().posts().empty())
        model().renderVideo(model().posts().front().id);
    next();
}

} // namespace vexa::app
