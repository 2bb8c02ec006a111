#pragma once

#include "Core/Job.h"
#include "Core/UUID.h"
#include "Publish/PublishLibrary.h"
#include "Publish/PublishPost.h"
#include "Publish/RideFacts.h"
#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "app/Core/FactRange.h"
#include "app/Core/LibraryEntryLimit.h"
#include "app/Core/ModelRequests.h"
#include "app/Core/PlaceLookup.h"
#include "app/Core/PostEntryLimit.h"
#include "app/Core/PostIndex.h"
#include "app/Core/PostRelocation.h"
#include "app/Core/PostTrash.h"
#include "app/Core/PostsState.h"
#include "app/Core/ResolvedPost.h"
#include "app/Core/Task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vexa {
class Ride;
struct FramedMontage;
} // namespace vexa

namespace vexa::app {

class AppModel;
class PostWriter;
class PublishLibraryStore;
class RideItem;
class TimelineMemo;
class VideoCheck;

// The project's posts: their state, their files in the project's "Publish"
// folder, their facts, places and rendered videos, and the library of hashtag
// sets and links all projects share. A child of the model, on the main thread;
// it reads the project (rides, timeline, comparison, look) through the model.
// Every post that changes in place is saved half a second later, behind the
// main thread; flush() writes what is waiting at once.
class PostsModel : public QObject {
    Q_OBJECT

  public:
    explicit PostsModel(AppModel& app);
    ~PostsModel() override;

    // How long a post waits after its last change before it is written.
    static constexpr int saveDelayMs = 500;

    using PostFolders = PostsState::PostFolders;
    using PostFacts = PostsState::PostFacts;
    using PostProgress = PostsState::PostProgress;
    using PostErrors = PostsState::PostErrors;
    using PostTasks = PostsState::PostTasks;
    using Done = std::function<void()>;

    // The posts, in the order of loading, new ones last. A post that was in
    // the list before and now differs is saved half a second later.
    const std::vector<PublishPost>& list() const { return state_.posts; }
    void setList(std::vector<PublishPost> posts);
    // The post of that id, or none.
    const PublishPost* find(const UUID& id) const;
    // Where find() looks.
    const PostIndex& postIndex() const { return postIndex_; }
    // Changes the post of that id in place, if there is one. A list the
    // change takes past its most keeps its first entries: what it left out
    // is returned, for the view that added them to say. A change that would
    // make its "post.json" larger than its reader takes is not made, and the
    // rider told.
    PostEntriesLeftOut change(const UUID& id, const std::function<void(PublishPost&)>& apply);
    const std::optional<UUID>& selectedPostID() const { return state_.selectedPostID; }
    void setSelectedPostID(std::optional<UUID> id);
    const PostFolders& postFolders() const { return state_.postFolders; }
    const PostFacts& postFacts() const { return state_.postFacts; }
    void setPostFacts(PostFacts facts);
    const std::set<UUID>& postFactsLoading() const { return state_.postFactsLoading; }
    void setPostFactsLoading(std::set<UUID> loading);
    const PostProgress& renderProgress() const { return state_.renderProgress; }
    void setRenderProgress(PostProgress progress);
    const PostErrors& renderErrors() const { return state_.renderErrors; }
    void setRenderErrors(PostErrors errors);
    const PostTasks& renderTasks() const { return state_.renderTasks; }
    const std::optional<NewPostRequest>& newPostRequest() const { return state_.newPostRequest; }
    // Every request announces, an equal one too.
    void setNewPostRequest(std::optional<NewPostRequest> request);
    const PublishLibrary& publishLibrary() const { return state_.publishLibrary; }
    void setPublishLibrary(PublishLibrary library);
    bool publishLibraryLoaded() const { return state_.publishLibraryLoaded; }

    // The project, as the model forwards it.
    bool hasProject() const;
    // Shows `text` for a moment.
    void showToast(const QString& text);
    // The project's file moved or changed: the posts of the new one are read
    // in a task; the waiting saves are written first and running renders stop.
    void loadPosts();
    // Writes every waiting save now, to the folders the posts have: before the
    // project changes, at quit and when the model goes.
    void flush();
    // A new project: renders stop, the posts go.
    void newProject();
    // What the media copy moving the project's files to `moved` does to the posts.
    PostRelocation relocation(std::map<std::string, std::string> moved) const;
    // How many renders have started: a relocation gathered before one started
    // knows neither it nor its stamp.
    uint64_t rendersStarted() const { return rendersStarted_; }
    // The media copy moved the project's files: clip posts follow to the
    // copies, the videos that were up to date take their new `stamps`, and
    // so do the renders under way once they end.
    void relocate(const PostRelocation& relocation, const PostRelocation::Stamps& stamps);

