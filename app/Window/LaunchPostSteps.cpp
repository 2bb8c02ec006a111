// Launch steps that make posts for the default source, render the first,
// select one in Publish and report them.
#include "app/Core/AppModel.h"
#include "app/Window/LaunchTask.h"
#include "app/Window/ReportLine.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace vexa::app {

namespace {

// The rides a post's video shows.
std::vector<RideItem*> shownRides(const AppModel& model, const PublishPost::Source& source) {
    std::vector<RideItem*> rides;
    // Skips null and repeated rides, so a ride cut into three timeline clips is listed once, at
    // its first place.
    const auto add = [&](RideItem* ride) {
        if (ride && std::find(rides.begin(), rides.end(), ride) == rides.end()) rides.push_back(ride);
    };
    switch (source.kind) {
    case PublishPost::Source::Kind::clip:
        add(model.posts().rideOf(source));
        break;
    case PublishPost::Source::Kind::timeline:
        for (const TimelineClip& clip : model.timeline())
            add(model.item(clip.sourceID));
        break;
    case PublishPost::Source::Kind::compare:
        add(model.item(model.compareAID()));
        add(model.item(model.compareBID()));
        break;
    }
    return rides;
}

} // namespace

void LaunchTask::newPostsStep(Next next) {
    const auto list = options_.value(QStringLiteral("--new-posts"));
    if (!list) return next();
    std::vector<PublishPlatform> platforms;
    // Names that publishPlatform does not know are dropped without a message.
    for (const QString& piece : list->split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (auto platform = publishPlatform(piece.toStdString())) platforms.push_back(*platform);
    const QString name = model().projectName().value_or(QStringLiteral("Test"));
    PostsModel& posts = model().posts();
    posts.createPosts(platforms, posts.defaultPostSource(), name);
    // The step does not wait for the new posts to settle; the later steps that need them do so
    // through afterPostsSettle.
    next();
}

void LaunchTask::afterPostsSettle(Next next) {
    PostsModel& posts = model().posts();
    // Checked again each time the signal leads back here, in case new work has begun by then. The
    // connection is single-shot, as `next` would otherwise run again on every later settled
    // signal.
    if (posts.isSettled()) return next();
    connect(
        &posts, &PostsModel::settled, this, [this, next = std::move(next)] { afterPostsSettle(next); },
        Qt::SingleShotConnection);
}

void LaunchTask::withFacts(std::vector<UUID> ids, Next next) {
    PostsModel& posts = model().posts();
    // Leaves just the posts whose facts are neither in nor on their way. Of A loaded, B loading
    // and C untouched, C alone is asked for.
    std::erase_if(ids, [&](const UUID& id) {
        return posts.postFacts().contains(id) || posts.postFactsLoading().contains(id);
    });
    posts.refreshFactsInTurn(std::move(ids));
    afterPostsSettle(std::move(next));
}

void LaunchTask::renderPostStep(Next next) {
    // The steps below are nested because each needs the one before: posts settled, then the first
    // post's facts, then its rides' sensor lanes, then the render.
    if (!options_.flag(QStringLiteral("--render-post"))) return next();
    // Its "post.txt" is written when the render ends: with the facts in.
    afterPostsSettle([this, next = std::move(next)] {
        const std::vector<PublishPost>& list = model().posts().list();
        if (list.empty()) return next();
        // Copied, since the list may change during the waits and a reference into it could dangle.
        const UUID id = list.front().id;
        withFacts({id}, [this, id, next] {
            withSensorLanes(id, [this, id, next] {
                PostsModel& posts = model().posts();
                posts.renderVideo(id);
                // A post that cannot render says why at once.
                if (const auto error = posts.renderErrors().find(id); error != posts.renderErrors().end()) {
                    std::fprintf(stderr, "render-post: %s\n", qPrintable(error->second));
                    std::fflush(stderr);
                }
                // Called as soon as renderVideo has returned, without waiting here for the video
                // to finish.
                next();
            });
        });
    });
}

void LaunchTask::withSensorLanes(const UUID& id, Next next) {
    // Looked up by id on each round, so a post deleted during a wait ends the waiting and the
    // sequence goes on.
    const PublishPost* post = model().posts().find(id);
    if (!post) return next();
    // The first busy ride is the one waited for, but the loop still asks every ride to load. If A
    // and B are both busy, the wait is for A; the next round then finds B still loading and waits
    // for it, or passes if it is done.
    RideItem* waiting = nullptr;
    for (RideItem* ride : shownRides(model(), post->source)) {
        // Read once: a ride whose sensors could not be read renders without them.
        ride->loadSensors();
        if (!waiting && (ride->sensorsLoading() || ride->deriving())) waiting = ride;
    }
    if (!waiting) return next();
    // Looked at again after the signal's own work: a load that ends starts the
    // ride's derivation with its lanes only after it says so.
    auto once = std::make_shared<bool>(false);
    // The three connections below share `once`, so the first signal to arrive schedules the next
    // round and the others do nothing. Without it a ride that sends two of them would run `next`
    // twice.
    auto again = [this, once, id, next] {
        if (!std::exchange(*once, true))
            QTimer::singleShot(0, this, [this, id, next] { withSensorLanes(id, next); });
    };
    connect(waiting, &RideItem::sensorsLoadingChanged, this, again, Qt::SingleShotConnection);
    connect(waiting, &RideItem::rideSettled, this, again, Qt::SingleShotConnection);
    // A ride removed during the wait sends neither of the other signals, and the launch sequence
    // would stop here.
    connect(waiting, &QObject::destroyed, this, again, Qt::SingleShotConnection);
}

void LaunchTask::selectPostStep(Next next) {
    const auto raw = options_.value(QStringLiteral("--select-post"));
    const auto platform = raw ? publishPlatform(raw->toStdString()) : std::nullopt;
    // A missing option and an unknown platform name are treated alike: the selection stays as it
    // is.
    if (!platform) return next();
    afterPostsSettle([this, platform = *platform, next = std::move(next)] {
        for (const PublishPost& post : model().posts().list())
            if (post.platform == platform) {
                // The first post in list order wins when a platform has several; with no match the
                // selection is left alone.
                model().posts().setSelectedPostID(post.id);
                break;
            }
        next();
    });
}

namespace {

// "post: youtube · Draft · Karma Trail · Bike ride · Apr 17, 2017", the finished title last.
QString postLine(const PostsModel& model, const PublishPost& post) {
    const bool selected = model.selectedPostID() == post.id;
    // All five texts go into one arg call, which fills the places in a single pass. A title
    // containing "%2" is printed as it stands, which chained calls would not ensure.
    return QStringLiteral("post: %1 · %2 · %3 · %4%5")
        .arg(QString::fromUtf8(rawValue(post.platform).data(),
                               static_cast<qsizetype>(rawValue(post.platform).size())),
             QString::fromUtf8(rawValue(post.status()).data(),
                               static_cast<qsizetype>(rawValue(post.status()).size())),
             reportSafe(QString::fromStdString(post.name)),
             reportSafe(QString::fromStdString(model.resolved(post)->title)),
             selected ? QStringLiteral(" · selected") : QString());
}

} // namespace

void LaunchTask::dumpPostsStep(Next next) {
    if (!options_.flag(QStringLiteral("--dump-posts"))) return next();
    // Once every post's facts and places are in, so the titles are filled.
    afterPostsSettle([this, next = std::move(next)] {
        std::vector<UUID> ids;
        for (const PublishPost& post : model().posts().list())
            ids.push_back(post.id);
        withFacts(std::move(ids), [this, next] {
            // The list is read afresh after the wait, so the lines show the posts as they are now,
            // not as they were when the ids were gathered.
            const PostsModel& posts = model().posts();
            for (const PublishPost& post : posts.list())
                printReport(postLine(posts, post));
            next();
        });
    });
}

} // namespace vexa::app
