// A post's templates filled in, and the timeline's chapters for YouTube.
#include "Core/TimeFormat.h"
#include "Publish/PublishField.h"
#include "Publish/PublishTemplate.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Core/ProjectMontage.h"
#include "platform/format/DateTimeFormat.h"

#include <QLocale>

namespace vexa::app {

struct PostsModel::ResolvedMemo {
    PublishPost post;
    RideFacts facts;
    std::string locale;
    std::string settings; // the system's locale and time zone
    ResolvedPost resolved;
};

ResolvedPost PostsModel::resolved(const PublishPost& post) const {
    ResolvedPost result;
    if (post.platform == PublishPlatform::youtube && post.source.kind == PublishPost::Source::Kind::timeline)
        result.chapters = timelineChapters(post);
    const auto found = state_.postFacts.find(post.id);
    const RideFacts facts = found == state_.postFacts.end() ? RideFacts() : found->second;
    std::string locale = QLocale().name().toStdString();
    std::string settings = format::currentLocale() + ' ' + format::currentTimeZone();
    // The editor, its panel and the post's files ask for the same post on each
    // change: a post of a thousand long links is filled in once, not each time.
    if (const auto last = lastResolved_; last && last->resolved.chapters == result.chapters &&
                                         last->facts == facts && last->locale == locale &&
                                         last->settings == settings && last->post == post)
        return last->resolved;
    result.values = values(post, facts, result.chapters, locale);
    if (info(post.platform).hasTitle)
        result.title = PublishTemplate::renderLine(post.titleTemplate, result.values);
    result.text = post.text ? *post.text : PublishTemplate::render(post.textTemplate, result.values);
    lastResolved_ = std::make_shared<const ResolvedMemo>(
        ResolvedMemo{post, facts, std::move(locale), std::move(settings), result});
    return result;
}

std::optional<std::vector<VideoChapter>> PostsModel::timelineChapters(const PublishPost& post) const {
    // Only the clips the video holds get a chapter; each keeps its own number's title.
    const FramedMontage framed = framedMontage(app_, post.presetID);
    const MontageClipTiming& timing = framed.timing;
    if (timing.keptClips.empty()) return std::nullopt;
    std::vector<std::string> titles;
    for (size_t index : timing.keptClips) {
        const auto own = post.chapterTitles.find(std::to_string(index + 1));
        titles.push_back(own != post.chapterTitles.end()
                             ? own->second
                             : defaultChapterTitle(static_cast<int64_t>(index), post.units).toStdString());
    }
    // Each chapter starts at the first frame that shows its clip.
    std::vector<double> starts;
    for (double start : timing.kept.starts)
        starts.push_back(TimeFormat::frameFrom(start, framed.frame));
    return YouTubeChapters::make(starts, titles, timing.duration());
}

std::vector<std::optional<double>> PostsModel::clipStarts() const {
    // A clip the video leaves out has no start.
    const MontageClipTiming timing = app_.montageTiming();
    std::vector<std::optional<double>> starts;
    for (size_t index = 0; index < app_.timeline().size(); ++index)
        starts.push_back(timing.start(index));
    return starts;
}

QString PostsModel::defaultChapterTitle(int64_t index, PublishUnits units) const {
    const QString fallback = QStringLiteral("Part %1").arg(index + 1);
    if (index < 0 || static_cast<size_t>(index) >= app_.timeline().size()) return fallback;
    const TimelineClip& clip = app_.timeline()[static_cast<size_t>(index)];
    if (const PhotoItem* photo = app_.photo(clip.sourceID))
        return QString::fromStdString(photo->photo()->name());
    const RideItem* ride = app_.item(clip.sourceID);
    if (!ride || !ride->ride() || !ride->ride()->series() || !ride->ride()->series()->isValid())
        return fallback;
    const double distance = ride->ride()->series()->state(clip.start).distance;
    QString title;
    if (distance < 80)
        title = QStringLiteral("Start");
    else if (units == PublishUnits::metric)
        title = QStringLiteral("Km ") + QString::number(distance / 1000, 'f', 1);
    else
        title = QStringLiteral("Mile ") + QString::number(distance / 1609.344, 'f', 1);
    std::set<UUID> rides;
    for (const TimelineClip& each : app_.timeline())
        if (app_.item(each.sourceID)) rides.insert(each.sourceID);
    if (rides.size() < 2) return title;
    return QString::fromStdString(ride->ride()->name()) + QStringLiteral(" · ") + title;
}

} // namespace vexa::app
