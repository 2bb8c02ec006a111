// Where a post's ride starts and ends, and its time zone, from the place lookup.
#include "app/Core/AppModel.h"
#include "app/Core/PostsModel.h"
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

void PostsModel::lookUpPlaces(const UUID& id, RideFacts::Coordinate start,
                              std::optional<RideFacts::Coordinate> end, Done done) {
    std::shared_ptr<const PlaceLookup> lookup = placeLookup_;
    beginWork();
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
        [this, id, done = std::move(done)](TaskOutcome<PlaceAnswers> outcome) {
            // A look-up that failed found nothing.
            const PlaceAnswers answers = outcome.value.value_or(PlaceAnswers());
            if (!answers.start || !answers.start->city) {
                showToast(QStringLiteral("No town near this ride's start"));
                // Without a town the answer still knows the zone, on land or at sea.
                if (answers.start && answers.start->timeZone && find(id))
                    change(id, [&](PublishPost& post) { post.timeZone = answers.start->timeZone; });
            } else if (find(id)) {
                const PlaceName startPlace = placeName(*answers.start);
                const PlaceName endPlace = answers.end ? placeName(*answers.end) : startPlace;
                const std::optional<std::string> zone = answers.start->timeZone;
                change(id, [&](PublishPost& post) {
                    post.startPlace = startPlace;
                    post.endPlace = endPlace;
                    post.timeZone = zone;
                });
            }
            if (done) done();
            endWork();
        });
}

} // namespace vexa::app
