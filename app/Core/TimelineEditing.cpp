/*
 * Edits the montage's list of clips and works out from it the lengths, transitions and segments
 * that the montage is built from. The derived vectors hold one entry per clip in timeline order,
 * so index i means the same clip in each of them, even when its ride or photo can't be found.
 * Lengths come first, snapped to the song's beats if asked, and the segments are then cut to those
 * lengths. An edit changes montage_.timeline, then emits timelineChanged, and only after that
 * moves the selection, so listeners know the new list before a clip in it is selected.
 */
#include "Core/CountCap.h"
#include "Core/TimeFormat.h"
#include "Render/BeatSnapper.h"
#include "Render/MontageTiming.h"
#include "app/Core/AppModel.h"
#include "app/Core/ListLimit.h"
#include "app/Core/ProjectMontage.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vexa::app {

namespace {

// In seconds; passed to the beat snapper as the shortest length a clip may be given.
constexpr double shortestSnappedClip = 0.5;

} // namespace

// Gives each clip its own transition or, where it has none, the montage's default. Clips without a
// source get an entry too, which keeps the vector in step with timelineDurations.
std::vector<ClipTransition> AppModel::resolvedTransitions() const {
    std::vector<ClipTransition> transitions;
    transitions.reserve(montage_.timeline.size());
    for (const TimelineClip& clip : montage_.timeline)
        transitions.push_back(clip.transition.value_or(montage_.defaultTransition));
    return transitions;
}

// Without music, or with snapping off, these are the plain end minus start of each clip. Otherwise
// the snapper moves them to the song's cut grid and needs to know how much source each clip could
// use.
std::vector<double> AppModel::timelineDurations() const {
    std::vector<double> durations;
    durations.reserve(montage_.timeline.size());
    for (const TimelineClip& clip : montage_.timeline)
        durations.push_back(clip.end - clip.start);
    if (!music_.music || music_.musicSettings.snap == BeatSnap::off) return durations;
    std::vector<double> available;
    available.reserve(montage_.timeline.size());
    // A photo can be held for any time, so its limit is infinite. A ride can run from the clip's
    // start to the ride's own end: a clip starting at 90 s in a 100 s ride has 10 s, even if it
    // now ends at 95 s. A clip without a source is limited to its present length.
    for (const TimelineClip& clip : montage_.timeline) {
        if (photo(clip.sourceID)) {
            available.push_back(std::numeric_limits<double>::infinity());
        } else if (const RideItem* ride = item(clip.sourceID)) {
            available.push_back(ride->ride()->duration() - clip.start);
        } else {
            available.push_back(clip.end - clip.start);
        }
    }
    return BeatSnapper::snap(durations, available, resolvedTransitions(),
                             music_.music->cutGrid(music_.musicSettings), shortestSnappedClip);
}

// Joins each clip with its source, its worked-out length and its transition. The source's
// adjustments are combined with the project's look here, so a change to a ride or photo reaches
// every clip made from it.
std::vector<std::optional<MontageSegment>> AppModel::clipSegments() const {
    const std::vector<double> durations = timelineDurations();
    const std::vector<ClipTransition> transitions = resolvedTransitions();
    std::vector<std::optional<MontageSegment>> segments;
    segments.reserve(montage_.timeline.size());
    for (size_t i = 0; i < montage_.timeline.size(); ++i) {
        const TimelineClip& clip = montage_.timeline[i];
        const Framing framing = Framing::centered();
        if (const PhotoItem* photo = this->photo(clip.sourceID)) {
            segments.emplace_back(std::in_place, photo->photo(), durations[i], framing, clip.slowZoom,
                                  look_.look.combined(photo->adjust()), transitions[i]);
        } else if (const RideItem* ride = item(clip.sourceID)) {
            // The end follows the worked-out length, not clip.end: a clip from 12 s to 15 s whose
            // length was snapped to 3.2 s plays 12 s to 15.2 s.
            segments.emplace_back(std::in_place, ride->ride(), clip.start, clip.start + durations[i], framing,
                                  look_.look.combined(ride->adjust()), transitions[i]);
        } else {
            // An empty entry holds the place of a clip whose source is gone; leaving it out would
            // shift the later clips to wrong indexes.
            segments.emplace_back();
        }
    }
    return segments;
}

