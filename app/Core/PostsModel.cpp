// The posts' state, how it follows the project, and the saves half a second
// after a post's last change.
#include "app/Core/PostsModel.h"

#include "Publish/StoredPost.h"
#include "Render/Exporter.h"
#include "app/Core/AppModel.h"
#include "app/Core/Observed.h"
#include "app/Core/OfflinePlaces.h"
#include "app/Core/PostWriter.h"
#include "app/Core/PublishLibraryStore.h"
#include "app/Core/RideItem.h"
#include "app/Core/TimelineMemo.h"
#include "app/Core/VideoCheck.h"

#include <QLocale>
#include <algorithm>

namespace vexa::app {

namespace {

// Whether a change takes the post past what its reader takes, and further
// than it was: one read from a file laid out tighter may be past it already,
// and may still be shortened.
bool growsPastStored(const PublishPost& post, const PublishPost& before, std::size_t unknownBytes) {
    try {
        return !storedPostFits(post, unknownBytes) && storedPostSize(post) > storedPostSize(before);
    } catch (const JSONEncodeError&) {
        return false; // text that is not UTF-8: its write says why it isn't saved
    }
}

} // namespace

PostsModel::PostsModel(AppModel& app)
    : QObject(&app), app_(app), timelineMemo_(new TimelineMemo(app, this)), writer_(new PostWriter(this)),
      library_(new PublishLibraryStore(this)), placeLookup_(std::make_shared<OfflinePlaces>()),
      movieWriter_(&Exporter::exportMovie), routeSum_(&PostsModel::sumRoute),
      videoCheck_(new VideoCheck(this)) {
    connect(writer_, &PostWriter::writeFailed, this, &PostsModel::tellSaveFailure);
    connect(library_, &PublishLibraryStore::writeFailed, this, [this](const QString& reason) {
        app_.setErrorMessage(QStringLiteral("Couldn't save the hashtag sets and links: ") + reason,
                             ErrorHeading::save);
    });
    // Before the views hear of the change.
    for (auto signal : {&AppModel::ridesChanged, &AppModel::timelineChanged})
        connect(&app_, signal, this, [this] { timelineClipsByRide_.reset(); });
    connect(&app_, &AppModel::ridesChanged, this, &PostsModel::watchRides);
    ridesLanded_.setSingleShot(true);
    ridesLanded_.setInterval(0);
    connect(&ridesLanded_, &QTimer::timeout, this, &PostsModel::sourcesChanged);
    for (auto signal : {&AppModel::ridesChanged, &AppModel::timelineChanged})
        connect(&app_, signal, this, &PostsModel::sourcesChanged);
    connect(&app_, &AppModel::documentChanged, this, &PostsModel::checkVideos);
    connect(this, &PostsModel::postsChanged, this, &PostsModel::checkVideos);
    connect(videoCheck_, &VideoCheck::checked, this, [this] {
        tellOutOfDate();
        if (!videoCheck_->isChecking()) endWork();
    });
}

// The model flushes first: its parts are gone by now.
PostsModel::~PostsModel() = default;

void PostsModel::setMovieWriter(MovieWriter writer) {
    movieWriter_ = writer ? std::move(writer) : MovieWriter(&Exporter::exportMovie);
}

void PostsModel::setRouteSum(RouteSum sum) {
    routeSum_ = sum ? std::move(sum) : RouteSum(&PostsModel::sumRoute);
}

void PostsModel::setList(std::vector<PublishPost> posts) {
    if (state_.posts == posts) return;
    // Posts added or removed are written by their own commands.
    for (const PublishPost& post : posts) {
        const PublishPost* before = find(post.id);
        if (before && *before == post) continue;
        shared_.erase(post.id);
        if (before) scheduleSave(post.id);
    }
    state_.posts = std::move(posts);
    postIndex_.rebuild(state_.posts);
    forgetShared();
    emit postsChanged();
}

void PostsModel::tellSaveFailure(const QString& reason) {
    // One post's failure never hides another's the alert still shows.
    if (app_.errorMessage() != saveFailuresText_) saveFailures_.clear();
    saveFailures_ << reason;
    saveFailuresText_ =
        saveFailures_.size() == 1
            ? QStringLiteral("Couldn't save the post: ") + reason
            : QStringLiteral("Couldn't save %1 posts:\n").arg(QLocale().toString(saveFailures_.size())) +
                  saveFailures_.join(QLatin1Char('\n'));
    app_.setErrorMessage(saveFailuresText_, ErrorHeading::save);
}

const PublishPost* PostsModel::find(const UUID& id) const {
    return postIndex_.find(state_.posts, id);
}

PostEntriesLeftOut PostsModel::change(const UUID& id, const std::function<void(PublishPost&)>& apply) {
    // Found through the index, as every keystroke in a post's field changes it.
    const PublishPost* found = find(id);
    if (!found) return {};
    // Changed in place, the shared copy keeping it as it was: a keystroke
    // copies neither the list nor, until a view asks, the post.
    std::shared_ptr<const PublishPost> before = shared(id);
    PublishPost& post = state_.posts[static_cast<std::size_t>(found - state_.posts.data())];
    try {
        apply(post);
    } catch (...) {
        post = *before; // a change that fails leaves the post as it was
        throw;
    }
    // Its lists keep what their reader keeps.
    const PostEntriesLeftOut left = keepPostEntries(post);
    if (post == *before) return left;
    const auto unknown = state_.unknownPostBytes.find(id);
    if (growsPastStored(post, *before, unknown == state_.unknownPostBytes.end() ? 0 : unknown->second)) {
        post = *before;
        app_.setErrorMessage(
            QStringLiteral("That change to the post wasn't made: it would be larger than the 16 MB a post "
                           "holds; shorten its links, chapter titles or notes."),
            ErrorHeading::save);
        // The field that made it shows the post as it stays.
        emit postsChanged();
        return {};
    }
    // The copy as it was goes before the views ask for the post again: theirs
    // then takes the memory it leaves, where a post of megabytes would take
    // fresh memory at the cost of a frame.
    before.reset();
    shared_.erase(id);
    scheduleSave(id);
    emit postsChanged();
    return left;
}

void PostsModel::setSelectedPostID(std::optional<UUID> id) {
    assignCompared(this, state_.selectedPostID, std::move(id), &PostsModel::selectedPostIDChanged);
}

void PostsModel::setPostFolders(PostFolders folders) {
    assignCompared(this, state_.postFolders, std::move(folders), &PostsModel::postFoldersChanged);
}

void PostsModel::setPostFacts(PostFacts facts) {
    assignCompared(this, state_.postFacts, std::move(facts), &PostsModel::postFactsChanged);
}

void PostsModel::setPostFactsLoading(std::set<UUID> loading) {
    assignCompared(this, state_.postFactsLoading, std::move(loading), &PostsModel::postFactsLoadingChanged);
}

void PostsModel::setRenderProgress(PostProgress progress) {
    assignCompared(this, state_.renderProgress, std::move(progress), &PostsModel::renderProgressChanged);
}

void PostsModel::setRenderErrors(PostErrors errors) {
    assignCompared(this, state_.renderErrors, std::move(errors), &PostsModel::renderErrorsChanged);
}

void PostsModel::setNewPostRequest(std::optional<NewPostRequest> request) {
    assignAlways(this, state_.newPostRequest, std::move(request), &PostsModel::newPostRequestChanged);
}

void PostsModel::setPublishLibrary(PublishLibrary library) {
    assignCompared(this, state_.publishLibrary, std::move(library), &PostsModel::publishLibraryChanged);
}

void PostsModel::assign(PostsState next) {
    // Not through setList: a new project's posts are no edit to save.
    shared_.clear();
    if (state_.posts != next.posts) {
        state_.posts = std::move(next.posts);
        postIndex_.rebuild(state_.posts);
        emit postsChanged();
    }
    setSelectedPostID(next.selectedPostID);
    setPostFolders(std::move(next.postFolders));
    setPostFacts(std::move(next.postFacts));
    setPostFactsLoading(std::move(next.postFactsLoading));
    setRenderProgress(std::move(next.renderProgress));
    setRenderErrors(std::move(next.renderErrors));
    state_.renderTasks = std::move(next.renderTasks);
    const auto& now = state_.newPostRequest;
    const bool sameRequest =
        now.has_value() == next.newPostRequest.has_value() && (!now || now->id == next.newPostRequest->id);
    if (!sameRequest) setNewPostRequest(std::move(next.newPostRequest));
    setPublishLibrary(std::move(next.publishLibrary));
    state_.publishLibraryLoaded = next.publishLibraryLoaded;
}

bool PostsModel::hasProject() const {
    return app_.projectURL().has_value();
}

void PostsModel::showToast(const QString& text) {
    app_.showToast(text);
}

void PostsModel::newProject() {
    flush(); // while the posts still know their folders
    cancelRenders();
    assign(state_.forNewProject());
}

void PostsModel::scheduleSave(const UUID& id) {
    asRead_.erase(id);
    QTimer*& timer = saveTimers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(saveDelayMs);
        connect(timer, &QTimer::timeout, this, [this, id] { writeNow(id); });
    }
    timer->start();
}

