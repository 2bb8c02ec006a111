/*
 * Keeps montages by preset, titles by unit and the last asked chapters, working each out on first
 * request. The model's signals call forget, which drops everything, while forgetRide drops only
 * what one ride's new data can affect. Titles are repaired late: forgetRide notes the ride in
 * landed_, and the next request for titles or chapters works through that set before it reads the
 * cache. The returned references point into these caches, so they hold only until the next change
 * and must not be stored.
 */
#include "app/Core/TimelineMemo.h"

#include "Core/TimeFormat.h"
#include "app/Core/AppModel.h"
#include "app/Core/ProjectMontage.h"
#include "app/Core/RideItem.h"

namespace vexa::app {

TimelineMemo::TimelineMemo(AppModel& app, QObject* parent) : QObject(parent), app_(app) {
    // Rides and their data, the timeline and its transitions, the song's
    // beats and the preset's frame rate time the montage; the sources name the titles.
    for (auto signal : {&AppModel::ridesChanged, &AppModel::photosChanged, &AppModel::timelineChanged,
                        &AppModel::defaultTransitionChanged, &AppModel::musicChanged,
                        &AppModel::musicSettingsChanged, &AppModel::presetIDChanged})
        connect(&app_, signal, this, &TimelineMemo::forget);
}

const FramedMontage& TimelineMemo::framed(const std::optional<std::string>& presetID) {
    auto found = framed_.find(presetID);
    if (found == framed_.end()) {
        ++builds_;
        // The first montage after a clearing records the timing of the rides; montages for further
        // presets rest on the same timing, because any change to it empties framed_ first.
        if (framed_.empty()) {
            timedBy_.clear();
            for (const RideItem* ride : app_.rides())
                timedBy_.emplace(ride->id(), RideTiming{ride->ride()->duration(), ride->ride()->frameRate()});
        }
        found = framed_.emplace(presetID, framedMontage(app_, presetID)).first;
    }
    return found->second;
}

ClipSource TimelineMemo::sourceOf(const TimelineClip& clip) const {
    return ClipSource{app_.item(clip.sourceID), app_.photo(clip.sourceID)};
}

const std::vector<QString>& TimelineMemo::defaultTitles(PublishUnits units) {
    // Has to come before the lookup, or titles of a ride whose data changed would be returned as
    // they were.
    retitleLanded();
    auto found = titles_.find(units);
    if (found == titles_.end()) {
        ++builds_;
        titlesWorkedOut_ += app_.timeline().size();
        const auto source = [this](const TimelineClip& clip) { return sourceOf(clip); };
        found = titles_.emplace(units, defaultChapterTitles(app_.timeline(), source, units)).first;
    }
    return found->second;
}

// The index is built on the first call and dropped by forget. It is keyed by source id, and a ride
// with no clips gets a shared empty list, so the returned reference is valid in both cases.
const std::vector<size_t>& TimelineMemo::clipsOf(const UUID& ride) {
    if (!clipsByRide_) {
        clipsByRide_.emplace();
        const std::vector<TimelineClip>& clips = app_.timeline();
        for (size_t index = 0; index < clips.size(); ++index)
            (*clipsByRide_)[clips[index].sourceID].push_back(index);
    }
    static const std::vector<size_t> none;
    const auto found = clipsByRide_->find(ride);
    return found == clipsByRide_->end() ? none : found->second;
}

void TimelineMemo::retitleLanded() {
    if (landed_.empty()) return;
    const std::vector<TimelineClip>& clips = app_.timeline();
    // Depends on the whole timeline, so one answer serves every title below until forget resets
    // it.
    if (!severalRides_)
        severalRides_ =
            clipsOfSeveralRides(clips, [this](const TimelineClip& clip) { return sourceOf(clip); });
    bool retitled = false;
    // Only the ride's own clips are retitled, in each unit already cached. A ride used in two
    // clips with two units cached costs four titles, however long the timeline is.
    for (const UUID& ride : landed_)
        for (size_t index : clipsOf(ride))
            for (auto& [units, titles] : titles_) {
                ++titlesWorkedOut_;
                QString title =
                    defaultChapterTitle(clips[index], sourceOf(clips[index]), index, *severalRides_, units);
                if (title == titles[index]) continue;
                titles[index] = std::move(title);
                retitled = true;
            }
    landed_.clear();
    // The chapters and the views drawn from the titles follow only a title that changed.
    if (!retitled) return;
    ++generation_;
    chapters_.reset();
}

const std::optional<std::vector<VideoChapter>>&
TimelineMemo::chapters(const std::optional<std::string>& presetID, PublishUnits units,
                       const std::map<std::string, std::string>& titles) {
    retitleLanded();
    if (chapters_ && chapters_->presetID == presetID && chapters_->units == units &&
        chapters_->titles == titles)
        return chapters_->chapters;
    // Only the clips the video holds get a chapter; each keeps its own number's title.
    const FramedMontage& montage = framed(presetID);
    const std::vector<QString>& defaults = defaultTitles(units);
    ++builds_;
    const MontageClipTiming& timing = montage.timing;
    // Stored before the early return, so that "no chapters" is remembered for this request as
    // well.
    chapters_ = Chapters{presetID, units, titles, std::nullopt};
    if (timing.keptClips.empty()) return chapters_->chapters;
    std::vector<std::string> named;
    named.reserve(timing.keptClips.size());
    // Kept clips carry their index in the whole timeline, while the post's own titles are keyed
    // from 1: index 2 looks up "3", even if an earlier clip was left out.
    for (size_t index : timing.keptClips) {
        const auto own = titles.find(std::to_string(index + 1));
        named.push_back(own != titles.end() ? own->second : defaults[index].toStdString());
    }
    // Each chapter starts at the first frame that shows its clip.
    std::vector<double> starts;
    starts.reserve(timing.kept.starts.size());
    for (double start : timing.kept.starts)
        starts.push_back(TimeFormat::frameFrom(start, montage.frame));
    chapters_->chapters = YouTubeChapters::make(starts, named, timing.duration());
    return chapters_->chapters;
}

void TimelineMemo::forget() {
    ++generation_;
    framed_.clear();
    timedBy_.clear();
    titles_.clear();
    landed_.clear();
    severalRides_.reset();
    clipsByRide_.reset();
    chapters_.reset();
}

void TimelineMemo::forgetRide(const UUID& ride) {
    // With no titles cached there is nothing to repair; the next full set reads the new data
    // anyway.
    if (!titles_.empty()) landed_.insert(ride);
    // Chapters are built from a montage and cleared along with it, so without montages none are
    // left to drop here.
    if (framed_.empty()) return;
    // A ride derived again with other data (a line-up, motion lanes, an engine
    // reading) keeps its length and frame rate: the montages stand.
    const RideItem* item = app_.item(ride);
    const auto timed = timedBy_.find(ride);
    // A ride that is gone or was not recorded counts as changed. One still 60 s long at 30 frames
    // per second keeps the montages; at 61 s they are dropped.
    if (item && timed != timedBy_.end() &&
        timed->second == RideTiming{item->ride()->duration(), item->ride()->frameRate()})
        return;
    ++generation_;
    framed_.clear();
    timedBy_.clear();
    // The titles stay, since they are not read from the montage; landed_ covers those of this
    // ride.
    chapters_.reset();
}

} // namespace vexa::app
