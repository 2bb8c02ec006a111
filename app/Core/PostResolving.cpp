// A post's templates filled in, and the timeline's chapters for YouTube.
#include "Publish/PostFields.h"
#include "Publish/PublishField.h"
#include "Publish/PublishTemplate.h"
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
#include "app/Core/TimelineMemo.h"
#include "platform/format/DateTimeFormat.h"

#include <QLocale>
#include <memory>
#include <string_view>

namespace vexa::app {

namespace {

// A post of more template text than this is filled in off the main thread
// for a view to show: a post of a thousand long links, not one typed by hand.
constexpr std::size_t longestResolvedAtOnce = 256 * 1024;

std::size_t templateBytes(const PublishPost& post) {
    std::size_t bytes =
        post.titleTemplate.size() + post.textTemplate.size() + (post.text ? post.text->size() : 0);
    for (const PublishLink& link : post.links)
        bytes += link.label.size() + link.url.size();
    for (const auto& list : {post.hashtags, post.tags})
        for (const std::string& each : list)
            bytes += each.size();
    for (const auto& [number, title] : post.chapterTitles)
        bytes += title.size();
    return bytes;
}

// Whether two posts differ in their notes at most, which nothing filled in
// reads: a keystroke there fills in no 10 MB of links again. Every other
// field counts.
bool sameButNotes(const PublishPost& a, const PublishPost& b) {
    if (a.notes == b.notes) return a == b;
    bool same = true;
    eachPostField([&](const char* key, auto member) {
        same = same && (std::string_view(key) == "notes" || a.*member == b.*member);
    });
    return same;
}

} // namespace

// What a post is filled in from, gathered on the main thread, and once filled
// in, what it gave.
struct PostsModel::ResolvedMemo {
    std::shared_ptr<const PublishPost> post;
    RideFacts facts;
    std::optional<std::vector<VideoChapter>> chapters;
    std::string locale;
    std::string settings; // the system's locale and time zone
    std::shared_ptr<const ResolvedPost> resolved;

    bool sameSource(const ResolvedMemo& other) const {
        return (post == other.post || sameButNotes(*post, *other.post)) && chapters == other.chapters &&
               facts == other.facts && locale == other.locale && settings == other.settings;
    }

    // On any thread: reads nothing but what was gathered.
    std::shared_ptr<const ResolvedPost> fillIn() const {
        auto result = std::make_shared<ResolvedPost>();
        result->chapters = chapters;
        result->values = values(*post, facts, chapters, locale);
        if (info(post->platform).hasTitle)
            result->title = PublishTemplate::renderLine(post->titleTemplate, result->values);
        result->text = post->text ? *post->text : PublishTemplate::render(post->textTemplate, result->values);
        return result;
    }
};

std::shared_ptr<const PublishPost> PostsModel::shared(const UUID& id) const {
    const PublishPost* post = find(id);
    if (!post) {
        shared_.erase(id);
        return nullptr;
    }
    // Every change of the post drops its copy: one kept is the post as it is.
    std::shared_ptr<const PublishPost>& kept = shared_[id];
    if (!kept) kept = std::make_shared<const PublishPost>(*post);
    return kept;
}

void PostsModel::forgetShared() {
    std::erase_if(shared_, [this](const auto& entry) { return !find(entry.first); });
}

std::shared_ptr<PostsModel::ResolvedMemo> PostsModel::sourceOf(const PublishPost& post) const {
    auto source = std::make_shared<ResolvedMemo>();
    // The list's own post is shared; another (a test's, a post gone) copied.
    const PublishPost* listed = find(post.id);
    std::shared_ptr<const PublishPost> kept = listed ? shared(post.id) : nullptr;
    const bool same = kept && (&post == kept.get() || &post == listed || *kept == post);
    source->post = same ? std::move(kept) : std::make_shared<const PublishPost>(post);
    if (post.platform == PublishPlatform::youtube && post.source.kind == PublishPost::Source::Kind::timeline)
        source->chapters = timelineChapters(post);
    if (const auto found = state_.postFacts.find(post.id); found != state_.postFacts.end())
        source->facts = found->second;
    source->locale = QLocale().name().toStdString();
    source->settings = format::currentLocale() + ' ' + format::currentTimeZone();
    return source;
}

std::shared_ptr<const ResolvedPost> PostsModel::resolved(const PublishPost& post) const {
    std::shared_ptr<ResolvedMemo> source = sourceOf(post);
    // The editor, its panel and the post's files ask for the same post on each
    // change: a post of a thousand long links is filled in once, not each time.
    if (const auto last = lastResolved_; last && last->sameSource(*source)) return last->resolved;
    source->resolved = source->fillIn();
    lastResolved_ = source;
    return source->resolved;
}

std::pair<std::shared_ptr<const PublishPost>, std::function<std::string()>>
PostsModel::toWrite(const PublishPost& post) const {
    std::shared_ptr<ResolvedMemo> source = sourceOf(post);
    // The post itself is this one, its notes too.
    if (const auto last = lastResolved_; last && last->sameSource(*source)) source->resolved = last->resolved;
    return {source->post, [source] {
                const auto resolved = source->resolved ? source->resolved : source->fillIn();
                return source->post->plainText(resolved->title, resolved->text, resolved->values);
            }};
}

std::shared_ptr<const ResolvedPost> PostsModel::resolvedToShow(const PublishPost& post) {
    std::shared_ptr<ResolvedMemo> source = sourceOf(post);
    const auto last = lastResolved_;
    if (last && last->sameSource(*source)) return last->resolved;
    if (templateBytes(post) <= longestResolvedAtOnce) return resolved(post);
    // Meanwhile the post shows what it showed before, if it was the one shown.
    static const auto none = std::make_shared<const ResolvedPost>();
    const auto before = last && last->post->id == post.id ? last->resolved : none;
    if (resolvingFor_ && resolvingFor_->sameSource(*source)) return before;
    resolving_.stop();
    resolvingFor_ = source;
    resolving_ = runTask(
        this, TaskOptions{}, [source] { return source->fillIn(); },
        [this, source](TaskOutcome<std::shared_ptr<const ResolvedPost>> outcome) {
            // A stopped task that finished still answers: only the post asked for last is kept.
            if (resolvingFor_ != source) return;
            resolvingFor_.reset();
            if (!outcome.value) return;
            source->resolved = std::move(*outcome.value);
            lastResolved_ = source;
            emit resolvedChanged();
        });
    return before;
}

std::optional<std::vector<VideoChapter>> PostsModel::timelineChapters(const PublishPost& post) const {
    return timelineMemo_->chapters(post.presetID, post.units, post.chapterTitles);
}

std::optional<double> PostsModel::clipStart(size_t index) const {
    // A clip the video leaves out has no start.
    return framed().timing.start(index);
}

const FramedMontage& PostsModel::framed(const std::optional<std::string>& presetID) const {
    return timelineMemo_->framed(presetID);
}

const std::vector<QString>& PostsModel::defaultChapterTitles(PublishUnits units) const {
    return timelineMemo_->defaultTitles(units);
}

QString PostsModel::defaultChapterTitle(int64_t index, PublishUnits units) const {
    if (index < 0 || static_cast<size_t>(index) >= app_.timeline().size())
        return QStringLiteral("Part %1").arg(index + 1);
    return defaultChapterTitles(units)[static_cast<size_t>(index)];
}

} // namespace vexa::app
