// The facts of a post: what its title and text are filled from.
#include "Core/TimeFormat.h"
#include "Lanes/RideExtrasStats.h"
#include "app/Core/AppModel.h"
#include "app/Core/ItemText.h"
#include "app/Core/PostsModel.h"
#include "app/Core/Task.h"
#include "app/Core/TimelineMemo.h"

#include <QPointer>
#include <QTimer>

namespace vexa::app {

namespace {

using Kind = PublishPost::Source::Kind;

using RideStretch = PostsModel::RideStretch;

} // namespace

// Adds up the route figures of the stretches, then works out each sensor channel's average
// weighted by time, and its maximum where the facts have a field for one. It reads only the
// stretches it is given, no model state.
RideFacts PostsModel::sumRoute(const std::vector<RideStretch>& stretches) {
    RideFacts facts;
    for (const RideStretch& stretch : stretches)
        if (stretch.ride->series()) facts.add(stretch.ride->series()->stats(stretch.range));
    if (stretches.empty()) return facts;
    // Member pointers let one loop fill all the channels; a null maximum marks a channel whose
    // peak isn't kept.
    struct Channel {
        ActivityMetric metric;
        std::optional<double> RideFacts::*average;
        std::optional<double> RideFacts::*maximum;
    };
    const Channel channels[] = {
        {ActivityMetric::power, &RideFacts::avgPower, &RideFacts::maxPower},
        {ActivityMetric::heartRate, &RideFacts::avgHeartRate, &RideFacts::maxHeartRate},
        {ActivityMetric::cadence, &RideFacts::avgCadence, nullptr},
        {ActivityMetric::temperature, &RideFacts::temperature, nullptr},
    };
    for (const Channel& channel : channels) {
        double weighted = 0, length = 0;
        std::optional<double> maximum;
        for (const RideStretch& stretch : stretches) {
            const auto found = vexa::stats(stretch.ride->extras(), channel.metric, {stretch.range});
            // A stretch without this channel adds neither value nor time, so it doesn't pull the
            // average towards zero.
            if (!found) continue;
            const double span = stretch.range.upper - stretch.range.lower;
            // 100 s at 200 W and 300 s at 100 W give (20000 + 30000) / 400 = 125 W, not the plain
            // mean of 150 W.
            weighted += span * found->average;
            length += span;
            // Starts from the first maximum found rather than from zero, so temperatures or other
            // values below zero would not be raised.
            maximum = std::max(maximum.value_or(found->maximum), found->maximum);
        }
        // No data, or only ranges of zero length: the fact stays unset and nothing is divided by
        // zero.
        if (length <= 0) continue;
        facts.*channel.average = weighted / length;
        if (channel.maximum) facts.*channel.maximum = maximum;
    }
    return facts;
}

namespace {

// The largest lean and G-force over the ranges, from every lane the items have now.
void addLaneMaxima(RideFacts& facts, const std::vector<FactRange>& ranges) {
    for (const auto& [kind, fact] : {std::pair{DataLaneKind::lean, &RideFacts::maxLean},
                                     std::pair{DataLaneKind::gForce, &RideFacts::peakG}}) {
        // Stays empty when no range has a value, and that replaces what the fact held. Once there
        // is a value, the result is at least 0.
        std::optional<double> largest;
        for (const FactRange& range : ranges) {
            const SharedLanes lanes = range.item->lanes();
            const auto lane = lanes.find(kind);
            if (lane == lanes.end()) continue;
            if (auto value = lane->second->largest({range.range}))
                largest = std::max({largest.value_or(0.0), *value, 0.0});
        }
        facts.*fact = largest;
    }
}

// A refresh under way: the post, its ranges and the facts so far.
struct FactsRefresh {
    UUID id;
    // Matches items index by index. An item may go while sensors load, so awaitSensors asks items
    // whether it still exists and takes only the stretch of time from here.
    std::vector<FactRange> ranges;
    std::vector<QPointer<RideItem>> items; // the ranges' items, watched while sensors load
    RideFacts facts;
    // Kept across waits, so a resumed awaitSensors goes on with the item it stopped at.
    size_t nextSensor = 0;
    bool asked = false; // whether this refresh started the next item's sensor load
    // Whether another refresh of the post follows this one.
    std::function<bool()> followed;
    PostsModel::Done done;
};

void finishRefresh(PostsModel& model, const std::shared_ptr<FactsRefresh>& refresh);

// Waits, by the item's own signals, until every range's ride has its sensor
// data; the main thread is free meanwhile.
void awaitSensors(PostsModel& model, const std::shared_ptr<FactsRefresh>& refresh) {
    // Goes through the items in order and returns at the first one still loading; the signals
    // connected below call it again. Since nextSensor hasn't moved, the same item is examined
    // again, and waited for again if it is still loading.
    while (refresh->nextSensor < refresh->items.size()) {
        RideItem* item = refresh->items[refresh->nextSensor];
        // Asked once only: a read that fails leaves the ride without sensors.
        if (item && !item->sensors() && !item->sensorsLoading() && !std::exchange(refresh->asked, true))
            item->loadSensors();
        if (item && item->sensorsLoading()) {
            QPointer<PostsModel> guard(&model);
            auto resume = [guard, refresh] {
                if (guard) awaitSensors(*guard, refresh);
            };
            // Whichever comes first: the load ends or the item goes.
            auto once = std::make_shared<bool>(false);
            // Both connections share the flag, because each being single-shot doesn't stop the
            // other from firing later. The zero timer resumes from the event loop, after the item
            // has finished emitting or being destroyed.
            auto step = [once, guard, resume] {
                if (std::exchange(*once, true) || !guard) return;
                QTimer::singleShot(0, guard.data(), resume);
            };
            QObject::connect(item, &RideItem::sensorsLoadingChanged, &model, step, Qt::SingleShotConnection);
            QObject::connect(item, &QObject::destroyed, &model, step, Qt::SingleShotConnection);
            return;
        }
        ++refresh->nextSensor;
        refresh->asked = false;
    }
    // Drops the ranges whose items went during the wait. The lanes are read only now, when the
    // sensor loads have ended.
    std::vector<FactRange> present;
    for (size_t i = 0; i < refresh->ranges.size(); ++i)
        if (refresh->items[i]) present.push_back({refresh->items[i].data(), refresh->ranges[i].range});
    addLaneMaxima(refresh->facts, present);
    finishRefresh(model, refresh);
}

// The common end of a refresh, reached with or without a place. The post may have been removed
// meanwhile, in which case there is nothing to write, but its loading mark is still cleared.
void endRefresh(PostsModel& model, const std::shared_ptr<FactsRefresh>& refresh) {
    // A refresh that follows keeps the post loading, and writes it as it ends.
    if (!refresh->followed()) {
        std::set<UUID> loading = model.postFactsLoading();
        loading.erase(refresh->id);
        model.setPostFactsLoading(std::move(loading));
        if (const PublishPost* post = model.find(refresh->id)) model.writePost(*post);
    }
    // Last, because it removes the entry in factsUnderWay_ that followed() reads above.
    if (refresh->done) refresh->done();
}

void storeFacts(PostsModel& model, const UUID& id, const RideFacts& facts) {
    // The setter takes a whole map, so one post's facts are changed in a copy.
    PostsModel::PostFacts all = model.postFacts();
    all[id] = facts;
    model.setPostFacts(std::move(all));
}

// Stores the facts and then settles the place by the cheapest way: keep the one the post has, copy
// it from a post of the same source, or look it up from the start position. Each way leads to
// endRefresh, except when the model goes during the lookup.
void finishRefresh(PostsModel& model, const std::shared_ptr<FactsRefresh>& refresh) {
    storeFacts(model, refresh->id, refresh->facts);
    const PublishPost* post = model.find(refresh->id);
    if (!post || post->startPlace) return endRefresh(model, refresh);
    for (const PublishPost& other : model.list()) {
        if (other.id == post->id || other.source != post->source || !other.startPlace) continue;
        // Copied first, since change() works on the list that other refers into.
        const PublishPost sibling = other;
        model.change(refresh->id, [&](PublishPost& each) {
            each.startPlace = sibling.startPlace;
            each.endPlace = sibling.endPlace;
            each.timeZone = sibling.timeZone;
        });
        return endRefresh(model, refresh);
    }
    if (!refresh->facts.start) return endRefresh(model, refresh);
    QPointer<PostsModel> guard(&model);
    model.lookUpPlaces(refresh->id, *refresh->facts.start, refresh->facts.end, [guard, refresh] {
        if (guard) endRefresh(*guard, refresh);
    });
}

} // namespace

// Called when a refresh of the post is over. Calls that came in during it were gathered in one
// follow-up, which starts here and runs their callbacks when it ends.
void PostsModel::endFactsRefresh(const UUID& id) {
    const auto running = factsUnderWay_.find(id);
    if (running == factsUnderWay_.end()) return;
    FactsFollowUp next = std::move(running->second);
    // Must come before refreshFacts below, which would otherwise find this entry and queue itself
    // behind a refresh that is already over.
    factsUnderWay_.erase(running);
    if (!next.due) return;
    refreshFacts(id, [waiting = std::move(next.done)] {
        for (const Done& done : waiting)
            done();
    });
    // Comes after refreshFacts has begun its own work, so the count doesn't fall to zero between
    // the two refreshes.
    endWork(); // the follow-up's count while it waited
}

// Finds a clip's ride by the path of its first file; the first match wins. Null for other kinds of
// source, and when no ride has that file.
RideItem* PostsModel::rideOf(const PublishPost::Source& source) const {
    if (source.kind != Kind::clip) return nullptr;
    for (RideItem* ride : app_.rides()) {
        if (!ride->ride()) continue;
        const auto urls = ride->ride()->urls();
        if (!urls.empty() && urls.front().string() == source.path) return ride;
    }
    return nullptr;
}

// The stretches of ride a post's facts cover, in the order of the source. The items returned have
// a ride, which callers rely on without checking. With the video scope only the parts shown count;
// otherwise whole rides do.
std::vector<FactRange> PostsModel::factRanges(const PublishPost& post) const {
    const bool video = post.scope == FactScope::video;
    auto whole = [](RideItem* ride) { return FactRange{ride, {0, ride->ride()->duration()}}; };
    std::vector<FactRange> ranges;
    switch (post.source.kind) {
    case Kind::clip:
        if (RideItem* ride = rideOf(post.source))
            ranges.push_back(
                video ? FactRange{ride, {post.source.start, std::max(post.source.start, post.source.end)}}
                      : whole(ride));
        break;
    case Kind::timeline: {
        // A ride used by two clips, 0–60 s and 100–130 s, gives two ranges for the video but one
        // for whole rides, so its distance isn't counted twice.
        std::set<UUID> seen;
        for (const TimelineClip& clip : app_.timeline()) {
            RideItem* ride = app_.item(clip.sourceID);
            if (!ride || !ride->ride()) continue;
            if (video)
                ranges.push_back({ride, {clip.start, std::max(clip.start, clip.end)}});
            else if (seen.insert(ride->id()).second)
                ranges.push_back(whole(ride));
        }
        break;
    }
    case Kind::compare:
        // Only side A supplies facts for a comparison.
        if (RideItem* a = app_.item(app_.compareAID()); a && a->ride())
            ranges.push_back(video ? FactRange{a, a->clip()} : whole(a));
        break;
    }
    return ranges;
}

// Seconds of video for a source, or none when the timeline is empty or side A is missing. The
// timeline is measured without a preset here; refreshFacts measures it with the post's own.
std::optional<double> PostsModel::videoLength(const PublishPost::Source& source) const {
    switch (source.kind) {
    case Kind::clip:
        return source.end - source.start;
    case Kind::compare:
        if (const RideItem* a = app_.item(app_.compareAID())) return a->clipEnd() - a->clipStart();
        return std::nullopt;
    case Kind::timeline:
        if (app_.timeline().empty()) return std::nullopt;
        return timelineMemo_->framed(std::nullopt).timing.duration();
    }
    return std::nullopt;
}

QString PostsModel::sourceText(const PublishPost::Source& source) const {
    auto clockText = [](double seconds) { return QString::fromStdString(TimeFormat::clock(seconds, false)); };
    switch (source.kind) {
    case Kind::compare:
        return QStringLiteral("Compare · ") + app_.nameA() + QStringLiteral(" vs ") + app_.nameB();
    case Kind::clip: {
        const RideItem* ride = rideOf(source);
        // A ride no longer in the project is named after its file: "rides/alps.fit" gives "alps".
        const QString name = ride
                                 ? QString::fromStdString(ride->ride()->name())
                                 : QString::fromStdString(std::filesystem::path(source.path).stem().string());
        return name + QStringLiteral(" · ") + clockText(source.start) + QStringLiteral("–") +
               clockText(source.end);
    }
    case Kind::timeline:
        return QStringLiteral("Timeline · ") +
               countText(qsizetype(app_.timeline().size()), QStringLiteral("clip")) + QStringLiteral(" · ") +
               clockText(videoLength(source).value_or(0));
    }
    return {};
}

// Runs at most one refresh per post. It gathers what the model knows, has the route summed in a
// task, stores that first result, waits for sensors, adds lean and G-force, and settles the place.
// Calls during a run don't start another: three of them share one follow-up, and their three
// callbacks run after it.
void PostsModel::refreshFacts(const UUID& id, Done done) {
    const PublishPost* post = find(id);
    if (!post) {
        // The post went while a refresh of it ran: the one that was to follow has nothing to work out.
        if (state_.postFactsLoading.contains(id) && !factsUnderWay_.contains(id)) {
            std::set<UUID> loading = state_.postFactsLoading;
            loading.erase(id);
            setPostFactsLoading(std::move(loading));
        }
        if (done) done();
        return;
    }
    if (const auto running = factsUnderWay_.find(id); running != factsUnderWay_.end()) {
        // The follow-up counts as work under way from now.
        if (!std::exchange(running->second.due, true)) beginWork();
        if (done) running->second.done.push_back(std::move(done));
        return;
    }
    factsUnderWay_.emplace(id, FactsFollowUp{});
    std::set<UUID> loading = state_.postFactsLoading;
    loading.insert(id);
    setPostFactsLoading(std::move(loading));

    // Matched by the endWork in the refresh's done below, so each path that ends a refresh has to
    // call done.
    beginWork();
    auto refresh = std::make_shared<FactsRefresh>();
    refresh->id = id;
    refresh->followed = [this, id] {
        const auto running = factsUnderWay_.find(id);
        return running != factsUnderWay_.end() && running->second.due;
    };
    // The order matters: endFactsRefresh may start the follow-up, and this refresh's work is
    // counted as ended only after that.
    refresh->done = [this, id, done = std::move(done)] {
        if (done) done();
        endFactsRefresh(id);
        endWork();
    };
    refresh->ranges = factRanges(*post);
    // The sum is given rides and ranges but no items, which may go while it runs.
    std::vector<RideStretch> stretches;
    for (const FactRange& range : refresh->ranges) {
        refresh->items.emplace_back(range.item);
        stretches.push_back({range.item->ride(), range.range});
    }
    // Gathered apart, because the summed facts replace the refresh's facts as a whole. A field
    // added here also has to be copied in the task's completion below.
    RideFacts known;
    if (!refresh->ranges.empty()) {
        const FactRange& first = refresh->ranges.front();
        // The date is that of the first moment covered: a ride begun at 10:00:00 with a range from
        // 90 s gives 10:01:30.
        if (auto start = first.item->startDate())
            known.date = *start + std::chrono::duration<double>(first.range.lower);
        if (first.item->cameraRide())
            known.camera = RideFacts::cameraName(first.item->cameraRide()->telemetry().deviceName);
        known.rideName = first.item->ride()->name();
    }
    if (auto name = app_.projectName()) known.project = name->toStdString();
    // A timeline's video is as long as the post's preset renders it.
    known.videoLength = post->source.kind == Kind::timeline && !app_.timeline().empty()
                            ? timelineMemo_->framed(post->presetID).timing.duration()
                            : videoLength(post->source);
    switch (post->source.kind) {
    case Kind::clip:
        known.clips = 1;
        break;
    case Kind::compare:
        known.clips = 2;
        break;
    case Kind::timeline:
        known.clips = static_cast<int64_t>(app_.timeline().size());
        if (app_.music()) known.music = app_.music()->url.stem().string();
        break;
    }
    runTask(
        this, [sum = routeSum_, stretches = std::move(stretches)] { return sum(stretches); },
        [model = this, refresh, known](TaskOutcome<RideFacts> route) {
            // A failed sum still ends the refresh, with the facts known without it.
            if (!route.value) route.value = RideFacts();
            RideFacts& facts = refresh->facts;
            facts = std::move(*route.value);
            facts.date = known.date;
            facts.camera = known.camera;
            facts.rideName = known.rideName;
            facts.project = known.project;
            facts.videoLength = known.videoLength;
            facts.clips = known.clips;
            facts.music = known.music;
            // Shows the route facts before the sensors are in; finishRefresh stores them again
            // with the rest.
            storeFacts(*model, refresh->id, facts);
            // Without ranges there are no sensors to wait for, yet the refresh must still pass
            // through its usual end.
            if (refresh->ranges.empty()) return finishRefresh(*model, refresh);
            awaitSensors(*model, refresh);
        });
}

} // namespace vexa::app
