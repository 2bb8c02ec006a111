// Activity files in the project and the automatic line-up of rides with them.
#include "Core/CountCap.h"
#include "RideData/ActivityAligner.h"
#include "app/Core/AppModel.h"
#include "app/Core/LineUpRating.h"
#include "app/Core/ListLimit.h"
#include "app/Core/MediaLoading.h"
#include "app/Core/RecentProjects.h"
#include "app/Core/Task.h"

#include <QFileInfo>
#include <algorithm>

namespace vexa::app {

namespace {

// Equal device names are the whole test, so two cameras that report the same name count as one.
bool sameDevice(const RideItem& a, const RideItem& b) {
    return a.cameraRide()->telemetry().deviceName == b.cameraRide()->telemetry().deviceName;
}

} // namespace

// Progress of one import, shared by the callbacks that carry it from file to file. The entries
// before next have been skipped or taken up, generation marks the project state the run began in,
// and added decides whether a line-up follows at the end.
struct AppModel::ActivityImport {
    PathList urls;
    qsizetype next = 0;
    bool added = false;
    uint64_t generation = 0;
    ImportLeftOut leftOut;
    LeftOutDone done;
};

// Both sides are standardised first, so two spellings of a path that standardise alike count as
// one file.
bool AppModel::hasActivityFile(const QString& url) const {
    const QString file = standardizedPath(url);
    return std::any_of(media_.activities.begin(), media_.activities.end(), [&](const ActivityItem* item) {
        return standardizedPath(pathText(item->url())) == file;
    });
}

void AppModel::importActivities(PathList urls, Done done) {
    readActivityFiles(std::move(urls), [this, done](const ImportLeftOut& leftOut) {
        reportLeftOut(leftOut);
        if (done) done();
    });
}

// Binds the run to the current generation. done receives what was left out, or an empty result if
// the generation changes on the way.
void AppModel::readActivityFiles(PathList urls, LeftOutDone done) {
    auto run = std::make_shared<ActivityImport>();
    run->urls = std::move(urls);
    run->generation = generation_;
    run->done = std::move(done);
    importNextActivity(run);
}

void AppModel::importNextActivity(std::shared_ptr<ActivityImport> run) {
    // A run overtaken by another project ends quietly.
    if (generation_ != run->generation) return run->done({});
    // Files already in the project are passed over without a report. This also covers a list that
    // names a file twice: for a, a, b the second a is skipped once the first has been added.
    while (run->next < run->urls.size() && hasActivityFile(run->urls[run->next]))
        ++run->next;
    if (run->next == run->urls.size()) {
        // Every activity takes part, so rides find the best of all files, not only the new ones.
        QList<RideItem*> unlinked;
        for (RideItem* ride : media_.rides)
            if (!ride->link()) unlinked << ride;
        // Rides that already have a link are left as they are, and with no file added no line-up
        // starts. Otherwise done waits until the line-up has finished.
        if (run->added && !unlinked.isEmpty()) {
            autoLink(unlinked, std::nullopt, [run] { run->done(run->leftOut); });
        } else {
            run->done(run->leftOut);
        }
        return;
    }
    // next moves on before the read starts, so a file that fails is not tried again.
    const QString url = run->urls[run->next++];
    setImporting(status_.importing + 1);
    runTask(
        this, {.stop = generationStop_.get_token()}, [file = filePath(url)] { return loadActivity(file); },
        [this, run, url](TaskOutcome<Loaded<std::shared_ptr<const Activity>>> outcome) {
            if (generation_ != run->generation) return run->done({});
            // An outcome without a value becomes a null activity carrying its error, so the
            // branches below have a single form to test.
            Loaded<std::shared_ptr<const Activity>> loaded =
                outcome.value
                    ? std::move(*outcome.value)
                    : Loaded<std::shared_ptr<const Activity>>{nullptr, outcome.error, outcome.cancelled};
            // Another import may have added the same file while this one read it.
            if (loaded.value && !hasActivityFile(url) && roomLeft(activityCount(), mostActivities) == 0) {
                // Reached by a readable new file when the project has no room left; it is counted
                // here and not listed as a failure.
                ++run->leftOut.activities;
            } else if (loaded.value && !hasActivityFile(url)) {
                // The model becomes the QObject parent, so the item lives no longer than the
                // model.
                media_.activities.append(new ActivityItem(filePath(url), loaded.value, 0, this));
                run->added = true;
                emit activitiesChanged();
            } else if (!loaded.value && !loaded.cancelled) {
                // A cancelled read, or a file that another import added meanwhile, leaves no
                // entry.
                run->leftOut.failures << failureLine(QFileInfo(url).fileName(), loaded.error);
            }
            setImporting(status_.importing - 1);
            // The next read starts only here, so a run handles one file at a time and the room
            // check sees each file added before.
            importNextActivity(run);
        });
}

QList<RideItem*> AppModel::clips(const ActivityItem& activity) const {
    QList<RideItem*> linked;
    for (RideItem* ride : media_.rides)
        if (ride->link() && ride->link()->activityID == activity.id()) linked << ride;
    return linked;
}

// Clips of the same device on the same activity, limited to those placed by the camera clock or by
// hand. A ride without a link has none, and the ride itself is not listed.
QList<RideItem*> AppModel::sameCameraClips(const RideItem& ride) const {
    QList<RideItem*> same;
    if (!ride.link()) return same;
    for (RideItem* other : media_.rides) {
        if (other == &ride || !other->link() || other->link()->activityID != ride.link()->activityID)
            continue;
        const auto method = other->link()->alignment.method;
        if (sameDevice(*other, ride) &&
            (method == ActivityAlignment::Method::cameraClock || method == ActivityAlignment::Method::manual))
            same << other;
    }
    return same;
}

// Unlike sameCameraClips this ignores links: unlinked clips and those on other activities count as
// well. commitAlignment gives them the clock correction it gives the ride, so a change to this
// choice changes which clocks move.
QList<RideItem*> AppModel::sameCameraClipsWithoutGPS(const RideItem& ride) const {
    QList<RideItem*> same;
    for (RideItem* other : media_.rides)
        if (other != &ride && !other->hasGPSClock() && sameDevice(*other, ride)) same << other;
    return same;
}

// Finds the best activity for each ride, among all or just the one given, and links them. The work
// uses copies taken at the start; the callback looks the live items up again by id and drops
// results that no longer fit. done is also called when there is nothing to do or the project has
// changed.
void AppModel::autoLink(QList<RideItem*> rides, std::optional<UUID> only, Done done) {
    struct Candidate {
        UUID id;
        std::shared_ptr<const Activity> activity;
    };
    // What a ride was when the work started: a result is applied only while it still holds.
    struct Copy {
        // An id and not a pointer, because the ride may be gone when the result arrives.
        UUID ride;
        std::shared_ptr<const Ride> camera;
        double clockCorrection = 0;
        std::optional<DataLink> link;
    };
    struct Found {
        size_t copy = 0;
        UUID activity;
        // The start the alignment was computed against; a time shift made meanwhile changes it and
        // so voids the result.
        Date activityStart;
        ActivityAlignment alignment;
    };
    std::vector<Candidate> candidates;
    for (const ActivityItem* activity : media_.activities)
        if (!only || activity->id() == *only) candidates.push_back({activity->id(), activity->activity()});
    std::vector<Copy> copies;
    for (const RideItem* ride : rides)
        copies.push_back({ride->id(), ride->cameraRide(), ride->clockCorrection(), ride->link()});
    // done runs before autoLink returns in this case, so callers cannot count on it coming later.
    if (candidates.empty() || copies.empty()) {
        if (done) done();
        return;
    }
    setAligning(media_.aligning + 1);
    const uint64_t generation = generation_;
    runTask(
        this, {.stop = generationStop_.get_token()},
        [candidates, copies](std::stop_token stop) {
            std::vector<Found> found;
            for (size_t i = 0; i < copies.size(); ++i) {
                // Made once per ride and reused for every candidate, with the clock correction
                // copied at the start.
                const auto signal = ActivityAligner::signal(*copies[i].camera, copies[i].clockCorrection);
                std::optional<Found> best;
                for (const Candidate& candidate : candidates) {
                    const auto alignment = ActivityAligner::align(signal, *candidate.activity, stop);
                    // An earlier candidate keeps its place unless a later one rates higher, so the
                    // order of the activities can settle a draw.
                    if (alignment && (!best || ratesHigher(*alignment, best->alignment)))
                        best = Found{i, candidate.id, candidate.activity->start, *alignment};
                }
                if (best) found.push_back(*best);
            }
            return found;
        },
        [this, generation, copies, done](TaskOutcome<std::vector<Found>> outcome) {
            if (generation_ != generation) {
                if (done) done();
                return;
            }
            // Work that ended without a value gives an empty list: no link changes, but the
            // aligning count still drops and done still runs.
            for (const Found& result : outcome.value.value_or(std::vector<Found>())) {
                const Copy& copy = copies[result.copy];
                RideItem* ride = item(copy.ride);
                const ActivityItem* activity = this->activity(result.activity);
                // The user's word since the work started wins: a link set by hand, a corrected clock, a
                // shifted activity.
                if (!ride || !activity || activity->activity()->start != result.activityStart ||
                    ride->clockCorrection() != copy.clockCorrection)
                    continue;
                const auto& current = ride->link();
                if (current && current->alignment.method == ActivityAlignment::Method::manual) continue;
                // A link unchanged since the start gives way even to a lower rating. One made
                // meanwhile, such as by a second line-up for a ride that began unlinked, gives way
                // only to a higher one.
                if (current && current != copy.link && !ratesHigher(result.alignment, current->alignment))
                    continue;
                ride->apply(DataLink{result.activity, result.alignment}, activity->activity(),
                            look_.overlay.units);
            }
            setAligning(media_.aligning - 1);
            if (done) done();
        });
}

} // namespace vexa::app
