#include "app/Core/TimelineMemo.h"

#include "Core/TimeFormat.h"
#include "app/Core/AppModel.h"
#include "app/Core/ChapterTitles.h"
#include "app/Core/ProjectMontage.h"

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
        found = framed_.emplace(presetID, framedMontage(app_, presetID)).first;
    }
    return found->second;
}

const std::vector<QString>& TimelineMemo::defaultTitles(PublishUnits units) {
    auto found = titles_.find(units);
    if (found == titles_.end()) {
        ++builds_;
        const auto sourceOf = [this](const TimelineClip& clip) {
            return ClipSource{app_.item(clip.sourceID), app_.photo(clip.sourceID)};
        };
        found = titles_.emplace(units, defaultChapterTitles(app_.timeline(), sourceOf, units)).first;
    }
    return found->second;
}

const std::optional<std::vector<VideoChapter>>&
TimelineMemo::chapters(const std::optional<std::string>& presetID, PublishUnits units,
                       const std::map<std::string, std::string>& titles) {
    if (chapters_ && chapters_->presetID == presetID && chapters_->units == units &&
        chapters_->titles == titles)
        return chapters_->chapters;
    // Only the clips the video holds get a chapter; each keeps its own number's title.
    const FramedMontage& montage = framed(presetID);
    const std::vector<QString>& defaults = defaultTitles(units);
    ++builds_;
    const MontageClipTiming& timing = montage.timing;
    chapters_ = Chapters{presetID, units, titles, std::nullopt};
    if (timing.keptClips.empty()) return chapters_->chapters;
    std::vector<std::string> named;
    named.reserve(timing.keptClips.size());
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
    titles_.clear();
    chapters_.reset();
}

} // namespace vexa::app
