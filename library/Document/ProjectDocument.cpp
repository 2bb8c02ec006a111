/*
 * Turns a project into JSON and back, and saves and loads its file. Entries go through pairs of
 * functions, one writing and one reading, whose keys must agree. Loading runs from read through
 * decode and fromJSON to the entry readers; encoding runs from listedJSON to the entry writers,
 * and toJSON and encoded build on it. Saving hands both directions to rewriteFile. A timeline clip
 * may also carry the JSON it was read from, which ties readClip and clipJSON to what write and
 * isWhole report.
 */
#include "Document/ProjectDocument.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "platform/format/AtomicFile.h"
#include "platform/format/Base64.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <tuple>

namespace vexa {
namespace {

// The top-level keys that listedJSON writes and fromJSON reads, which holdsProject looks for. A
// new key belongs in all three places: missing here, a file holding that key alone would not count
// as a project.
constexpr std::array documentKeys = {
    "version",    "rides",   "photos",  "activities", "timeline", "overlay", "presetID", "crossfade",
    "transition", "metrics", "compare", "startFade",  "endFade",  "music",   "look",     "bike"};

JSON dataJSON(const BookmarkData& data) {
    return format::base64::encode(data);
}

// An absent value leaves its key out instead of writing null, so a file tells "not set" from a
// value such as 0 or false.
template <typename T> void putOptional(JSON& json, const char* key, const std::optional<T>& value) {
    if (value) json[key] = *value;
}
// encode runs only on a value that is there, so the entry writers need not handle absence.
template <typename T, typename Encode>
void putOptional(JSON& json, const char* key, const std::optional<T>& value, Encode encode) {
    if (value) json[key] = encode(*value);
}

auto readFramings = FramingSet::fromJSON;
auto readAdjust = ImageAdjustments::fromJSON;

// Rides.
JSON rideJSON(const ProjectDocument::RideEntry& ride) {
    // These two keys are written even at their defaults; the others appear only when set.
    JSON json = {{"paths", ride.paths}, {"gpxOffset", ride.gpxOffset}};
    putOptional(json, "bookmarks", ride.bookmarks,
                [](const auto& list) { return writeList(list, dataJSON); });
    putOptional(json, "gpx", ride.gpx);
    putOptional(json, "clipStart", ride.clipStart);
    putOptional(json, "clipEnd", ride.clipEnd);
    putOptional(json, "framings", ride.framings, writeRecord);
    putOptional(json, "activity", ride.activity);
    putOptional(json, "alignment", ride.alignment, writeRecord);
    putOptional(json, "clockCorrection", ride.clockCorrection);
    putOptional(json, "adjust", ride.adjust, writeRecord);
    return json;
}

// Here `path` is the place in the JSON, handed on to the object reader, not a media file's path.
ProjectDocument::RideEntry readRide(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ProjectDocument::RideEntry ride;
    ride.paths = object.required("paths", listReader(mostChapters, boundedReader(longestPath)));
    // Nothing compares this list's length with that of paths; urls copes with a shorter one.
    ride.bookmarks =
        object.optional("bookmarks", listReader(mostChapters, boundedDataReader(Bookmark::longest)));
    ride.gpx = object.optional("gpx", boundedReader(longestPath));
    object.replace("gpxOffset", ride.gpxOffset, readNumber);
    ride.clipStart = object.optional("clipStart", readNumber);
    ride.clipEnd = object.optional("clipEnd", readNumber);
    ride.framings = object.optional("framings", readFramings);
    ride.activity = object.optional("activity", readInteger);
    ride.alignment = object.optional("alignment", ActivityAlignment::fromJSON);
    ride.clockCorrection = object.optional("clockCorrection", readNumber);
    ride.adjust = object.optional("adjust", readAdjust);
    return ride;
}

// Activities and photos.
JSON activityJSON(const ProjectDocument::ActivityEntry& activity) {
    JSON json = {{"path", activity.path}};
    putOptional(json, "bookmark", activity.bookmark, dataJSON);
    putOptional(json, "timeShift", activity.timeShift);
    return json;
}

ProjectDocument::ActivityEntry readActivity(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    // The values fill ActivityEntry by position, so they must stand in the order the struct
    // declares its fields.
    return {object.required("path", boundedReader(longestPath)),
            object.optional("bookmark", boundedDataReader(Bookmark::longest)),
            object.optional("timeShift", readNumber)};
}

JSON photoJSON(const ProjectDocument::PhotoEntry& photo) {
    JSON json = {{"path", photo.path}};
    putOptional(json, "bookmark", photo.bookmark, dataJSON);
    putOptional(json, "duration", photo.duration);
    putOptional(json, "slowZoom", photo.slowZoom);
    putOptional(json, "framings", photo.framings, writeRecord);
    putOptional(json, "adjust", photo.adjust, writeRecord);
    return json;
}

ProjectDocument::PhotoEntry readPhoto(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    // Filled by position too, in PhotoEntry's field order. duration and slowZoom convert to one
    // another, so swapping those two would still compile.
    return {object.required("path", boundedReader(longestPath)),
            object.optional("bookmark", boundedDataReader(Bookmark::longest)),
            object.optional("duration", readNumber),
            object.optional("slowZoom", readBool),
            object.optional("framings", readFramings),
            object.optional("adjust", readAdjust)};
}

// Timeline clips.
JSON clipJSON(const ProjectDocument::ClipEntry& clip);

// Reads the known keys, then writes the clip back with `stored` still null and compares. {"ride":
// 0, "start": 2, "end": 5} comes back the same, so nothing is kept; with one more key, "note", the
// two differ and the whole entry is kept. That ride and photo are not both set, or both absent, is
// not checked here.
ProjectDocument::ClipEntry readClip(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ProjectDocument::ClipEntry clip{object.optional("ride", readInteger),
                                    object.optional("photo", readInteger),
                                    object.required("start", readNumber),
                                    object.required("end", readNumber),
                                    object.optional("framings", readFramings),
                                    object.optional("slowZoom", readBool),
                                    object.optional("transition", ClipTransition::fromJSON)};
    // Only an entry holding more than the clip writes is kept: most hold just that.
    if (clipJSON(clip) != value) clip.stored = std::make_shared<const JSON>(value);
    return clip;
}

// Writes the clip's own keys and, when the clip carries its entry as read, adds the unknown keys
// from that. This and readClip call each other, but it ends there: the clip readClip makes has no
// `stored` when it is compared, so that inner call returns before keepingUnknown. Testing `stored`
// first is what stops the recursion.
JSON clipJSON(const ProjectDocument::ClipEntry& clip) {
    JSON json = {{"start", clip.start}, {"end", clip.end}};
    putOptional(json, "ride", clip.ride);
    putOptional(json, "photo", clip.photo);
    putOptional(json, "framings", clip.framings, writeRecord);
    putOptional(json, "slowZoom", clip.slowZoom);
    putOptional(json, "transition", clip.transition, writeRecord);
    if (!clip.stored) return json;
    return keepingUnknown(*clip.stored, std::move(json), [](const JSON& stored) { readClip(stored, ""); });
}

// The Compare workspace.
JSON compareJSON(const ProjectDocument::CompareEntry& compare) {
    JSON json = {{"mode", rawValue(compare.mode)}, {"names", compare.names}};
    putOptional(json, "a", compare.a);
    putOptional(json, "b", compare.b);
    // rawValue serves several enums, so its bare name cannot be passed as Encode; the lambda picks
    // the right one.
    putOptional(json, "sync", compare.sync, [](auto method) { return rawValue(method); });
    const auto writeRecords = [](const auto& list) { return writeList(list, writeRecord); };
    putOptional(json, "marks", compare.marks, writeRecords);
    putOptional(json, "framings", compare.framings, writeRecords);
    putOptional(json, "layout", compare.layout);
    return json;
}

ProjectDocument::CompareEntry readCompare(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ProjectDocument::CompareEntry compare;
    compare.a = object.optional("a", readInteger);
    compare.b = object.optional("b", readInteger);
    object.replace("mode", compare.mode, enumReader(compareMode));
    object.replace("names", compare.names, listReader(mostFew, cappedReader(longestName)));
    compare.sync = object.optional("sync", enumReader(rideAlignmentMethod));
    compare.marks = object.optional("marks", listReader(mostMarks, SyncMark::fromJSON));
    compare.framings = object.optional("framings", listReader(mostFew, readFramings));
    compare.layout = object.optional("layout", boundedReader(longestName));
    return compare;
}

// Music.
JSON musicJSON(const ProjectDocument::MusicEntry& music) {
    JSON json = {{"path", music.path}, {"settings", music.settings.toJSON()}};
    putOptional(json, "bookmark", music.bookmark, dataJSON);
    return json;
}

ProjectDocument::MusicEntry readMusic(const JSON& value, const std::string& path) {
    JSONObjectReader object(value, path);
    ProjectDocument::MusicEntry music{object.required("path", boundedReader(longestPath)),
                                      object.optional("bookmark", boundedDataReader(Bookmark::longest)),
                                      {}};
    // Read after the entry is built, which starts with default settings.
    object.replace("settings", music.settings, MusicSettings::fromJSON);
    return music;
}

// Moves one path with its bookmark when the map knows it.
void relocate(std::string& path, std::optional<BookmarkData>& bookmark,
              const std::map<std::string, std::string>& map) {
    if (auto it = map.find(path); it != map.end()) {
        path = it->second;
        // The bookmark leads to the old file and is tried before the path, so keeping it could
        // undo the move.
        bookmark.reset();
    }
}

} // namespace

// Pairs path i with bookmark i. With three paths and two bookmarks, the third is located by its
// path alone; bookmarks beyond the last path are ignored.
std::vector<std::filesystem::path> ProjectDocument::RideEntry::urls() const {
    std::vector<std::filesystem::path> locations;
    locations.reserve(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::optional<BookmarkData> bookmark;
        if (bookmarks && i < bookmarks->size()) bookmark = (*bookmarks)[i];
        locations.push_back(Bookmark::location(paths[i], bookmark));
    }
    return locations;
}

// Compares what the clip is and leaves out `stored`, a pointer that would differ between two
// readings of the same file. The document's own comparison goes through this one. A new field must
// be added to both lists by hand, or a change to it would go unnoticed.
bool ProjectDocument::ClipEntry::operator==(const ClipEntry& other) const {
    return std::tie(ride, photo, start, end, framings, slowZoom, transition) ==
           std::tie(other.ride, other.photo, other.start, other.end, other.framings, other.slowZoom,
                    other.transition);
}

// slowZoom stays absent, as it is set for photos, and `stored` is null because the clip comes from
// no file.
ProjectDocument::ClipEntry ProjectDocument::ClipEntry::rideClip(int64_t ride, double start, double end,
                                                                std::optional<FramingSet> framings,
                                                                std::optional<ClipTransition> transition) {
    return {ride, std::nullopt, start, end, std::move(framings), std::nullopt, transition};
}

// The length is kept as the end of a span from 0: a photo of 4 seconds has start 0 and end 4, so
// duration() gives 4 as it does for a ride.
ProjectDocument::ClipEntry ProjectDocument::ClipEntry::photoClip(int64_t photo, double duration,
                                                                 std::optional<FramingSet> framings,
                                                                 bool slowZoom,
                                                                 std::optional<ClipTransition> transition) {
    return {std::nullopt, photo, 0, duration, std::move(framings), slowZoom, transition};
}

std::string ProjectDocument::encoded() const {
    return encodePretty(toJSON());
}

JSON ProjectDocument::toJSON() const {
    return listedJSON().whole();
}

// The one place the document's keys are written; toJSON, write and isWhole use it, so they cannot
// disagree. The four lists are given as entries with their writer, apart from the rest.
ListedJSON ProjectDocument::listedJSON() const {
    ListedJSON listed;
    listed.lists = {{"rides", listLater(rides, rideJSON)},
                    {"photos", listLater(photos, photoJSON)},
                    {"activities", listLater(activities, activityJSON)},
                    {"timeline", listLater(timeline, clipJSON)}};
    JSON& json = listed.rest;
    // crossfade and transition are both written. On reading, the transition decides, so the older
    // number does not override it.
    json = {{"version", version},     {"overlay", overlay.toJSON()},       {"presetID", presetID},
            {"crossfade", crossfade}, {"transition", transition.toJSON()}, {"metrics", rawValue(metrics)}};
    putOptional(json, "compare", compare, compareJSON);
    putOptional(json, "startFade", startFade);
    putOptional(json, "endFade", endFade);
    putOptional(json, "music", music, musicJSON);
    putOptional(json, "look", look, writeRecord);
    putOptional(json, "bike", bike, writeRecord);
    return listed;
}

ProjectDocument ProjectDocument::decode(std::string_view bytes, ListCuts* cuts) {
    return fromJSON(parseJSON(bytes, mostProjectEntries), cuts);
}

// One known key is enough: {"version": 1} counts. The object test comes first, so an array or a
// bare number is turned down before its keys are looked for.
bool ProjectDocument::holdsProject(const JSON& json) {
    return json.is_object() && std::any_of(documentKeys.begin(), documentKeys.end(),
                                           [&](const char* key) { return json.contains(key); });
}

ProjectDocument ProjectDocument::fromJSON(const JSON& json, ListCuts* cuts) {
    if (cuts) {
        // `lists` is not passed to the inner call: it takes effect by being alive while the lists
        // are read. It must be made before that call and its cuts taken before it goes. The inner
        // call gets no `cuts`, so this branch runs once.
        const ListCutting lists;
        ProjectDocument document = fromJSON(json);
        *cuts = lists.cuts();
        return document;
    }
    JSONObjectReader object(json, "");
    ProjectDocument document;
    // Kept as read and written back; the reading below does not depend on it.
    object.replace("version", document.version, readInteger);
    object.replace("rides", document.rides, listReader(mostRides, readRide));
    object.replace("photos", document.photos, listReader(mostPhotos, readPhoto));
    object.replace("activities", document.activities, listReader(mostActivities, readActivity));
    object.replace("timeline", document.timeline, listReader(mostClips, readClip));
    document.compare = object.optional("compare", readCompare);
    object.replace("overlay", document.overlay, OverlayConfig::fromJSON);
    object.replace("presetID", document.presetID, boundedReader(longestName));
    object.replace("crossfade", document.crossfade, readNumber);
    // crossfade must be read before this. A file with only the older "crossfade": 0.5 gets a
    // dissolve of 0.5; with 0 or none the document keeps its default, a cut.
    if (const JSON* transition = object.find("transition"))
        document.transition = ClipTransition::fromJSON(*transition, "transition");
    else if (document.crossfade > 0)
        document.transition = ClipTransition::make(TransitionKind::dissolve, document.crossfade);
    document.startFade = object.optional("startFade", readNumber);
    document.endFade = object.optional("endFade", readNumber);
    object.replace("metrics", document.metrics, enumReader(montageMetrics));
    document.music = object.optional("music", readMusic);
    document.look = object.optional("look", readAdjust);
    document.bike = object.optional("bike", EngineProfile::fromJSON);
    return document;
}

// Edits a copy, so this document stays as it was. Paths must match the map's keys exactly, and
// those not found are left alone. Clips refer to rides and photos by index, so the timeline needs
// no change.
ProjectDocument ProjectDocument::relocating(const std::map<std::string, std::string>& paths) const {
    ProjectDocument copy = *this;
    for (auto& ride : copy.rides) {
        bool moved = false;
        for (auto& path : ride.paths)
            if (auto it = paths.find(path); it != paths.end() && it->second != path) {
                // A path mapped to itself is no move and keeps the bookmarks.
                path = it->second;
                moved = true;
            }
        // Bookmarks go by position and a single one cannot be left out, so one moved chapter drops
        // the ride's whole list; the other chapters are then found by their paths.
        if (moved) ride.bookmarks.reset();
        // A GPX file has no bookmark, so its path is all there is to change.
        if (ride.gpx)
            if (auto it = paths.find(*ride.gpx); it != paths.end()) ride.gpx = it->second;
    }
    for (auto& activity : copy.activities)
        relocate(activity.path, activity.bookmark, paths);
    for (auto& photo : copy.photos)
        relocate(photo.path, photo.bookmark, paths);
    if (copy.music) relocate(copy.music->path, copy.music->bookmark, paths);
    return copy;
}

// Shares its limit with read: 256 << 20 is 268,435,456 bytes, so an encoding that passes here is
// not too large to open again.
std::optional<format::FileStamp> ProjectDocument::write(const std::filesystem::path& file,
                                                        const EarlierNames& earlierPaths,
                                                        const std::filesystem::path& readFrom,
                                                        const ExactFile<ProjectDocument>* exact) const {
    // Read as the editor opens it: a list read to its most is the document unchanged.
    const auto read = [](const JSON& json) {
        // Passing this is what makes fromJSON shorten an overlong list instead of refusing it; the
        // notes themselves are dropped.
        ListCuts cuts;
        return fromJSON(json, &cuts);
    };
    const std::optional<format::FileStamp> written = rewriteFile(
        file, readFrom, maxBytes, *this, [this] { return listedJSON(); }, read,
        [](const ListedJSON& json, const format::ByteSink& write) {
            // A file its reader refuses would lose the whole project.
            if (!encodeWithin(json, maxBytes, write))
                throw std::length_error("it would be larger than the 256 MB a project holds; remove some of "
                                        "its rides, photos or activities");
        },
        earlierPaths, exact);
    // A clip's entry as read holds what the editor does not know; the file is
    // not known to hold nothing more than the document.
    return holdsClipEntriesAsRead() ? std::nullopt : written;
}

// Comparing the JSON is not enough: clipJSON puts a clip's unknown keys back, so a file holding
// some could still come out equal. The first test rules that out.
bool ProjectDocument::isWhole(const JSON& json) const {
    return !holdsClipEntriesAsRead() && listedJSON().equals(json);
}

// True for a clip whose entry readClip kept; copies of that clip share the same entry.
bool ProjectDocument::holdsClipEntriesAsRead() const {
    return std::any_of(timeline.begin(), timeline.end(), [](const ClipEntry& clip) { return clip.stored; });
}

// Loads the whole file, then decodes it without `cuts`, so a list longer than its most is refused
// here.
ProjectDocument ProjectDocument::read(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot open " + file.string());
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // Checked before the bytes are allocated, so a huge file costs no memory. A file of exactly
    // maxBytes passes.
    if (error || size > maxBytes) throw JSONDecodeError(file.string() + ": not a project document");
    std::string bytes(static_cast<size_t>(size), '\0');
    // Asks for the size just measured: a file that shrank in between comes up short and throws,
    // instead of leaving zero bytes at the end.
    if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot read " + file.string());
    try {
        return decode(bytes);
    } catch (const JSONDecodeError& decodeError) {
        // The decoder knows the place in the JSON but not the file, so the file's name is put in
        // front and the type stays the same.
        throw JSONDecodeError(file.string() + ": " + decodeError.what());
    }
}

} // namespace vexa