    // No facts refresh, place look-up or load is under way: settled follows
    // each time the last one ends.
    bool isSettled() const { return busy_ == 0; }

    // The post's folder, chosen at first use and then kept for its id.
    QString folder(const PublishPost& post);
    // Writes "post.json" and "post.txt" behind the main thread; a failure
    // goes to the model's error text.
    void writePost(const PublishPost& post);
    // Writes the post as it is half a second after the last call for it.
    void scheduleSave(const UUID& id);
    // The posts with a save waiting.
    std::vector<UUID> pendingSaves() const;
    // Moves the post's folder to the Trash and forgets the post.
    void deletePost(const UUID& id);

    // The shared hashtag sets and links, in "Publish Library.json" of the
    // projects folder, read and written behind the main thread: loaded, and
    // settled, once the read lands. An unreadable file is kept aside, and
    // said so once. A library saved while the read is under way stays, and
    // the file there is kept aside first.
    void loadPublishLibrary();
    bool publishLibraryLoading() const { return libraryLoading_; }
    void savePublishLibrary();
    // The rider's change of the library, saved. A list the change takes past
    // its most keeps its first entries: what it left out is returned, for the
    // view that added them to say. None, the change not made and the rider
    // told, when it would make the file larger than its reader takes.
    std::optional<LibraryEntriesLeftOut> changePublishLibrary(PublishLibrary library);

    // The post of that id as a copy apart from the list, shared by all who
    // ask until the post changes: what a view shows, a task reads or a write
    // takes, without a copy of a long post each. None without the post.
    std::shared_ptr<const PublishPost> shared(const UUID& id) const;
    // The post's templates filled in; the same one while the post, its facts
    // and chapters are.
    std::shared_ptr<const ResolvedPost> resolved(const PublishPost& post) const;
    // The same for a view to show: a long post's are filled in off the main
    // thread, and until resolvedChanged says they are, it shows what it
    // showed before (nothing at first).
    std::shared_ptr<const ResolvedPost> resolvedToShow(const PublishPost& post);
    // The timeline as YouTube chapters in the post's titles; none below three.
    std::optional<std::vector<VideoChapter>> timelineChapters(const PublishPost& post) const;
    // The title of each clip's chapter where the post has none of its own.
    const std::vector<QString>& defaultChapterTitles(PublishUnits units) const;
    QString defaultChapterTitle(int64_t index, PublishUnits units) const;
    // Where the timeline's clip starts in the montage; none where unknown.
    std::optional<double> clipStart(size_t index) const;
    // The timeline's montage and default titles as the posts last read them.
    const TimelineMemo& timelineMemo() const { return *timelineMemo_; }
    // The timeline's montage as the preset frames it, the project's where the
    // id names none: worked out once until what it is timed by changes, for
    // the posts and the Timeline workspace alike.
    const FramedMontage& framed(const std::optional<std::string>& presetID = std::nullopt) const;

    // One post per named platform, in platform order, written at once; the
    // first is selected and Publish shown; their facts follow one by one.
    void createPosts(const std::vector<PublishPlatform>& platforms, const PublishPost::Source& source,
                     const QString& name, Done done = {});
    PublishPost::Source defaultPostSource() const;

    // The ride a clip post shows: the first whose first chapter file has its path.
    RideItem* rideOf(const PublishPost::Source& source) const;
    // The rides and stretches a post's facts cover, in the order they add up.
    std::vector<FactRange> factRanges(const PublishPost& post) const;
    // Grows each time the data of a ride the post's facts cover changes (a
    // line-up landing, a ride derived again): its facts are then stale.
    uint64_t sourceGeneration(const PublishPost& post) const;
    // Works the post's facts out again (published before and after the
    // sensors are read), finds its places and writes it; `done` follows on
    // every outcome. Asked for while the post's facts are being worked out,
    // it follows that refresh once it ends, one for every request made
    // meanwhile: the rides' data landing one by one as a project opens
    // refreshes a post twice, not once a ride.
    void refreshFacts(const UUID& id, Done done = {});
    // The same for each post in turn, so later posts of a source copy the
    // places the first one found; `done` follows the last.
    void refreshFactsInTurn(std::vector<UUID> ids, Done done = {});
    std::optional<double> videoLength(const PublishPost::Source& source) const;
    QString sourceText(const PublishPost::Source& source) const;
    // Names the post's start and end places and its time zone; a toast when
    // the start has no answer. The end is asked for only when it is far away.
    // `done` follows on every outcome.
    void lookUpPlaces(const UUID& id, RideFacts::Coordinate start, std::optional<RideFacts::Coordinate> end,
                      Done done = {});