// The preset is looked up by the given id, then by the model's own id, then taken as the default
// one, so an unknown id still gives a montage. Only the preset's highest frame rate is used.
FramedMontage framedMontage(const AppModel& model, const std::optional<std::string>& presetID) {
    std::optional<ExportPreset> preset = presetID ? ExportPreset::named(*presetID) : std::nullopt;
    if (!preset) preset = ExportPreset::named(model.presetID());
    return FramedMontage(model.clipSegments(), preset.value_or(ExportPreset::defaultPreset()).maxFPS);
}

MontageClipTiming AppModel::montageTiming() const {
    return posts_->framed().timing;
}

// Times the whole list from the model as it stands, including clips without a source, which count
// at their own length. Such clips get an infinite limit because they have no segment to ask.
double AppModel::timelineLength() const {
    const std::vector<std::optional<MontageSegment>> clips = clipSegments();
    std::vector<double> longest;
    for (const auto& clip : clips)
        longest.push_back(clip ? clip->available() : std::numeric_limits<double>::infinity());
    const MontageTiming all(timelineDurations(), resolvedTransitions());
    return all.onFrames(framedMontage(*this).frame.seconds(), longest).duration;
}

// An empty transition puts the clip back on the default. The negative test has to come before the
// cast to size_t, and an index outside the list changes nothing.
void AppModel::setTransition(std::optional<ClipTransition> transition, int64_t index) {
    if (index < 0 || index >= static_cast<int64_t>(montage_.timeline.size())) return;
    montage_.timeline[static_cast<size_t>(index)].transition = transition;
    emit timelineChanged();
}

void AppModel::resetTransitions() {
    bool changed = false;
    // The exchange stands left of the "or" so that it runs for every clip; with changed first,
    // clearing would end at the first custom transition.
    for (TimelineClip& clip : montage_.timeline)
        changed = std::exchange(clip.transition, std::nullopt).has_value() || changed;
    // One announcement for the whole command: each one rebuilds the strip.
    if (changed) emit timelineChanged();
}

// Starts at the second clip, since a transition leads into its clip and the first has none before
// it. The empty check comes first because begin() + 1 would pass the end of an empty list.
int64_t AppModel::customTransitionCount() const {
    if (montage_.timeline.empty()) return 0;
    return std::count_if(montage_.timeline.begin() + 1, montage_.timeline.end(),
                         [](const TimelineClip& clip) { return clip.transition.has_value(); });
}

void AppModel::addToTimeline(const RideItem& ride, bool afterSelected) {
    add({UUID::random(), ride.id(), ride.clipStart(), ride.clipEnd(), ride.framings(), true, std::nullopt},
        afterSelected);
}

void AppModel::addToTimeline(const PhotoItem& photo) {
    add({UUID::random(), photo.id(), 0, photo.duration(), photo.framings(), photo.slowZoom(), std::nullopt},
        false);
}

// Both answers and, when the project is full, tells the user, so callers ask it before they change
// the list and just return on false.
bool AppModel::roomForClip() {
    if (roomLeft(montage_.timeline.size(), mostClips) > 0) return true;
    showToast(listLimitText(QStringLiteral("A project"), mostClips, QStringLiteral("clips"), 1,
                            QStringLiteral("added"), QStringLiteral("clip")));
    return false;
}

// Inserts right after the selected clip if asked and that clip is found, otherwise at the end.
// With the clip at index 1 selected, the new one gets index 2 and the message calls it clip 3.
void AppModel::add(TimelineClip clip, bool afterSelected) {
    if (!roomForClip()) return;
    size_t index = montage_.timeline.size();
    if (afterSelected && montage_.selectedClipID) {
        const auto selected =
            std::find_if(montage_.timeline.begin(), montage_.timeline.end(),
                         [&](const TimelineClip& c) { return c.id == *montage_.selectedClipID; });
        if (selected != montage_.timeline.end())
            index = static_cast<size_t>(selected - montage_.timeline.begin()) + 1;
    }
    // Kept aside because the clip is moved from on the next line.
    const UUID id = clip.id;
    montage_.timeline.insert(montage_.timeline.begin() + static_cast<std::ptrdiff_t>(index), std::move(clip));
    emit timelineChanged();
    setSelectedClipID(id);
    const double total = timelineLength();
    showToast(QStringLiteral("Added clip %1 · timeline %2")
                  .arg(index + 1)
                  .arg(QString::fromStdString(TimeFormat::clock(total, false))));
}

