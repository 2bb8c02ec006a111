/*
 * Turns the project into the document that is written to disk, and tells whether it differs from
 * what was last saved. The model's state is first copied into a snapshot, and the document is then
 * built from that copy alone, so the slow half can run on a worker. Entries refer to each other by
 * place in their lists, so the order of the lists is settled before anything that points into
 * them. Edits are noticed first by revision number, then by comparing whole documents in the
 * background. Marking the project saved sets the signature both checks start from.
 */
#include "Core/Bookmark.h"
#include "app/Core/AppModel.h"
#include "app/Core/Task.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

namespace vexa::app {

namespace {

// A bookmark only for a file that is there: one of a missing file would
// resolve to nothing anyway.
std::optional<BookmarkData> bookmarkOf(const std::filesystem::path& file) {
    // The error_code overload reports a failed check instead of throwing, and a failed check
    // counts as a missing file.
    std::error_code error;
    if (!std::filesystem::exists(file, error) || error) return std::nullopt;
    // A bookmark that can't be made costs only the bookmark: the entry still carries its path.
    try {
        BookmarkData data = Bookmark::make(file);
        if (data.empty()) return std::nullopt;
        return data;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Every chapter's bookmark or none at all: the reader pairs bookmark i with
// path i, so a gap would open the wrong file.
std::optional<std::vector<BookmarkData>> chapterBookmarks(const std::vector<std::filesystem::path>& files) {
    std::vector<BookmarkData> bookmarks;
    for (const auto& file : files) {
        auto bookmark = bookmarkOf(file);
        // One failure drops the bookmarks already made: of chapters 0, 1 and 2 with 1 missing, the
        // result is none, not two.
        if (!bookmark) return std::nullopt;
        bookmarks.push_back(std::move(*bookmark));
    }
    return bookmarks;
}

// The document's order of one kind of entry: the model's items in order, with
// the entries that did not load put back at the positions they came from.
template <class Item, class Ghost>
std::vector<std::variant<const Item*, const Ghost*>> documentOrder(const std::vector<Item>& items,
                                                                   const std::vector<Ghost>& ghosts) {
    // These are pointers into both arguments, so the two vectors must outlive the order and not
    // change while it is used.
    std::vector<std::variant<const Item*, const Ghost*>> order;
    order.reserve(items.size() + ghosts.size());
    for (const Item& item : items)
        order.push_back(&item);
    std::vector<const Ghost*> sorted;
    for (const Ghost& ghost : ghosts)
        sorted.push_back(&ghost);
    // Lowest position first, so an insertion never moves an entry placed at a lower position. With
    // items A, B and entries for 1 and 2, the list becomes A, g1, B and then A, g1, g2, B; the
    // other way round g2 would end up at 3.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto l, auto r) { return l->position < r->position; });
    for (const Ghost* ghost : sorted) {
        // A negative position goes to the front and one past the end to the end: position 9 in a
        // list of 3 inserts at 3.
        const auto at =
            std::min<size_t>(static_cast<size_t>(std::max<int64_t>(ghost->position, 0)), order.size());
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), ghost);
    }
    return order;
}

// Each entry's place in its list, by id: sorted by id to be looked up.
using Places = std::vector<std::pair<UUID, int64_t>>;

template <class Order> Places positions(const Order& order) {
    Places result;
    result.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        // Loaded and unloaded entries both carry an id, so a reference to an entry that did not
        // load still finds its place.
        const UUID id = std::visit([](const auto* entry) { return entry->id; }, order[i]);
        result.emplace_back(id, static_cast<int64_t>(i));
    }
    // Stable: of two entries of one id the first is found.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& l, const auto& r) { return l.first < r.first; });
    return result;
}

// The binary search relies on the sorting done in positions. No id and an id that is not in the
// list give the same answer, none.
std::optional<int64_t> positionOf(const Places& places, const std::optional<UUID>& id) {
    if (!id) return std::nullopt;
    const auto found = std::lower_bound(places.begin(), places.end(), *id,
                                        [](const auto& place, const UUID& key) { return place.first < key; });
    // lower_bound stops at the first id that is not smaller, which may be a larger one, hence the
    // test for equality.
    if (found == places.end() || found->first != *id) return std::nullopt;
    return found->second;
}

// An empty set leaves the document's field unset instead of writing an empty value.
std::optional<FramingSet> unlessEmpty(const FramingSet& framings) {
    if (framings.empty()) return std::nullopt;
    return framings;
}

std::optional<ImageAdjustments> unlessIdentity(const ImageAdjustments& adjust) {
    if (adjust.isIdentity()) return std::nullopt;
    return adjust;
}

} // namespace

