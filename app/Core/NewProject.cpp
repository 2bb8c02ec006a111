/*
 * Resets the model to an empty project. newProject first deals with posts, shutdown and engine
 * work, then clears the media, then replaces each state group with what its forNewProject returns.
 * The assign overloads, picked by the type of the state, pass the fields on to the model's setters
 * instead of overwriting the structs, so a field added to one of these structs also needs a line
 * in its assign.
 */
#include "app/Core/AppModel.h"
#include "app/Core/EngineJobs.h"

namespace vexa::app {

void AppModel::clearMedia() {
    // The copy keeps the item pointers, since assigning the fresh state empties the lists they
    // would be read from.
    const MediaState old = media_;
    // Clips go before the media they name.
    setTimeline({});
    assign(media_.forNewProject());
    // Items are deleted after the lists have let go of them.
    for (QObject* item : old.rides)
        item->deleteLater();
    for (QObject* item : old.photos)
        item->deleteLater();
    for (QObject* item : old.activities)
        item->deleteLater();
    setCompareAID(std::nullopt);
    setCompareBID(std::nullopt);
    // Entries kept for unloaded media are outside MediaState, so they are cleared here, with a
    // signal only if there were some.
    if (!unloaded_.isEmpty()) {
        unloaded_ = {};
        emit unloadedChanged();
    }
}

void AppModel::newProject() {
    posts_->newProject();
    // Comes before the state is cleared, as do the two steps after it.
    shutdown();
    setOpening(false);
    engineWork().reset();
    clearMedia();
    // The timeline is already empty here; this resets the selected clip, default transition and
    // fades, while the metrics come back with the user's value.
    assign(montage_.forNewProject());
    assign(compare_.forNewProject());
    assign(music_.forNewProject());
    assign(look_.forNewProject());
    setProjectURL(std::nullopt);
    assign(saved_.forNewProject());
    assign(prompt_.forNewProject());
    assign(workspace_.forNewProject());
    // Stays last, so what was waiting meets the finished empty project and is not wiped by the
    // resets above.
    runWaitingForOpen();
}

// The lists are set before the ids that point into them. Taking next by value keeps it unaffected
// by what the setters do to media_.
void AppModel::assign(MediaState next) {
    setRides(std::move(next.rides));
    setPhotos(std::move(next.photos));
    setActivities(std::move(next.activities));
    setSelectedRideID(next.selectedRideID);
    setSelectedPhotoID(next.selectedPhotoID);
    setAligning(next.aligning);
    setAlignRideID(next.alignRideID);
    setAdjustTimeActivityID(next.adjustTimeActivityID);
}

// The timeline comes before the selected clip, so the id is set against the new clips.
void AppModel::assign(MontageState next) {
    setTimeline(std::move(next.timeline));
    setSelectedClipID(next.selectedClipID);
    setDefaultTransition(next.defaultTransition);
    setStartFade(next.startFade);
    setEndFade(next.endFade);
    setMontageMetrics(next.montageMetrics);
}

// clearMedia has already unset both sides; this also resets the marks, framings, names and modes
// of the comparison.
void AppModel::assign(CompareState next) {
    setCompareAID(next.compareAID);
    setCompareBID(next.compareBID);
    setSyncMarksByPair(std::move(next.syncMarksByPair));
    setFramingsByPair(std::move(next.framingsByPair));
    setNameA(std::move(next.nameA));
    setNameB(std::move(next.nameB));
    setCompareMode(next.compareMode);
    setCompareLayout(next.compareLayout);
    setCompareAudio(next.compareAudio);
    setCompareSync(next.compareSync);
    setCompareMarking(next.compareMarking);
}

void AppModel::assign(MusicState next) {
    setMusic(std::move(next.music));
    setMusicSettings(std::move(next.musicSettings));
    setMusicLoading(next.musicLoading);
}

void AppModel::assign(LookState next) {
    setOverlay(std::move(next.overlay));
    setLook(std::move(next.look));
    setAdjustScope(next.adjustScope);
    setAdjustClipboard(std::move(next.adjustClipboard));
    setBeforeAfter(next.beforeAfter);
    setPresetID(std::move(next.presetID));
}

void AppModel::assign(SavedState next) {
    setSavedSignature(std::move(next.savedSignature));
    setSavedAt(next.savedAt);
    setExportsRevision(next.exportsRevision);
}

void AppModel::assign(PromptState next) {
    setSaveSheet(next.saveSheet);
    setPendingImport(std::move(next.pendingImport));
    setCopyMediaPrompt(std::move(next.copyMediaPrompt));
}

void AppModel::assign(WorkspaceState next) {
    setMode(next.mode);
    setEditorInspectorTab(next.editorInspectorTab);
    // Not through setVisibleLanes: the user's lanes are written to the
    // defaults when the user changes them, not when a project starts.
    assignCompared(this, workspace_.visibleLanes, std::move(next.visibleLanes),
                   &AppModel::visibleLanesChanged);
}

} // namespace vexa::app