    // Renders the post's video into its folder under a working name of the
    // editor's own, then moves it over the post's older video or to the first
    // free of "video.mp4", "video 2.mp4"…; returns at once. Nothing happens while it renders already
    // or without a known preset. Several posts may render at once.
    void renderVideo(const UUID& id);
    void cancelRender(const UUID& id);
    void cancelRenders();
    using CompositionJob = std::function<BuiltComposition(std::stop_token)>;
    // The post's source at the preset's size; the job throws what the
    // builders throw, or VexaError::exportFailed naming what is missing.
    CompositionJob composition(const PublishPost& post, const ExportPreset& preset) const;
    // 24 hex digits of what the post's video would be made of now; none
    // while the project opens, when that cannot be known.
    std::optional<std::string> sourceFingerprint(const PublishPost& post) const;
    // The post's video was made of another state of the project than the one
    // it has now, as last checked off the main thread; false without a
    // recorded fingerprint and before the first check. Every view that shows
    // a post's state asks this.
    bool isOutOfDate(const PublishPost& post) const;
    // How many times the rendered videos were checked against the project.
    int videoChecks() const;

    // Where the posts go when deleted: the system's Trash unless a test gives its own.
    void setTrash(std::unique_ptr<PostTrash> trash) { trash_ = std::move(trash); }
    // Where place names come from: the gazetteer on this machine unless a
    // test gives its own; none: every look-up finds nothing.
    std::shared_ptr<const PlaceLookup> placeLookup() const { return placeLookup_; }
    void setPlaceLookup(std::shared_ptr<const PlaceLookup> lookup) { placeLookup_ = std::move(lookup); }
    // Writes a post's movie; the library's exporter unless a test gives its own.
    using MovieWriter = std::function<void(const BuiltComposition&, const ExportPreset&,
                                           const std::filesystem::path&, std::stop_token, const Progress&)>;
    void setMovieWriter(MovieWriter writer);
    // A stretch of a ride a post's facts cover, as the facts task reads it.
    struct RideStretch {
        std::shared_ptr<const Ride> ride;
        ClosedRange range;
    };
    // Sums a post's route off the main thread (distances, times, the
    // activity's channels); the library's sums unless a test gives its own.
    using RouteSum = std::function<RideFacts(const std::vector<RideStretch>&)>;
    void setRouteSum(RouteSum sum);
    static RideFacts sumRoute(const std::vector<RideStretch>& stretches);

  signals:
    void postsChanged();
    void selectedPostIDChanged();
    void postFoldersChanged();
    void postFactsChanged();
    void postFactsLoadingChanged();
    void renderProgressChanged();
    void renderErrorsChanged();
    void newPostRequestChanged();
    void publishLibraryChanged();
    // The rides, the timeline or a ride's data changed: resolved posts, fact
    // ranges and sourceGeneration() may differ. Said at once for the rides and
    // the timeline, and once at the end of the turn for the rides' data.
    void sourcesChanged();
    void settled();
    // A long post's templates were filled in: resolvedToShow gives them now.
    void resolvedChanged();
    // The posts whose video isOutOfDate() are others than before.
    void outOfDateChanged();

  private:
    void assign(PostsState next);
    void setPostFolders(PostFolders folders);
    // Writes the post as the list holds it now, instead of a save waiting.
    void writeNow(const UUID& id);
    void dropSave(const UUID& id);
    // Counts work under way for isSettled(); the end of the last says so.
    void beginWork();
    void endWork();
    void watchRides();
    // Checks the rendered videos against the project off the main thread,
    // when what they are made of changed, and says which are out of date now.
    void checkVideos();
    // Says outOfDateChanged when the posts out of date are others than before.
    void tellOutOfDate();
    // The folder whose media the fingerprint names by their path from it;
    // none for a project never saved.
    std::filesystem::path projectFolder() const;
    struct RenderOutcome {
        bool succeeded = false;
        std::optional<std::string> error; // none when it succeeded or was stopped
    };
    // What a render made: the video's name in the post's folder, and what the
    // project was as it started (none while it opened).
    struct RenderedVideo {
        std::string file;
        std::optional<std::string> fingerprint;
    };
    void noteRenderProgress(const UUID& id, const TaskHandle& task, double fraction);
    void finishRender(const UUID& id, const TaskHandle& task, const QString& folder,
                      const RenderedVideo& rendered, const RenderOutcome& outcome);
    // Says why a post couldn't be saved, with the others still shown.
    void tellSaveFailure(const QString& reason);