// Does both steps at once on the calling thread, and throws while the project is opening, as
// documentSnapshot does.
ProjectDocument AppModel::makeDocument(bool bookmarks) const {
    return documentSnapshot().document(bookmarks);
}

// Links between entries stay ids here: their places are known only once document() has merged in
// the entries that did not load.
DocumentSnapshot AppModel::documentSnapshot() const {
    // Callers that may run during opening test isOpening first, as currentSignature and isEdited
    // do.
    if (isOpening()) throw std::logic_error("the project is still opening.");
    DocumentSnapshot snapshot;
    snapshot.rides.reserve(static_cast<size_t>(media_.rides.list().size()));
    for (const RideItem* item : media_.rides.list()) {
        DocumentSnapshot::Ride& ride = snapshot.rides.emplace_back();
        ride.id = item->id();
        ride.ride = item->ride();
        ride.clipStart = item->clipStart();
        ride.clipEnd = item->clipEnd();
        ride.framings = item->framings();
        // A live link wins. Without one, the link kept for this ride is carried along, so that
        // saving does not lose it.
        if (item->link()) {
            ride.activity = item->link()->activityID;
            ride.alignment = item->link()->alignment;
        } else if (const auto kept = unloaded_.links.find(item->id()); kept != unloaded_.links.end()) {
            ride.activity = kept->second.activity;
            ride.alignment = kept->second.alignment;
        }
        ride.clockCorrection = item->clockCorrection();
        ride.adjust = item->adjust();
    }
    snapshot.activities.reserve(static_cast<size_t>(media_.activities.list().size()));
    for (const ActivityItem* item : media_.activities.list())
        snapshot.activities.push_back({item->id(), item->url(), item->timeShift()});
    snapshot.photos.reserve(static_cast<size_t>(media_.photos.list().size()));
    for (const PhotoItem* item : media_.photos.list())
        snapshot.photos.push_back({item->id(), item->photo(), item->duration(), item->slowZoom(),
                                   item->framings(), item->adjust()});
    snapshot.unloadedRides = unloaded_.rides;
    snapshot.unloadedActivities = unloaded_.activities;
    snapshot.unloadedPhotos = unloaded_.photos;
    snapshot.timeline = montage_.timeline;
    snapshot.compareA = compare_.compareAID;
    snapshot.compareB = compare_.compareBID;

    // Holds what needs no list order. The compared rides' places and the song's bookmark are
    // filled in by document().
    ProjectDocument& document = snapshot.rest;
    ProjectDocument::CompareEntry compare;
    compare.mode = compare_.compareMode;
    compare.names = {compare_.nameA.toStdString(), compare_.nameB.toStdString()};
    compare.sync = compare_.compareSync;
    if (auto marks = compareMarks(); !marks.empty()) compare.marks = std::move(marks);
    const auto framings = compareFramings();
    // The framings are written together or not at all: one that is not empty is enough to write
    // them all.
    if (std::any_of(framings.begin(), framings.end(), [](const FramingSet& f) { return !f.empty(); })) {
        compare.framings = framings;
    }
    compare.layout = title(compare_.compareLayout).toStdString();
    document.compare = std::move(compare);

    document.overlay = look_.overlay;
    document.look = unlessIdentity(look_.look);
    document.presetID = look_.presetID;
    document.transition = montage_.defaultTransition;
    // Repeats the length of a dissolve: one of 0.5 gives 0.5, while any other kind of transition
    // gives 0.
    document.crossfade =
        montage_.defaultTransition.kind == TransitionKind::dissolve ? montage_.defaultTransition.duration : 0;
    if (montage_.startFade > 0) document.startFade = montage_.startFade;
    if (montage_.endFade > 0) document.endFade = montage_.endFade;
    document.metrics = montage_.montageMetrics;
    if (music_.music) {
        document.music =
            ProjectDocument::MusicEntry{music_.music->url.string(), std::nullopt, music_.musicSettings};
        // Set only for loaded music, to tell document() to make a fresh bookmark. Music that did
        // not load keeps the one it came with.
        snapshot.song = music_.music->url;
    } else if (unloaded_.music) {
        document.music = ProjectDocument::MusicEntry{unloaded_.music->path, unloaded_.music->bookmark,
                                                     music_.musicSettings};
    }
    document.bike = engine_.projectBike;
    return snapshot;
}

