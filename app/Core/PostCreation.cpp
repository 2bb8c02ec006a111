// Making new posts, and the source a new post proposes.
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"

#include <QPointer>

namespace vexa::app {

namespace {

// Above this top speed (m/s) a ride is on a motorcycle, whatever the overlay shows.
constexpr double motorcycleSpeed = 20;

// Guesses the sport from speed first and widgets second. The scratch post exists only so that
// factRanges can resolve the source to rides. The speed compared is the top of the whole ride, not
// of the range: 25 m/s anywhere in it gives "Motorcycle". Lean or G-force widgets win over power
// or cadence when both are present.
std::string sportOf(const PostsModel& model, const OverlayConfig& overlay,
                    const PublishPost::Source& source) {
    const PublishPost scratch("", PublishPlatform::youtube, source);
    for (const FactRange& range : model.factRanges(scratch)) {
        const auto& series = range.item->ride()->series();
        if (series && series->maxSpeed() > motorcycleSpeed) return "Motorcycle";
    }
    if (overlay.contains(WidgetKind::lean) || overlay.contains(WidgetKind::gForce)) return "Motorcycle";
    if (overlay.contains(WidgetKind::power) || overlay.contains(WidgetKind::cadence)) return "Bike";
    return "Motorcycle";
}

// Each refresh's completion starts the next: with two ids, index 0 leads to 1, and index 2 ends
// the chain by calling done. If the model is gone the chain stops and done isn't called.
void refreshInTurn(QPointer<PostsModel> model, std::shared_ptr<const std::vector<UUID>> ids, size_t index,
                   PostsModel::Done done) {
    if (!model) return;
    if (index >= ids->size()) {
        if (done) done();
        return;
    }
    model->refreshFacts((*ids)[index],
                        [model, ids, index, done] { refreshInTurn(model, ids, index + 1, done); });
}

} // namespace

void PostsModel::refreshFactsInTurn(std::vector<UUID> ids, Done done) {
    refreshInTurn(this, std::make_shared<const std::vector<UUID>>(std::move(ids)), 0, std::move(done));
}

void PostsModel::createPosts(const std::vector<PublishPlatform>& platforms, const PublishPost::Source& source,
                             const QString& name, Done done) {
    if (!app_.projectURL()) {
        if (done) done();
        return;
    }
    std::vector<UUID> made;
    const std::string sport = sportOf(*this, app_.overlay(), source);
    // Walking the full list of platforms fixes the order of the posts and makes one post for a
    // platform named twice.
    for (PublishPlatform platform : allPublishPlatforms) {
        if (std::find(platforms.begin(), platforms.end(), platform) == platforms.end()) continue;
        PublishPost post(name.toStdString(), platform, source);
        post.units =
            app_.overlay().units == UnitSystem::metric ? PublishUnits::metric : PublishUnits::imperial;
        post.sport = sport;
        // The first post of the same source with a start place lends its places and zone, so
        // finishRefresh has no need to look them up.
        for (const PublishPost& earlier : state_.posts) {
            if (earlier.source != source || !earlier.startPlace) continue;
            post.startPlace = earlier.startPlace;
            post.endPlace = earlier.endPlace;
            post.timeZone = earlier.timeZone;
            break;
        }
        std::vector<PublishPost> posts = state_.posts;
        posts.push_back(post);
        setList(std::move(posts));
        writePost(post);
        made.push_back(post.id);
    }
    setSelectedPostID(made.empty() ? std::nullopt : std::optional(made.front()));
    if (app_.mode() != WorkspaceMode::publish) app_.setMode(WorkspaceMode::publish);
    // One at a time, so that a place found for one post can be copied to the next by
    // finishRefresh. The ids are moved away here, after the selection has read the first.
    refreshFactsInTurn(std::move(made), std::move(done));
}

// Tries the timeline, then the selected ride's clip, then the comparison. A ride without files
// can't be named by path, so it falls through; with nothing to offer, the empty timeline is the
// answer.
PublishPost::Source PostsModel::defaultPostSource() const {
    if (!app_.timeline().empty()) return PublishPost::Source::timeline();
    if (const RideItem* ride = app_.selectedRide(); ride && ride->ride()) {
        const auto urls = ride->ride()->urls();
        if (!urls.empty())
            return PublishPost::Source::clip(urls.front().string(), ride->clipStart(), ride->clipEnd());
    }
    if (app_.item(app_.compareAID())) return PublishPost::Source::compare();
    return PublishPost::Source::timeline();
}

} // namespace vexa::app