    AppModel& app_;
    PostsState state_;
    // Kept in step with state_.posts at each replacement of the list.
    PostIndex postIndex_;
    TimelineMemo* timelineMemo_;
    PostWriter* writer_;
    std::map<UUID, QTimer*> saveTimers_;
    std::unique_ptr<PostTrash> trash_ = PostTrash::system();
    PublishLibraryStore* library_;
    bool libraryLoading_ = false;
    bool librarySavedWhileLoading_ = false;
    std::shared_ptr<const PlaceLookup> placeLookup_;
    MovieWriter movieWriter_;
    RouteSum routeSum_;
    // Each load of the posts takes a number: an older one's answer is dropped.
    uint64_t loads_ = 0;
    // The media moves made while the posts load: the posts read follow them.
    std::optional<std::vector<PostRelocation>> movedWhileLoading_;
    uint64_t rendersStarted_ = 0;
    // The stamps of renders under way that media moves replace, by post.
    std::map<UUID, PostRelocation::Restamp> renderRestamps_;
    // The stamp a render that started as `fingerprint` records.
    std::optional<std::string> restamped(const UUID& id, const std::optional<std::string>& fingerprint);
    int busy_ = 0;
    // How often each ride's data changed, by the ride's id.
    std::map<UUID, uint64_t> rideGenerations_;
    // The posts whose facts are being worked out, each with the refresh asked
    // for meanwhile, if any, and who waits on it.
    struct FactsFollowUp {
        bool due = false;
        std::vector<Done> done;
    };
    std::map<UUID, FactsFollowUp> factsUnderWay_;
    // Ends the post's refresh under way, the follow-up starting first.
    void endFactsRefresh(const UUID& id);
    // Per ride the timeline's clips of it, rides gone left out: what a
    // timeline post's facts cover, counted once per timeline and list of
    // rides rather than at each refresh of its views.
    const std::map<UUID, size_t>& timelineClipsByRide() const;
    mutable std::optional<std::map<UUID, size_t>> timelineClipsByRide_;
    std::vector<QPointer<RideItem>> watched_;
    // Says sourcesChanged once for the rides' data changes of one turn.
    QTimer ridesLanded_;
    // The posts read from their folders and not changed since: their "post.json" is not written.
    std::set<UUID> asRead_;
    // The "post.json" files not shown (unreadable, or cut and not kept whole) the rider was told of.
    std::set<QString> reportedUnreadable_;
    // The save failures the alert shows, and its text, while it still does.
    QStringList saveFailures_;
    QString saveFailuresText_;
    // What a post is filled in from, and once it is, what it gave.
    struct ResolvedMemo;
    // What the post is filled in from, gathered on the main thread.
    std::shared_ptr<ResolvedMemo> sourceOf(const PublishPost& post) const;
    // The post as the writer takes it, shared, and its "post.txt" put in
    // words on the writing thread, filled in there unless it was just now.
    std::pair<std::shared_ptr<const PublishPost>, std::function<std::string()>>
    toWrite(const PublishPost& post) const;
    // Drops the shared copies of posts no longer in the list.
    void forgetShared();
    // The post resolved last, with what it was resolved from and what it gave.
    mutable std::shared_ptr<const ResolvedMemo> lastResolved_;
    // What the post being filled in off the main thread is filled in from.
    std::shared_ptr<const ResolvedMemo> resolvingFor_;
    Task resolving_;
    // The posts shared() gave, each while it is the list's.
    mutable std::map<UUID, std::shared_ptr<const PublishPost>> shared_;
    // What each rendered video would be made of now, as last checked.
    VideoCheck* videoCheck_;
    // The posts whose video was out of date when last told.
    std::set<UUID> outOfDate_;
};

} // namespace vexa::app