// Reads only the snapshot, not the model, which is what lets compareWithSaved call it on a worker.
// Without bookmarks, none is made or kept, which also spares looking up each file on disk.
ProjectDocument DocumentSnapshot::document(bool bookmarks) const {
    ProjectDocument document = rest;
    const auto activityOrder = documentOrder(activities, unloadedActivities);
    const auto rideOrder = documentOrder(rides, unloadedRides);
    const auto photoOrder = documentOrder(photos, unloadedPhotos);
    const auto activityAt = positions(activityOrder);
    const auto rideAt = positions(rideOrder);
    const auto photoAt = positions(photoOrder);
    // Entries are large: growing the lists one entry at a time moved them over and over.
    document.rides.reserve(rideOrder.size());
    document.activities.reserve(activityOrder.size());
    document.photos.reserve(photoOrder.size());
    document.timeline.reserve(timeline.size());

    for (const auto& slot : rideOrder) {
        if (const auto* ghost = std::get_if<const UnloadedEntries::Ride*>(&slot)) {
            ProjectDocument::RideEntry entry = (*ghost)->entry;
            if (!bookmarks) entry.bookmarks = std::nullopt;
            // Looked up afresh, as places shift when the list changes: an activity once at 2 is at
            // 1 after an earlier one is removed.
            entry.activity = positionOf(activityAt, (*ghost)->activity);
            document.rides.push_back(std::move(entry));
            continue;
        }
        const Ride& item = *std::get<const Ride*>(slot);
        const vexa::Ride& ride = *item.ride;
        ProjectDocument::RideEntry entry;
        const auto files = ride.urls();
        for (const auto& file : files)
            entry.paths.push_back(file.string());
        if (bookmarks) entry.bookmarks = chapterBookmarks(files);
        if (ride.gpxURL()) entry.gpx = ride.gpxURL()->string();
        entry.gpxOffset = ride.gpxOffset();
        entry.clipStart = item.clipStart;
        entry.clipEnd = item.clipEnd;
        entry.framings = unlessEmpty(item.framings);
        // A ride with no linked activity writes neither an activity nor an alignment.
        if (item.activity) {
            entry.activity = positionOf(activityAt, item.activity);
            entry.alignment = item.alignment;
        }
        if (item.clockCorrection != 0) entry.clockCorrection = item.clockCorrection;
        entry.adjust = unlessIdentity(item.adjust);
        document.rides.push_back(std::move(entry));
    }

    for (const auto& slot : activityOrder) {
        if (const auto* ghost = std::get_if<const UnloadedEntries::Activity*>(&slot)) {
            ProjectDocument::ActivityEntry entry = (*ghost)->entry;
            if (!bookmarks) entry.bookmark = std::nullopt;
            document.activities.push_back(std::move(entry));
            continue;
        }
        const Activity& item = *std::get<const Activity*>(slot);
        ProjectDocument::ActivityEntry entry{item.url.string(), std::nullopt, std::nullopt};
        if (bookmarks) entry.bookmark = bookmarkOf(item.url);
        if (item.timeShift != 0) entry.timeShift = item.timeShift;
        document.activities.push_back(std::move(entry));
    }

    for (const auto& slot : photoOrder) {
        if (const auto* ghost = std::get_if<const UnloadedEntries::Photo*>(&slot)) {
            ProjectDocument::PhotoEntry entry = (*ghost)->entry;
            if (!bookmarks) entry.bookmark = std::nullopt;
            document.photos.push_back(std::move(entry));
            continue;
        }
        const Photo& item = *std::get<const Photo*>(slot);
        ProjectDocument::PhotoEntry entry;
        entry.path = item.photo->url().string();
        if (bookmarks) entry.bookmark = bookmarkOf(item.photo->url());
        entry.duration = item.duration;
        entry.slowZoom = item.slowZoom;
        entry.framings = unlessEmpty(item.framings);
        entry.adjust = unlessIdentity(item.adjust);
        document.photos.push_back(std::move(entry));
    }

    for (const TimelineClip& clip : timeline) {
        // The source id does not tell its kind, so photos are searched first, then rides. A clip
        // whose source is in neither list is left out, so the written timeline can be shorter than
        // the model's.
        if (const auto photo = positionOf(photoAt, clip.sourceID)) {
            // A photo has no in and out points, so only the length is kept: a clip from 2 to 7 is
            // written as 5. A ride clip keeps both ends.
            document.timeline.push_back(ProjectDocument::ClipEntry::photoClip(
                *photo, clip.end - clip.start, unlessEmpty(clip.framings), clip.slowZoom, clip.transition));
        } else if (const auto ride = positionOf(rideAt, clip.sourceID)) {
            document.timeline.push_back(ProjectDocument::ClipEntry::rideClip(
                *ride, clip.start, clip.end, unlessEmpty(clip.framings), clip.transition));
        } else {
            continue;
        }
        // back() is the clip just added only because a skipped clip has already left the loop body
        // by now.
        document.timeline.back().stored = clip.stored;
    }

    if (document.compare) {
        document.compare->a = positionOf(rideAt, compareA);
        document.compare->b = positionOf(rideAt, compareB);
    }
    if (document.music) {
        // With bookmarks wanted but no song set, the bookmark already in the entry stands.
        if (!bookmarks)
            document.music->bookmark = std::nullopt;
        else if (song)
            document.music->bookmark = bookmarkOf(*song);
    }
    return document;
}

