#pragma once

#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Audio/MusicBed.h"
#include "Audio/MusicSettings.h"
#include "Core/UUID.h"
#include "Document/ProjectDocument.h"
#include "Engine/EngineEvidence.h"
#include "Engine/EngineProfile.h"
#include "Engine/EngineTuning.h"
#include "Lanes/DataLaneKind.h"
#include "Publish/PublishLibrary.h"
#include "Publish/PublishPost.h"
#include "Publish/RideFacts.h"
#include "Render/BuiltComposition.h"
#include "Render/ClipTransition.h"
#include "Render/CompareMode.h"
#include "Render/ExportPreset.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Render/MontageClipTiming.h"
#include "Render/MontageMetrics.h"
#include "Render/MontageSegment.h"
#include "Widgets/LogoOverlay.h"
#include "Widgets/OverlayConfig.h"
#include "app/Core/ActivityItem.h"
#include "app/Core/CompareRecipe.h"
#include "app/Core/CompareState.h"
#include "app/Core/DocumentSnapshot.h"
#include "app/Core/EngineState.h"
#include "app/Core/FactRange.h"
#include "app/Core/ImportLeftOut.h"
#include "app/Core/LookState.h"
#include "app/Core/MediaState.h"
#include "app/Core/ModelRequests.h"
#include "app/Core/MontageRecipe.h"
#include "app/Core/MontageState.h"
#include "app/Core/MusicState.h"
#include "app/Core/Observed.h"
#include "app/Core/OpenProject.h"
#include "app/Core/PhotoItem.h"
#include "app/Core/PhotoThumbnails.h"
#include "app/Core/PostsModel.h"
#include "app/Core/PromptState.h"
#include "app/Core/ResolvedPost.h"
#include "app/Core/RideItem.h"
#include "app/Core/SavedState.h"
#include "app/Core/SingleRideRecipe.h"
#include "app/Core/StatusState.h"
#include "app/Core/StoredReadings.h"
#include "app/Core/TimelineClip.h"
#include "app/Core/UnloadedEntries.h"
#include "app/Core/UserDefaults.h"
#include "app/Core/WorkspaceChoices.h"
#include "app/Core/WorkspaceState.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace vexa::app {

namespace test {
struct ModelSeed;
}

class AppSettings;
class EngineJobs;
class Job;
class JobList;

// Accessors of an observed field: the getter named as the field, and a setter
// that stores an equal value silently and announces a different one through
// the field's Changed signal (declared explicitly below for moc). The field
// lives in one of the facade's parts (`part.name`).
#define VEXA_GETTER(Type, name, storage)                                                                     \
    const Type& name() const {                                                                               \
        return storage;                                                                                      \
    }
