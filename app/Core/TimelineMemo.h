#pragma once

#include "Core/UUID.h"
#include "Publish/PublishChoices.h"
#include "Publish/VideoChapter.h"
#include "Render/MontageFrames.h"
#include "app/Core/ChapterTitles.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexa::app {

class AppModel;

// What the posts, and the Timeline workspace, read of the timeline: its
// montage as a preset frames it, each clip's default chapter title and a
// post's chapters, each worked out once and kept until the timeline or what
// it reads changes. Every view of a timeline post asks for them at each
// refresh, and each is a pass over every clip and its source.
class TimelineMemo : public QObject {
    Q_OBJECT

  public:
    explicit TimelineMemo(AppModel& app, QObject* parent);

    // The montage as the preset frames it; the project's preset where the id names none.
    const FramedMontage& framed(const std::optional<std::string>& presetID);
    const std::vector<QString>& defaultTitles(PublishUnits units);
    // The chapters of a YouTube post of the timeline: those of the post asked
    // for last are kept, as its editor, panel and writer all ask for them.
    const std::optional<std::vector<VideoChapter>>&
    chapters(const std::optional<std::string>& presetID, PublishUnits units,
             const std::map<std::string, std::string>& titles);
    // The timeline, the rides or what the montage is timed by changed.
    void forget();
    // The ride's data changed: of the titles, only those of its clips are
    // worked out again, and the montage only when the ride's length or frame
    // rate, all it is timed by of a ride, changed.
    void forgetRide(const UUID& ride);
    // How often a montage or a set of titles was worked out.
    uint64_t builds() const { return builds_; }
    // How many clips' titles were worked out, one by one or in a set.
    uint64_t titlesWorkedOut() const { return titlesWorkedOut_; }
    // How often what the timeline reads changed: a view drawn at another one draws again.
    uint64_t generation() const { return generation_; }

  private:
    // What the montage reads of a ride: its length and frame rate.
    struct RideTiming {
        double duration = 0;
        double frameRate = 0;
        bool operator==(const RideTiming&) const = default;
    };

    ClipSource sourceOf(const TimelineClip& clip) const;
    void retitleLanded();
    // The timeline's clips of the ride, by their place: found once per timeline.
    const std::vector<size_t>& clipsOf(const UUID& ride);

    AppModel& app_;
    std::map<std::optional<std::string>, FramedMontage> framed_;
    // Each ride's timing as the montages in framed_ were worked out from.
    std::map<UUID, RideTiming> timedBy_;
    std::map<PublishUnits, std::vector<QString>> titles_;
    struct Chapters {
        std::optional<std::string> presetID;
        PublishUnits units;
        std::map<std::string, std::string> titles;
        std::optional<std::vector<VideoChapter>> chapters;
    };
    std::optional<Chapters> chapters_;
    std::set<UUID> landed_; // rides whose clips' titles are out of date
    std::optional<bool> severalRides_;
    std::optional<std::map<UUID, std::vector<size_t>>> clipsByRide_;
    uint64_t builds_ = 0;
    uint64_t titlesWorkedOut_ = 0;
    uint64_t generation_ = 0;
};

} // namespace vexa::app