bool AppModel::hasContent() const {
    return !media_.rides.isEmpty() || !media_.photos.isEmpty() || !media_.activities.isEmpty() ||
           !montage_.timeline.empty() || music_.music.has_value();
}

// Never builds a document, so it is cheap to ask. Differing revisions count as edited until a
// comparison of exactly that pair finds them the same: saved at 4 and now at 6, it is true until
// the result for 4 and 6 arrives, and true again at 7.
bool AppModel::isEdited() const {
    if (isOpening()) return openProject_.edited();
    const auto& saved = saved_.savedSignature;
    if (!saved) return hasContent();
    if (revision_ == saved->revision) return false;
    return !(compared_ && compared_->saved == saved->revision && compared_->current == revision_ &&
             compared_->same);
}

// While opening, only the revision is given, since a snapshot would throw.
DocumentSignature AppModel::currentSignature() const {
    if (isOpening()) return {revision_, nullptr, nullptr};
    return {revision_, nullptr, std::make_shared<const DocumentSnapshot>(documentSnapshot())};
}

namespace {

// A document of a large project takes long to free, and what it is made of
// may hold the last copy of rides: a worker lets go of them.
void letGoOnAWorker(QObject* owner, DocumentSignature signature) {
    // A bare revision holds nothing large, so no task is started for it.
    if (!signature.document && !signature.parts) return;
    // The signature is moved into the task and emptied there, so this reference is dropped in the
    // task's work and not in the caller.
    runTask(
        owner, [signature = std::move(signature)]() mutable { signature = {}; }, [](TaskOutcome<void>) {});
}

// The signature's document, made of its parts where it is not made yet.
std::shared_ptr<const ProjectDocument> madeDocument(const DocumentSignature& signature) {
    // A document already made is preferred; with neither document nor parts the result is null.
    // Bookmarks are left out, as on the current side in compareWithSaved.
    if (signature.document || !signature.parts) return signature.document;
    return std::make_shared<const ProjectDocument>(signature.parts->document(false));
}

} // namespace

// A saved signature with neither document nor parts has nothing to compare with, so it is never
// pending. Otherwise this holds until a result stands for exactly the present pair of revisions.
bool AppModel::comparisonPending() const {
    const auto& saved = saved_.savedSignature;
    if (isOpening() || !saved || (!saved->document && !saved->parts) || revision_ == saved->revision)
        return false;
    return comparing_ || !compared_ || compared_->saved != saved->revision || compared_->current != revision_;
}