#define VEXA_OBSERVED_SETTER(Type, name, setter, storage)                                                    \
    void setter(Type value) {                                                                                \
        assignCompared(this, storage, std::move(value), &AppModel::name##Changed);                           \
    }
// A field whose values cannot be compared: every write announces.
#define VEXA_ANNOUNCED_SETTER(Type, name, setter, storage)                                                   \
    void setter(Type value) {                                                                                \
        assignAlways(this, storage, std::move(value), &AppModel::name##Changed);                             \
    }
// Plain storage that no view watches.
#define VEXA_UNOBSERVED_SETTER(Type, name, setter, storage)                                                  \
    void setter(Type value) {                                                                                \
        storage = std::move(value);                                                                          \
    }
#define VEXA_OBSERVED_IN(part, Type, name, setter)                                                           \
    VEXA_GETTER(Type, name, part.name) VEXA_OBSERVED_SETTER(Type, name, setter, part.name)
#define VEXA_ANNOUNCED_IN(part, Type, name, setter)                                                          \
    VEXA_GETTER(Type, name, part.name) VEXA_ANNOUNCED_SETTER(Type, name, setter, part.name)

// File locations, as absolute paths.
using Path = QString;
using PathList = QStringList;

// The one model of the open project, on the main thread. Every view reads its
// state here and every command changes it here; a new or opened project
// changes its fields, never replaces it. Work on media runs off the main
// thread and comes back queued before it touches a field.
class AppModel : public QObject {
    Q_OBJECT

  public:
    explicit AppModel(QObject* parent = nullptr);
    ~AppModel() override;

    // Media and selection
    VEXA_GETTER(QList<RideItem*>, rides, media_.rides)
    VEXA_OBSERVED_IN(media_, std::optional<UUID>, selectedRideID, setSelectedRideID)
    VEXA_GETTER(QList<PhotoItem*>, photos, media_.photos)
    VEXA_GETTER(QList<ActivityItem*>, activities, media_.activities)
    VEXA_OBSERVED_IN(media_, int64_t, aligning, setAligning)
    VEXA_OBSERVED_IN(media_, std::optional<UUID>, alignRideID, setAlignRideID)
    VEXA_OBSERVED_IN(media_, std::optional<UUID>, adjustTimeActivityID, setAdjustTimeActivityID)
    VEXA_OBSERVED_IN(media_, std::optional<UUID>, selectedPhotoID, setSelectedPhotoID)
    VEXA_OBSERVED_IN(workspace_, WorkspaceMode, mode, setMode)

    // Look and output
    VEXA_OBSERVED_IN(look_, OverlayConfig, overlay, setOverlay)
    VEXA_OBSERVED_IN(look_, ImageAdjustments, look, setLook)
    VEXA_OBSERVED_IN(look_, AdjustScope, adjustScope, setAdjustScope)
    VEXA_OBSERVED_IN(look_, std::optional<ImageAdjustments>, adjustClipboard, setAdjustClipboard)
    VEXA_OBSERVED_IN(look_, bool, beforeAfter, setBeforeAfter)
    VEXA_OBSERVED_IN(look_, std::string, presetID, setPresetID)

    // Progress and errors
    VEXA_OBSERVED_IN(status_, int64_t, importing, setImporting)
    VEXA_OBSERVED_IN(status_, int64_t, photosCopying, setPhotosCopying)
    VEXA_OBSERVED_IN(status_, std::optional<double>, photosProgress, setPhotosProgress)
    VEXA_GETTER(std::optional<QString>, errorMessage, status_.errorMessage)
    VEXA_GETTER(ErrorHeading, errorHeading, status_.errorHeading)
    // The window's error alert: the message under a heading that says what
    // failed; none takes the alert down.
    void setErrorMessage(std::optional<QString> message, ErrorHeading heading = ErrorHeading::open);

    // Compare
    VEXA_OBSERVED_IN(compare_, std::optional<UUID>, compareAID, setCompareAID)
    VEXA_OBSERVED_IN(compare_, std::optional<UUID>, compareBID, setCompareBID)
    VEXA_OBSERVED_IN(compare_, CompareMode, compareMode, setCompareMode)
    VEXA_OBSERVED_IN(compare_, LayoutChoice, compareLayout, setCompareLayout)
    VEXA_OBSERVED_IN(compare_, CompareAudio, compareAudio, setCompareAudio)
    VEXA_OBSERVED_IN(compare_, QString, nameA, setNameA)
    VEXA_OBSERVED_IN(compare_, QString, nameB, setNameB)
    VEXA_OBSERVED_IN(compare_, RideAlignment::Method, compareSync, setCompareSync)
    using MarksByPair = CompareState::MarksByPair;
    VEXA_GETTER(MarksByPair, syncMarksByPair, compare_.syncMarksByPair)
    VEXA_OBSERVED_IN(compare_, bool, compareMarking, setCompareMarking)
    using FramingsByPair = CompareState::FramingsByPair;
    VEXA_GETTER(FramingsByPair, framingsByPair, compare_.framingsByPair)

    // Timeline
    VEXA_GETTER(std::vector<TimelineClip>, timeline, montage_.timeline)
    VEXA_OBSERVED_IN(montage_, ClipTransition, defaultTransition, setDefaultTransition)
    VEXA_OBSERVED_IN(montage_, double, startFade, setStartFade)
    VEXA_OBSERVED_IN(montage_, double, endFade, setEndFade)
    VEXA_OBSERVED_IN(montage_, MontageMetrics, montageMetrics, setMontageMetrics)
    VEXA_OBSERVED_IN(montage_, std::optional<UUID>, selectedClipID, setSelectedClipID)

    // Toast (set it through showToast)
    VEXA_OBSERVED_IN(status_, std::optional<QString>, toast, setToast)

    // Music
    VEXA_ANNOUNCED_IN(music_, std::optional<MusicBed>, music, setMusic)
    VEXA_OBSERVED_IN(music_, MusicSettings, musicSettings, setMusicSettings)
    VEXA_OBSERVED_IN(music_, bool, musicLoading, setMusicLoading)

    // Lanes and inspector
    const std::set<DataLaneKind>& visibleLanes() const { return workspace_.visibleLanes; }
    // Also writes the sorted list to the user defaults, even for an equal set.
    void setVisibleLanes(std::set<DataLaneKind> lanes);
    VEXA_OBSERVED_IN(workspace_, EditorInspectorTab, editorInspectorTab, setEditorInspectorTab)

    // Project and saved state
    const std::optional<Path>& projectURL() const { return openProject_.url(); }
    // A location is also noted first among the recent projects, even when equal.
    void setProjectURL(std::optional<Path> url);
    AppSettings& settings() const { return *settings_; }
    // The exports and copies that run, and how they ended.
    JobList& jobs() const { return *jobs_; }
    VEXA_OBSERVED_IN(saved_, std::optional<DocumentSignature>, savedSignature, setSavedSignature)
    VEXA_OBSERVED_IN(saved_, std::optional<QDateTime>, savedAt, setSavedAt)
    VEXA_OBSERVED_IN(prompt_, std::optional<SaveSheetRequest>, saveSheet, setSaveSheet)

    // Media copy
    VEXA_OBSERVED_IN(prompt_, std::optional<PathList>, pendingImport, setPendingImport)
    // The media copy under way, a job of jobs(); none once it was asked to stop.
    Job* copyJob() const;
    VEXA_OBSERVED_IN(prompt_, std::optional<MediaSummary>, copyMediaPrompt, setCopyMediaPrompt)

    // Exports
    VEXA_OBSERVED_IN(saved_, int64_t, exportsRevision, setExportsRevision)

    // Engine
    VEXA_OBSERVED_IN(engine_, std::optional<EngineProfile>, projectBike, setProjectBike)
    VEXA_GETTER(std::vector<EngineJob>, engineJobs, engine_.engineJobs)
    VEXA_GETTER(TaskHandle, engineTask, engine_.engineTask)
    VEXA_ANNOUNCED_IN(engine_, std::optional<EngineSheetRequest>, engineSheet, setEngineSheet)
    VEXA_GETTER(std::optional<RideEvidence>, engineEvidence, engine_.engineEvidence)
    VEXA_GETTER(std::optional<EvidenceProgress>, evidenceLoading, engine_.evidenceLoading)

    // Compare pair state, kept per pair of rides.
    std::vector<SyncMark> compareMarks() const;
    // Sorted by the time in ride A (stable); always announces.
    void setCompareMarks(std::vector<SyncMark> marks);
    // Adds a mark to the pair's; a pair holding its most takes none, and the toast says so.
    bool addCompareMark(const SyncMark& mark);
    // Ride A's framings, then ride B's; two empty sets when the pair has none.
    std::vector<FramingSet> compareFramings() const;
    void setCompareFramings(std::vector<FramingSet> framings);
    void swapCompareRides();

    // Sets the overlay's logo and remembers it in the user defaults.
    void setLogo(std::optional<LogoOverlay> logo);
    // Changes one clip in place; always announces the timeline.
    void updateClip(const UUID& clipID, const std::function<void(TimelineClip&)>& change);

    // The single-ride composition of the ride's clip as the project shows it.
    SingleRideRecipe singleRide(const RideItem& ride) const;
    // The timeline's montage as the project shows it.
    MontageRecipe montageRecipe() const;
    // The photo alone as the timeline would play it, with the project's overlay.
    MontageRecipe photoRecipe(const PhotoItem& photo) const;
    // The comparison of rides A and B lined up by `alignment`; none unless both are in the project.
    std::optional<CompareRecipe> compareRecipe(const RideAlignment& alignment) const;

    // Lookups and selection
    RideItem* item(const std::optional<UUID>& id) const;
    PhotoItem* photo(const std::optional<UUID>& id) const;
    ActivityItem* activity(const std::optional<UUID>& id) const;
    RideItem* selectedRide() const;
    std::optional<UUID> listSelection() const;
    void setListSelection(const std::optional<UUID>& id);
    std::optional<QString> sourceName(const TimelineClip& clip) const;
    std::optional<QString> projectName() const;
    // File-dialog name filters of the media importer: movies, images, audio, activities.
    static const QStringList& importTypes();

    // Timeline editing
    std::vector<double> timelineDurations() const;
    std::vector<ClipTransition> resolvedTransitions() const;
    // One entry per clip, none where its ride or photo is gone; every one
    // centred: timing does not read the framing and a request frames the clips
    // for its own shape (MontageRecipe::request). Looking every clip's framing
    // up took most of the time a long timeline's refresh took.
    std::vector<std::optional<MontageSegment>> clipSegments() const;
    // The clips as the exported video holds them: which it keeps, where each
    // starts and the video's length. Seeks, chapters and the video's length read it.
    MontageClipTiming montageTiming() const;
    // The timeline's length as "Length" shows it: every clip counts, also one
    // whose ride or photo is gone.
    double timelineLength() const;
    void setTransition(std::optional<ClipTransition> transition, int64_t index);
    void resetTransitions();
    int64_t customTransitionCount() const;
    void addToTimeline(const RideItem& ride, bool afterSelected);
    void addToTimeline(const PhotoItem& photo);
    std::vector<TimelineUse> timelineUses(const RideItem& ride) const;
    void showInTimeline(const UUID& clipID);
    void editAdjustments(const UUID& sourceID);
    void moveClip(const UUID& clipID, const std::optional<UUID>& before);
    void moveClip(const UUID& clipID, int64_t by);
    void duplicateClip(const UUID& clipID);
    void deleteClip(const UUID& clipID);
    void removeMusic();
    // Shows `text` and clears it 2 s later unless a newer text replaced it.
    void showToast(const QString& text);
    // Runs `then` on the main thread after `milliseconds`; a timer unless a test sets its own clock.
    using ToastClock = std::function<void(int milliseconds, std::function<void()> then)>;
    void setToastClock(ToastClock clock) { toastClock_ = std::move(clock); }

    // Removing media (nothing is deleted on disk)
    void remove(RideItem* ride);
    void remove(PhotoItem* photo);
    // Unlinks the rides lined up with the activity file and drops it; no line-up follows.
    void remove(ActivityItem* activity);
    // Forgets an entry kept while its files are missing, with its clips.
    void removeKept(const UUID& id);

    // Import. `done` runs on the main thread when the command has finished;
    // what an earlier step left out (`leftOut`) is told with the import's own.
    using Done = std::function<void()>;
    void importURLs(PathList urls, bool copy, Done done = {}, ImportLeftOut leftOut = {});
    // The files of `files` the project's lists have room for, in order; what
    // they have no room for goes to `leftOut`, to be neither copied nor read.
    // When `copying`, a file whose copy the project holds already takes no place.
    PathList admitted(const PathList& files, ImportLeftOut& leftOut, bool copying = false) const;
    // Photos are read off the main thread and added in file-name order.
    void importPhotos(PathList urls, Done done = {});
    // Reads the files one at a time (counted in `importing`), passing over
    // files already in the project, then lines up the rides without a link.
    void importActivities(PathList urls, Done done = {});
    // Lines the rides up with every activity file, or only with `only`: each
    // ride takes its best-rated line-up. A ride whose link was set by hand or
    // whose clock was corrected meanwhile, or an activity shifted meanwhile,
    // is passed over.
    void autoLink(QList<RideItem*> rides, std::optional<UUID> only = std::nullopt, Done done = {});
    // Stores the line-up the user settled, correcting the camera's or the
    // activity's clock on request and moving `alsoShift` along; `done` after
    // the line-ups it starts.
    void commitAlignment(RideItem& ride, const UUID& activityID, ActivityAlignment alignment,
                         bool correctCamera, bool correctActivity, QList<RideItem*> alsoShift,
                         Done done = {});
    // Sets the activity's whole time shift and lines its clips up again; links
    // set by hand keep their place in its data.
    void setTimeShift(ActivityItem& item, double seconds, Done done = {});
    // The rides lined up with the activity file, in ride order.
    QList<RideItem*> clips(const ActivityItem& activity) const;
    // Other clips of the ride's camera lined up with its activity by the camera clock or by hand.
    QList<RideItem*> sameCameraClips(const RideItem& ride) const;
    // Other clips of the ride's camera without GPS time, linked or not.
    QList<RideItem*> sameCameraClipsWithoutGPS(const RideItem& ride) const;
    // Unlinks the rides lined up with this activity and lines them, and every
    // unlinked ride, up with it again; rides of other activities stay.
    void lineUpAgain(const UUID& activityID, Done done = {});
    void setMusic(Path url, bool keepSettings, Done done = {});

    // Where the project files engineer plugs the media copy into the import.
    struct CopyHooks {
        // Whether the import policy wants a copy of this file in the project.
        std::function<bool(const Path&)> needsCopy;
        // Camera files widened to all their chapters.
        std::function<PathList(const PathList&)> withChapters;
        // Copies into the project's media folder; hands back the list with copies
        // in place, or none when stopped.
        std::function<void(PathList, std::function<void(std::optional<PathList>)>)> copyIntoProject;
        // The copy of a file the import would copy that the project already
        // holds, as the copy would find it.
        std::function<std::optional<Path>(const Path&)> copyInProject;
    };
    void setCopyHooks(CopyHooks hooks) { copyHooks_ = std::move(hooks); }

    // The project's posts, their files, facts and renders.
    PostsModel& posts() const { return *posts_; }
    // How Compare's ride B lines up with ride A; none without two different
    // rides or, for manual sync, without marks. Compare and the posts' renders use it.
    using AlignmentJob = std::function<RideAlignment(std::stop_token)>;
    AlignmentJob compareAlignment() const;

    // The project document
    // Throws std::logic_error while the project opens: its lists are only partly there.
    // With bookmarks it asks the disk about every file.
    ProjectDocument makeDocument(bool bookmarks) const;
    // What makeDocument makes the document of, copied cheaply: a save copies
    // it on the main thread and makes the document of it off the main thread.
    // Throws as makeDocument.
    DocumentSnapshot documentSnapshot() const;
    // Replaces the project with the document's, reading every file again.
    // Entries whose files do not load are kept and written back unchanged.
    // Nothing may save, copy into or otherwise write the project while it opens.
    // `onDisk`, when the file at `url` does not hold `document` (media moved
    // to their copies), is the saved state kept: the project reads as edited
    // from the start. An edit made while it opens reads as edited too.
    void open(ProjectDocument document, std::optional<Path> url, Done done = {},
              std::optional<SavedState> onDisk = std::nullopt);
    bool isOpening() const { return openProject_.isOpening(); }
    const OpenProject& openProject() const { return openProject_; }
    // What reads the engine readings beside the project as it opens, off the
    // main thread; a test holds it to act while they load.
    using ReadingsReader = std::function<StoredReadings(const std::vector<StoredReadings::Files>&)>;
    void setReadingsReader(ReadingsReader reader) { readingsReader_ = std::move(reader); }
    // What the last open could not read, written back by makeDocument.
    const UnloadedEntries& unloaded() const { return unloaded_; }
    // Told by EditedWatch of every change that may touch the document: counts
    // a revision, and an edit when the open does not make it.
    void documentMayHaveChanged() {
        ++revision_;
        openProject_.changed();
    }
    // The count of those revisions: what a save's copy of the document was made at.
    uint64_t revision() const { return revision_; }
    // Compares the document with the one last saved or opened off the main
    // thread, when an edit has made it unknown whether they differ; announces
    // documentCompared when done. One comparison runs at a time.
    void compareWithSaved();
    // A comparison runs, or is due, for the current revision.
    bool comparisonPending() const;
    // The project holds media, clips or a song.
    bool hasContent() const;
    // The document differs from the one last saved or opened (without either,
    // whether there is content); while it opens, whether an edit was made
    // meanwhile or the file does not hold what it opens. A revision edited since
    // reads as edited until compareWithSaved finds the saved document again.
    // editedChanged announces a change of it once a burst of changes settles;
    // documentChanged follows every settled burst.
    bool isEdited() const;
    // Takes `written` (a save's document and the revision it was made at) as
    // the saved document, or the current one without it. The copy it replaces
    // is let go of off the main thread.
    void markSaved(std::optional<QDateTime> at = std::nullopt, std::optional<DocumentSignature> written = {});
    // Stops the copy, the engine work and the renders and empties the project.
    void newProject();

    // Engine readings (app/Core/EngineJobs.cpp)
    // The user's bikes, the project's bike first when no saved bike has its id.
    std::vector<EngineProfile> bikeChoices() const;
    // Asks for the Analyze Engine Sound sheet; an empty list does nothing.
    void askToAnalyzeEngine(const QList<RideItem*>& rides);
    // Queues one reading per ride not queued yet and starts the worker when none runs.
    void analyzeEngine(const std::vector<UUID>& rides, const EngineProfile& bike);
    // Ends the worker and empties the queue at once; nothing of the reading in flight shows.
    void stopEngine();
    // Writes the ride's reading file (off the main thread); nothing without a project file.
    // `readFrom`: the project file the reading was kept beside before a save
    // put the project elsewhere; the reading keeps what its file there holds.
    void saveEngine(const RideItem& ride, const std::optional<Path>& readFrom = std::nullopt);
    void saveEngineReadings(const std::optional<Path>& readFrom = std::nullopt);
    // Evidence of the ride covering the bike: the cached one, or a fresh read
    // with progress in evidenceLoading; nothing when unavailable. `done` runs
    // on the main thread.
    void evidence(const RideItem& ride, const EngineProfile& bike,
                  std::function<void(std::shared_ptr<const EngineEvidence>)> done);
    // Tracks the ride's reading again from evidence, keeps its clip and saves it.
    // It runs to its end whoever asked; only a newer re-tune of the ride, or
    // stopRetune(), makes it change nothing.
    void retune(const RideItem& ride, const EngineProfile& bike, const EngineTuning& tuning,
                std::function<void()> done = {});
    void stopRetune(const RideItem& ride);
    // Saves the bike among the user's bikes; the project's bike follows when it
    // is that bike. What was not saved, in words, or nothing.
    QString saveBike(const EngineProfile& bike);
    EngineJobs& engineWork();
    // For the end of the process: stops the project's reads, the media copy,
    // the engine work and the renders, and empties nothing.
    void shutdown();
    // The engine reading file of a ride in the project's "analysis" folder;
    // tagged with its path when another ride's first file has the same name.
    // `project`: beside that project file instead of the open one.
    std::optional<Path> engineFile(const RideItem& ride,
                                   const std::optional<Path>& project = std::nullopt) const;
    // The names a ride's reading may be saved under, the tagged one first.
    PathList engineFiles(const RideItem& ride, const std::optional<Path>& project = std::nullopt) const;

    // Where a new ride's poster frame is taken: half way, but no later than 3 s.
    static double posterTime(double duration) { return std::min(duration / 2, 3.0); }
    // A still frame of the ride at `time`, upright, within 320×320; none when no
    // frame can be made. Blocks: call it off the main thread.
    static std::optional<QImage> thumbnail(const Ride& ride, double time);
    // The same on the worker pool; `done` runs on the main thread while `context` lives.
    static void requestThumbnail(std::shared_ptr<const Ride> ride, double time, QObject* context,
                                 std::function<void(std::optional<QImage>)> done);
    // A photo's row is shown: its thumbnail is made off the main thread unless
    // it has one, and only the most recently shown photos keep theirs.
    void showPhotoThumbnail(PhotoItem& photo);
    // The photo's row left view: a thumbnail not yet made is not made.
    void hidePhotoThumbnail(PhotoItem& photo);
    const PhotoThumbnails& photoThumbnails() const { return photoThumbnails_; }

  signals:
    void ridesChanged();
    void selectedRideIDChanged();
    void photosChanged();
    void activitiesChanged();
    void aligningChanged();
    void alignRideIDChanged();
    void adjustTimeActivityIDChanged();
    void selectedPhotoIDChanged();
    void modeChanged();
    void overlayChanged();
    void lookChanged();
    void adjustScopeChanged();
    void adjustClipboardChanged();
    void beforeAfterChanged();
    void presetIDChanged();
    void importingChanged();
    void photosCopyingChanged();
    void photosProgressChanged();
    void errorMessageChanged();
    void compareAIDChanged();
    void compareBIDChanged();
    void compareModeChanged();
    void compareLayoutChanged();
    void compareAudioChanged();
    void nameAChanged();
    void nameBChanged();
    void compareSyncChanged();
    void syncMarksByPairChanged();
    void compareMarkingChanged();
    void framingsByPairChanged();
    void timelineChanged();
    void defaultTransitionChanged();
    void startFadeChanged();
    void endFadeChanged();
    void montageMetricsChanged();
    void selectedClipIDChanged();
    void toastChanged();
    void musicChanged();
    void musicSettingsChanged();
    void musicLoadingChanged();
    void visibleLanesChanged();
    void editorInspectorTabChanged();
    void projectURLChanged();
    void openingChanged();
    void editedChanged(bool edited);
    void documentChanged();
    void savedSignatureChanged();
    void documentCompared();
    void savedAtChanged();
    void saveSheetChanged();
    void pendingImportChanged();
    void copyMediaPromptChanged();
    void exportsRevisionChanged();
    void projectBikeChanged();
    void engineJobsChanged();
    void engineSheetChanged();
    void evidenceLoadingChanged();
    // The entries kept while their files are missing changed.
    void unloadedChanged();

  private:
    // Tests and benchmarks put media straight in through this seam.
    friend struct test::ModelSeed;
    // The engine work writes the queue and the evidence; views only read them.
    friend class EngineJobs;

    // The state as it is; the commands around it keep the clips, the
    // selection, the links, the marks of each pair and the posts in step.
    VEXA_ANNOUNCED_SETTER(QList<RideItem*>, rides, setRides, media_.rides)
    VEXA_ANNOUNCED_SETTER(QList<PhotoItem*>, photos, setPhotos, media_.photos)
    VEXA_ANNOUNCED_SETTER(QList<ActivityItem*>, activities, setActivities, media_.activities)
    VEXA_OBSERVED_SETTER(MarksByPair, syncMarksByPair, setSyncMarksByPair, compare_.syncMarksByPair)
    VEXA_OBSERVED_SETTER(FramingsByPair, framingsByPair, setFramingsByPair, compare_.framingsByPair)
    VEXA_OBSERVED_SETTER(std::vector<TimelineClip>, timeline, setTimeline, montage_.timeline)
    VEXA_OBSERVED_SETTER(std::vector<EngineJob>, engineJobs, setEngineJobs, engine_.engineJobs)
    VEXA_UNOBSERVED_SETTER(TaskHandle, engineTask, setEngineTask, engine_.engineTask)
    VEXA_UNOBSERVED_SETTER(std::optional<RideEvidence>, engineEvidence, setEngineEvidence,
                           engine_.engineEvidence)
    VEXA_ANNOUNCED_SETTER(std::optional<EvidenceProgress>, evidenceLoading, setEvidenceLoading,
                          engine_.evidenceLoading)
    // Writes a part through the setters above, so each field that changes
    // announces it; what a new project keeps is the part's to say.
    void assign(MediaState next);
    void assign(MontageState next);
    void assign(CompareState next);
    void assign(MusicState next);
    void assign(LookState next);
    void assign(SavedState next);
    void assign(PromptState next);
    void assign(WorkspaceState next);
    static OverlayConfig initialOverlay(const UserDefaults& defaults);
    static std::set<DataLaneKind> savedLanes(const UserDefaults& defaults);
    void add(TimelineClip clip, bool afterSelected);
    // Whether the timeline takes another clip; a full one says so in the toast.
    bool roomForClip();
    // Import, step by step; each step checks that no newer project took over.
    struct ImportRun;
    void importFiles(std::shared_ptr<ImportRun> run);
    void importStills(std::shared_ptr<ImportRun> run);
    void importVideos(std::shared_ptr<ImportRun> run);
    void readNextGroup(std::shared_ptr<ImportRun> run);
    void finishImport(std::shared_ptr<ImportRun> run);
    void endImport(const std::shared_ptr<ImportRun>& run);
    // Entries of each list as the document holds them, those that did not load included.
    std::size_t rideCount() const { return size_t(media_.rides.size()) + unloaded_.rides.size(); }
    std::size_t photoCount() const { return size_t(media_.photos.size()) + unloaded_.photos.size(); }
    std::size_t activityCount() const {
        return size_t(media_.activities.size()) + unloaded_.activities.size();
    }
    // Reads of one kind; `done` gets what was not added.
    using LeftOutDone = std::function<void(ImportLeftOut)>;
    void readPhotos(PathList urls, LeftOutDone done);
    void readActivityFiles(PathList urls, LeftOutDone done);
    // Shows what an import did not add, if anything.
    void reportLeftOut(const ImportLeftOut& leftOut);
    void addRide(RideItem* ride);
    // The kept entry of a ride whose files were missing that names these chapters.
    const UnloadedEntries::Ride* keptRide(const std::vector<std::filesystem::path>& chapters) const;
    // A new item for a ride just read: the kept entry's, under its id, when there is one.
    RideItem* relinkedOrNew(const std::vector<std::filesystem::path>& chapters,
                            std::shared_ptr<const Ride> ride);
    // The photos by their standardized paths, looked up once per turn of an import.
    QHash<QString, PhotoItem*> photosByPath() const;
    // The photos read for an import (none where a read failed), added in the list's
    // order a part per turn of the event loop, then the last is selected.
    struct PhotoLanding;
    void landPhotos(std::shared_ptr<PhotoLanding> landing);
    void addPhotoPart(PhotoLanding& landing);
    // Loads a song as the music bed; `done` gets the failure's description.
    // `forOpen`: the open's song, whose landing is no edit.
    using MusicDone = std::function<void(AppModel*, std::optional<QString>)>;
    void loadMusicBed(const Path& url, bool keepSettings, MusicDone done, bool forOpen = false);
    // Open, step by step.
    struct Restore;
    void restoreActivities(std::shared_ptr<Restore> restore);
    void restoreMedia(std::shared_ptr<Restore> restore);
    void restoreNextRide(std::shared_ptr<Restore> restore);
    // Gives a ride what its document entry holds; returns it.
    RideItem* rideFromEntry(RideItem* ride, const ProjectDocument::RideEntry& entry,
                            const std::optional<UUID>& activityID, UnitSystem units);
    // Ends an open's run for whoever waits on it, once.
    void endRestore(const std::shared_ptr<Restore>& restore);
    void applyRestoredRides(const std::shared_ptr<Restore>& restore);
    // The photos read, listed in a turn of their own before the settings.
    void restorePhotos(const std::shared_ptr<Restore>& restore);
    void restoreSettings(std::shared_ptr<Restore> restore);
    void restoreEngineReadings(std::shared_ptr<Restore> restore);
    void finishRestore(const std::shared_ptr<Restore>& restore);
    // The current revision with what its document is made of, copied
    // cheaply: the edited state makes the document off the main thread.
    DocumentSignature currentSignature() const;
    // Makes the saved signature's document off the main thread, kept while
    // the signature stays the saved one.
    void makeSavedDocument();
    // Starts a new project generation: older work stops and writes nothing more.
    void beginGeneration();
    void setOpening(bool opening);
    // Asks the copy, the engine work and the renders to stop.
    void stopTasks();
    // Runs the work that waited for an open to end.
    void runWaitingForOpen();
    // The old project's media go (their items once control returns), and so
    // do the clips and the pair that name them.
    void clearMedia();
    // Builds the linked rides' activity lanes again when the overlay's units change.
    void relinkInUnits();
    struct ActivityImport;
    void importNextActivity(std::shared_ptr<ActivityImport> run);
    bool hasActivityFile(const QString& url) const;
    void startPosterFrame(RideItem* ride);

    AppSettings* settings_; // a child of the model, never replaced
    JobList* jobs_;         // a child of the model, never replaced
    // The state of each concept, in a part of its own.
    MediaState media_;
    CompareState compare_;
    MontageState montage_;
    MusicState music_;
    EngineState engine_;
    LookState look_;
    WorkspaceState workspace_;
    StatusState status_;
    SavedState saved_;
    PromptState prompt_;

    EngineJobs* engineJobs_ = nullptr; // a child, made on first use
    CopyHooks copyHooks_;
    PostsModel* posts_; // a child of the model, never replaced
    ToastClock toastClock_;
    ReadingsReader readingsReader_ = StoredReadings::read;
    PhotoThumbnails photoThumbnails_{400, qsizetype(48) << 20};
    // Each open or new project takes a new generation; work of an older one
    // writes nothing once it sees it has been overtaken.
    uint64_t generation_ = 0;
    std::stop_source generationStop_;
    OpenProject openProject_;
    UnloadedEntries unloaded_;
    // Counts changes that may touch the document (documentMayHaveChanged).
    uint64_t revision_ = 0;
    // The last comparison with the saved document: of which saved and current
    // revisions, and whether they held the same document.
    struct Comparison {
        uint64_t saved = 0;
        uint64_t current = 0;
        bool same = false;
    };
    std::optional<Comparison> compared_;
    bool comparing_ = false;
    UnitSystem linkedUnits_; // the units the activity lanes were built in
};

#undef VEXA_GETTER
#undef VEXA_OBSERVED_SETTER
#undef VEXA_ANNOUNCED_SETTER
#undef VEXA_UNOBSERVED_SETTER
#undef VEXA_OBSERVED_IN
#undef VEXA_ANNOUNCED_IN

} // namespace vexa::app
