// Where a post's ride starts and ends, and its time zone, from the place lookup.
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"
#include "platform/geo/Geo.h"

namespace vexa::app {

namespace {

// Farther apart than this, the end is asked for on its own.
constexpr double separateEndMetres = 2000;

struct PlaceAnswers {
    std::optional<PlaceAnswer> start;
    std::optional<PlaceAnswer> end;
};

} // namespace

void AppModel::lookUpPlaces(const UUID& id, RideFacts::Coordinate start,
                            std::optional<RideFacts::Coordinate> end, Done done) {
    std::shared_ptr<const PlaceLookup> lookup = publishing_->placeLookup();
    runTask(
        this,
        [lookup, start, end] {
            PlaceAnswers answers;
            if (!lookup) return answers;
            answers.start = lookup->answer(start);
            if (answers.start && answers.start->city && end &&
                geo::distance(start.lat, start.lon, end->lat, end->lon) > separateEndMetres)
                answers.end = lookup->answer(*end);
            if (answers.end && !answers.end->city) answers.end.reset(); // no town there: the start's stands
            return answers;
        },
        [model = this, id, done = std::move(done)](TaskOutcome<PlaceAnswers> outcome) {
            if (!outcome.value) return;
            const PlaceAnswers& answers = *outcome.value;
            if (!answers.start || !answers.start->city) {
                model->showToast(QStringLiteral("No town near this ride's start"));
                // Without a town the answer still knows the zone, on land or at sea.
                std::vector<PublishPost> posts = model->posts();
                const auto post =
                    std::find_if(posts.begin(), posts.end(), [&](auto& each) { return each.id == id; });
                if (answers.start && answers.start->timeZone && post != posts.end()) {
                    post->timeZone = answers.start->timeZone;
                    model->setPosts(std::move(posts));
                }
            } else {
                const PlaceName startPlace = placeName(*answers.start);
                const PlaceName endPlace = answers.end ? placeName(*answers.end) : startPlace;
                const std::optional<std::string> zone = answers.start->timeZone;
                auto change = [&](const std::function<void(PublishPost&)>& apply) {
                    std::vector<PublishPost> posts = model->posts();
                    for (PublishPost& post : posts)
                        if (post.id == id) apply(post);
                    model->setPosts(std::move(posts));
                };
                const bool present = std::any_of(model->posts().begin(), model->posts().end(),
                                                 [&](const PublishPost& post) { return post.id == id; });
                if (present) {
                    change([&](PublishPost& post) { post.startPlace = startPlace; });
                    change([&](PublishPost& post) { post.endPlace = endPlace; });
                    change([&](PublishPost& post) { post.timeZone = zone; });
                }
            }
            if (done) done();
        });
}

} // namespace vexa::app