void AppModel::compareWithSaved() {
    // One comparison runs at a time. A call made meanwhile may return at once, because the running
    // one calls this again when it ends.
    if (comparing_ || !comparisonPending()) return;
    const DocumentSignature saved = *saved_.savedSignature;
    DocumentSignature current = currentSignature();
    if (!current.parts) {
        compared_ = Comparison{saved.revision, current.revision, false};
        emit documentCompared();
        return;
    }
    comparing_ = true;
    const uint64_t currentRevision = current.revision;
    // The documents are made, compared and let go of off the main thread:
    // only the revisions come back.
    runTask(
        this,
        [savedSignature = saved, current = std::move(current)]() mutable {
            std::shared_ptr<const ProjectDocument> savedDocument = madeDocument(savedSignature);
            const bool same = savedDocument && *savedDocument == current.parts->document(false);
            // Emptied by hand before returning, so the freeing happens in the task's work and not
            // whenever the closure is destroyed.
            savedDocument.reset();
            savedSignature = {};
            current = {};
            return same;
        },
        [this, saved = saved.revision, current = currentRevision](TaskOutcome<bool> outcome) {
            comparing_ = false;
            // A task that gave no result counts as a difference, so the project stays marked as
            // edited.
            compared_ = Comparison{saved, current, outcome.value.value_or(false)};
            emit documentCompared();
            // The project may have moved on meanwhile: after comparing 4 with 6 it may be at 7,
            // and another round starts. If not, this returns at once.
            compareWithSaved();
        });
}

// Builds the saved document once in the background, so later comparisons need not build it from
// parts each time.
void AppModel::makeSavedDocument() {
    const auto& saved = saved_.savedSignature;
    if (!saved || saved->document || !saved->parts) return;
    runTask(
        this,
        [parts = saved->parts]() {
            // The revision is a filler: madeDocument does not read it.
            return madeDocument({0, nullptr, parts});
        },
        [this, parts = saved->parts](TaskOutcome<std::shared_ptr<const ProjectDocument>> outcome) {
            // Looked up again, since another save may have replaced the signature while the task
            // ran.
            auto& saved = saved_.savedSignature;
            if (!outcome.value || !*outcome.value) return;
            // The parts pointer identifies the signature the task was started for. Other parts
            // mean the result belongs to an earlier one, so it is dropped.
            if (!saved || saved->parts != parts || saved->document)
                return letGoOnAWorker(this, {0, std::move(*outcome.value), nullptr});
            // The same signature, made: nothing it tells changes.
            saved->document = std::move(*outcome.value);
            // The parts are no longer needed once the document is there. A comparison under way
            // keeps its own shared hold on them.
            letGoOnAWorker(this, {0, nullptr, std::exchange(saved->parts, nullptr)});
        });
}

// Works on its own copy, so the caller's document keeps its bookmarks unless it is moved in.
ProjectDocument withoutBookmarks(ProjectDocument document) {
    for (auto& ride : document.rides)
        ride.bookmarks = std::nullopt;
    for (auto& activity : document.activities)
        activity.bookmark = std::nullopt;
    for (auto& photo : document.photos)
        photo.bookmark = std::nullopt;
    if (document.music) document.music->bookmark = std::nullopt;
    return document;
}

// Pass the signature of what was really written when the project may have changed during the
// write: written at 12 with the model now at 13, the later change still counts as unsaved. Without
// it the present state is taken as saved.
void AppModel::markSaved(std::optional<QDateTime> at, std::optional<DocumentSignature> written) {
    // Held past the replacement, so that the old signature can be handed to a worker instead of
    // being freed here.
    std::optional<DocumentSignature> replaced = saved_.savedSignature;
    setSavedSignature(written ? std::move(*written) : currentSignature());
    if (replaced) letGoOnAWorker(this, std::move(*replaced));
    // Comes after the new signature is set, because it reads that signature.
    makeSavedDocument();
    setSavedAt(at.value_or(QDateTime::currentDateTimeUtc()));
}

} // namespace vexa::app