// A ride used twice gives two entries. Numbers count the whole timeline, so a ride at indexes 0
// and 3 reports 1 and 4.
std::vector<TimelineUse> AppModel::timelineUses(const RideItem& ride) const {
    std::vector<TimelineUse> uses;
    for (size_t i = 0; i < montage_.timeline.size(); ++i) {
        const TimelineClip& clip = montage_.timeline[i];
        if (clip.sourceID == ride.id()) {
            uses.push_back(
                {clip.id, static_cast<int64_t>(i) + 1, {clip.start, std::max(clip.start, clip.end)}});
        }
    }
    return uses;
}

void AppModel::showInTimeline(const UUID& clipID) {
    setSelectedClipID(clipID);
    setMode(WorkspaceMode::timeline);
}

void AppModel::editAdjustments(const UUID& sourceID) {
    setListSelection(sourceID);
    setEditorInspectorTab(EditorInspectorTab::adjust);
    setAdjustScope(AdjustScope::clip);
    setMode(WorkspaceMode::edit);
}

void AppModel::moveClip(const UUID& clipID, const std::optional<UUID>& before) {
    const auto found = std::find_if(montage_.timeline.begin(), montage_.timeline.end(),
                                    [&](const TimelineClip& c) { return c.id == clipID; });
    if (found == montage_.timeline.end()) return;
    TimelineClip clip = std::move(*found);
    montage_.timeline.erase(found);
    // Searched for only after the erase, which shifts places and invalidates iterators. Moving A
    // before C in A, B, C gives B, A, C; without a clip to go before, it goes last.
    auto target = montage_.timeline.end();
    if (before) {
        target = std::find_if(montage_.timeline.begin(), montage_.timeline.end(),
                              [&](const TimelineClip& c) { return c.id == *before; });
    }
    montage_.timeline.insert(target, std::move(clip));
    emit timelineChanged();
}

// Offsets past either end stop at that end: in five clips, index 3 moved by 4 lands on 4, and
// moved by -10 lands on 0. A move that leads nowhere emits nothing.
void AppModel::moveClip(const UUID& clipID, int64_t by) {
    const auto found = std::find_if(montage_.timeline.begin(), montage_.timeline.end(),
                                    [&](const TimelineClip& c) { return c.id == clipID; });
    if (found == montage_.timeline.end()) return;
    const int64_t index = found - montage_.timeline.begin();
    const int64_t last = static_cast<int64_t>(montage_.timeline.size()) - 1;
    // Compared before adding, so no offset can overflow.
    int64_t target = by > last - index ? last : index + by;
    if (target < 0) {
        if (index == 0) return;
        target = 0;
    }
    if (target == index) return;
    std::swap(montage_.timeline[static_cast<size_t>(index)], montage_.timeline[static_cast<size_t>(target)]);
    emit timelineChanged();
}

void AppModel::duplicateClip(const UUID& clipID) {
    const auto found = std::find_if(montage_.timeline.begin(), montage_.timeline.end(),
                                    [&](const TimelineClip& c) { return c.id == clipID; });
    if (found == montage_.timeline.end() || !roomForClip()) return;
    TimelineClip copy = *found;
    // Needs its own id, as clips are found and selected by it; everything else is kept, including
    // the shared stored entry.
    copy.id = UUID::random();
    const UUID id = copy.id;
    montage_.timeline.insert(found + 1, std::move(copy));
    emit timelineChanged();
    setSelectedClipID(id);
}

void AppModel::deleteClip(const UUID& clipID) {
    const auto removed = std::remove_if(montage_.timeline.begin(), montage_.timeline.end(),
                                        [&](const TimelineClip& c) { return c.id == clipID; });
    if (removed == montage_.timeline.end()) return;
    montage_.timeline.erase(removed, montage_.timeline.end());
    emit timelineChanged();
    // Only deleting the selected clip moves the selection, to the last remaining clip or to none.
    if (montage_.selectedClipID == clipID) {
        setSelectedClipID(montage_.timeline.empty() ? std::nullopt
                                                    : std::optional<UUID>(montage_.timeline.back().id));
    }
}

void AppModel::removeMusic() {
    unloaded_.music = std::nullopt;
    setMusic(std::optional<MusicBed>());
    // Snapping is switched off in a copy of the settings, which then goes through the setter like
    // any other change.
    MusicSettings settings = music_.musicSettings;
    settings.snap = BeatSnap::off;
    setMusicSettings(settings);
}

} // namespace vexa::app
