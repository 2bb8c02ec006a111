#include "app/Core/TimelineMemo.h"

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

void TimelineMemo::forget() {
    framed_.clear();
    titles_.clear();
}

} // namespace vexa::app