std::vector<UUID> PostsModel::pendingSaves() const {
    std::vector<UUID> ids;
    for (const auto& [id, timer] : saveTimers_)
        if (timer->isActive()) ids.push_back(id);
    return ids;
}

void PostsModel::dropSave(const UUID& id) {
    const auto found = saveTimers_.find(id);
    if (found == saveTimers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    saveTimers_.erase(found);
}

void PostsModel::writeNow(const UUID& id) {
    dropSave(id);
    if (const PublishPost* post = find(id)) writePost(*post);
}

void PostsModel::flush() {
    for (const UUID& id : pendingSaves()) {
        dropSave(id);
        // Only to the folder the post already has: the project may be changing.
        if (const PublishPost* post = find(id); post && state_.postFolders.contains(id)) writePost(*post);
    }
    writer_->flush();
    library_->flush();
}

PostRelocation PostsModel::relocation(std::map<std::string, std::string> moved) const {
    PostRelocation relocation{std::move(moved), {}, {}, projectFolder()};
    for (const PublishPost& post : state_.posts) {
        if (post.videoFile && post.renderedFrom)
            relocation.videos.push_back(
                {post.id, post.presetID, post.source, relocation.moving(post.source), *post.renderedFrom});
        if (state_.renderTasks.contains(post.id))
            relocation.renders.push_back(
                {post.id, post.presetID, post.source, relocation.moving(post.source)});
    }
    return relocation;
}

void PostsModel::relocate(const PostRelocation& relocation, const PostRelocation::Stamps& stamps) {
    // The copies lie in the project's folder, and one may take another name
    // ("Ride 2.mp4"): the videos up to date are stamped for the copies.
    std::map<UUID, const std::string*> stampedFrom;
    for (const PostRelocation::Video& video : relocation.videos)
        stampedFrom[video.id] = &video.renderedFrom;
    if (movedWhileLoading_) movedWhileLoading_->push_back(relocation);
    std::vector<PublishPost> posts = state_.posts;
    for (PublishPost& post : posts) {
        post.source = relocation.moving(post.source);
        // A video rendered again meanwhile keeps its own stamp.
        const auto stamp = stamps.videos.find(post.id);
        const auto from = stampedFrom.find(post.id);
        if (stamp != stamps.videos.end() && from != stampedFrom.end() && post.videoFile &&
            post.renderedFrom == *from->second)
            post.renderedFrom = stamp->second;
    }
    setList(std::move(posts));
    // A render that started before an earlier move goes from its first stamp
    // to the latest; one that ended since the move was planned takes its stamp now.
    for (const auto& [id, restamp] : stamps.renders) {
        if (!state_.renderTasks.contains(id)) {
            const PublishPost* post = find(id);
            if (post && post->videoFile && post->renderedFrom == restamp.before)
                change(id, [&](PublishPost& each) { each.renderedFrom = restamp.after; });
            continue;
        }
        const auto earlier = renderRestamps_.find(id);
        if (earlier != renderRestamps_.end() && earlier->second.after == restamp.before)
            earlier->second.after = restamp.after;
        else
            renderRestamps_[id] = restamp;
    }
}

std::optional<std::string> PostsModel::restamped(const UUID& id,
                                                 const std::optional<std::string>& fingerprint) {
    const auto restamp = renderRestamps_.extract(id);
    if (restamp && fingerprint == restamp.mapped().before) return restamp.mapped().after;
    return fingerprint;
}

void PostsModel::checkVideos() {
    VideoCheck::Sources sources{app_.revision(), projectFolder(), {}};
    for (const PublishPost& post : state_.posts)
        if (post.videoFile && post.renderedFrom)
            sources.posts.push_back({post.id, post.presetID, post.source});
    const bool idle = !videoCheck_->isChecking();
    videoCheck_->check(std::move(sources), [this]() -> std::optional<DocumentSnapshot> {
        // While the project opens its lists are only partly there: nothing to tell.
        if (app_.isOpening()) return std::nullopt;
        return app_.documentSnapshot();
    });
    if (idle && videoCheck_->isChecking()) beginWork();
    // A post's own fingerprint may have changed (a render ending): told at once.
    tellOutOfDate();
}

void PostsModel::tellOutOfDate() {
    std::set<UUID> outOfDate;
    for (const PublishPost& post : state_.posts)
        if (isOutOfDate(post)) outOfDate.insert(post.id);
    if (outOfDate == outOfDate_) return;
    outOfDate_ = std::move(outOfDate);
    emit outOfDateChanged();
}

void PostsModel::watchRides() {
    std::erase_if(watched_, [](const QPointer<RideItem>& ride) { return ride.isNull(); });
    for (RideItem* ride : app_.rides()) {
        if (std::find(watched_.begin(), watched_.end(), ride) != watched_.end()) continue;
        watched_.emplace_back(ride);
        connect(ride, &RideItem::rideChanged, this, [this, id = ride->id()] {
            timelineMemo_->forgetRide(id);
            ++rideGenerations_[id];
            // The rides of a project load together: the views redraw once for those landing in one turn.
            ridesLanded_.start();
        });
    }
}

const std::map<UUID, size_t>& PostsModel::timelineClipsByRide() const {
    if (!timelineClipsByRide_) {
        std::map<UUID, size_t> clips;
        for (const TimelineClip& clip : app_.timeline())
            if (const RideItem* ride = app_.item(clip.sourceID); ride && ride->ride()) ++clips[ride->id()];
        timelineClipsByRide_ = std::move(clips);
    }
    return *timelineClipsByRide_;
}

uint64_t PostsModel::sourceGeneration(const PublishPost& post) const {
    uint64_t generation = 0;
    // The views ask at every refresh: a timeline's ranges, one a clip or one a
    // ride, add up by ride without a walk through its clips.
    if (post.source.kind == PublishPost::Source::Kind::timeline) {
        const bool perClip = post.scope == FactScope::video;
        for (const auto& [id, clips] : timelineClipsByRide())
            if (const auto found = rideGenerations_.find(id); found != rideGenerations_.end())
                generation += (perClip ? clips : 1) * found->second;
        return generation;
    }
    for (const FactRange& range : factRanges(post))
        if (const auto found = rideGenerations_.find(range.item->id()); found != rideGenerations_.end())
            generation += found->second;
    return generation;
}

void PostsModel::beginWork() {
    ++busy_;
}

void PostsModel::endWork() {
    if (busy_ > 0 && --busy_ == 0) emit settled();
}

void PostsModel::cancelRender(const UUID& id) {
    if (const auto task = state_.renderTasks.find(id); task != state_.renderTasks.end() && task->second)
        task->second->cancel();
}

void PostsModel::cancelRenders() {
    for (const auto& [id, task] : state_.renderTasks)
        if (task) task->cancel();
}

void PostsModel::deletePost(const UUID& id) {
    cancelRender(id);
    const bool savePending = saveTimers_.contains(id) && saveTimers_.at(id)->isActive();
    dropSave(id);
    if (const auto found = state_.postFolders.find(id); found != state_.postFolders.end()) {
        // A write behind of its files lands first, or it would bring the folder back.
        writer_->flush();
        if (auto failure = trash_->moveToTrash(found->second)) {
            // The post stays, and so does its last edit.
            if (savePending) scheduleSave(id);
            app_.setErrorMessage(QStringLiteral("Couldn't move the post to the Trash: ") + *failure,
                                 ErrorHeading::trash);
            return;
        }
    }
    const auto first = std::find_if(state_.posts.begin(), state_.posts.end(),
                                    [&](const PublishPost& p) { return p.id == id; });
    if (first == state_.posts.end()) return;
    const auto index = static_cast<size_t>(first - state_.posts.begin());
    std::vector<PublishPost> posts = state_.posts;
    std::erase_if(posts, [&](const PublishPost& p) { return p.id == id; });
    state_.unknownPostBytes.erase(id);
    PostFolders folders = state_.postFolders;
    folders.erase(id);
    PostFacts facts = state_.postFacts;
    facts.erase(id);
    const bool wasSelected = state_.selectedPostID == id;
    setList(std::move(posts));
    setPostFolders(std::move(folders));
    setPostFacts(std::move(facts));
    if (!wasSelected) return;
    if (state_.posts.empty())
        setSelectedPostID(std::nullopt);
    else
        setSelectedPostID(state_.posts[std::min(index, state_.posts.size() - 1)].id);
}

} // namespace vexa::app
