#pragma once

#include "Activity/ActivityAlignment.h"
#include "Align/RideAlignment.h"
#include "Align/SyncMark.h"
#include "Audio/MusicSettings.h"
#include "Core/Bookmark.h"
#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "Engine/EngineProfile.h"
#include "Render/ClipTransition.h"
#include "Render/CompareMode.h"
#include "Render/FramingSet.h"
#include "Render/ImageAdjustments.h"
#include "Render/MontageMetrics.h"
#include "Widgets/OverlayConfig.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The saved form of a project. Entries name media by absolute path plus an
// optional bookmark, and each other by index; the document never follows an
// index nor reads a media file. Equal documents encode to identical bytes.
struct ProjectDocument {
    struct RideEntry {
        std::vector<std::string> paths;                     // chapter files in order
        std::optional<std::vector<BookmarkData>> bookmarks; // bookmark i belongs to path i; may be shorter
        std::optional<std::string> gpx;
        double gpxOffset = 0;
        std::optional<double> clipStart;
        std::optional<double> clipEnd;
        std::optional<FramingSet> framings;
        std::optional<int64_t> activity; // index into activities
        std::optional<ActivityAlignment> alignment;
        std::optional<double> clockCorrection;
        std::optional<ImageAdjustments> adjust;

        // One location per path: its bookmark's file when that resolves, else the path.
        std::vector<std::filesystem::path> urls() const;

        bool operator==(const RideEntry&) const = default;
    };

    struct ActivityEntry {
        std::string path;
        std::optional<BookmarkData> bookmark;
        std::optional<double> timeShift;

        std::filesystem::path url() const { return Bookmark::location(path, bookmark); }
        bool operator==(const ActivityEntry&) const = default;
    };

    struct PhotoEntry {
        std::string path;
        std::optional<BookmarkData> bookmark;
        std::optional<double> duration;
        std::optional<bool> slowZoom;
        std::optional<FramingSet> framings;
        std::optional<ImageAdjustments> adjust;

        std::filesystem::path url() const { return Bookmark::location(path, bookmark); }
        bool operator==(const PhotoEntry&) const = default;
    };

    // One timeline clip; the application sets exactly one of ride and photo.
    struct ClipEntry {
        std::optional<int64_t> ride;  // index into rides
        std::optional<int64_t> photo; // index into photos
        double start = 0;             // source seconds; 0 for a photo
        double end = 0;               // source seconds; a photo's length
        std::optional<FramingSet> framings;
        std::optional<bool> slowZoom;
        std::optional<ClipTransition> transition; // absent: the document's transition
        // The entry as read, whose keys this editor does not know are written
        // back with the clip however it is edited: a clip has no name to be
        // found by in the file. Not part of what the clip is.
        std::shared_ptr<const JSON> stored = nullptr;

        static ClipEntry rideClip(int64_t ride, double start, double end,
                                  std::optional<FramingSet> framings = {},
                                  std::optional<ClipTransition> transition = {});
        static ClipEntry photoClip(int64_t photo, double duration, std::optional<FramingSet> framings,
                                   bool slowZoom, std::optional<ClipTransition> transition = {});

        double duration() const { return end - start; }
        bool operator==(const ClipEntry& other) const;
    };

    struct CompareEntry {
        std::optional<int64_t> a; // index into rides
        std::optional<int64_t> b;
        CompareMode mode = CompareMode::race;
        std::vector<std::string> names = {"A", "B"};
        std::optional<RideAlignment::Method> sync;
        std::optional<std::vector<SyncMark>> marks;
        std::optional<std::vector<FramingSet>> framings; // ride A's, then ride B's
        std::optional<std::string> layout;

        bool operator==(const CompareEntry&) const = default;
    };

    struct MusicEntry {
        std::string path;
        std::optional<BookmarkData> bookmark;
        MusicSettings settings;

        std::filesystem::path url() const { return Bookmark::location(path, bookmark); }
        bool operator==(const MusicEntry&) const = default;
    };

    int64_t version = 1;
    std::vector<RideEntry> rides;
    std::vector<PhotoEntry> photos;
    std::vector<ActivityEntry> activities;
    std::vector<ClipEntry> timeline;
    std::optional<CompareEntry> compare;
    OverlayConfig overlay;
    std::string presetID = "youtube-1080p";
    double crossfade = 0; // older form of the default transition
    ClipTransition transition = ClipTransition::cut;
    std::optional<double> startFade;
    std::optional<double> endFade;
    MontageMetrics metrics = MontageMetrics::perClip;
    std::optional<MusicEntry> music;
    std::optional<ImageAdjustments> look;
    std::optional<EngineProfile> bike;

    // Pretty-printed JSON with sorted keys; throws JSONEncodeError for a
    // non-finite number.
    std::string encoded() const;
    // The record as JSON, unchecked: non-finite numbers and text as held.
    JSON toJSON() const;
    // The same, its lists made an entry at a time as it is written.
    ListedJSON listedJSON() const;
    // Throws JSONDecodeError naming the path of keys to the offending value.
    // Given `cuts`, a list longer than its most is read to its most and noted
    // there; without it, that list is refused.
    static ProjectDocument decode(std::string_view bytes, ListCuts* cuts = nullptr);
    static ProjectDocument fromJSON(const JSON& json, ListCuts* cuts = nullptr);
    // An object holding at least one of the document's keys: other JSON
    // (settings, a post, {"hello": 1}) would read as an empty project.
    static bool holdsProject(const JSON& json);

    // A copy whose media paths found in the map point at their new files;
    // bookmarks of moved files are dropped.
    ProjectDocument relocating(const std::map<std::string, std::string>& paths) const;

    // The largest project file read. A project is a few kilobytes, but its
    // lists at their most, of paths as long as Linux takes, are gigabytes: a
    // larger one is not written (write).
    static constexpr std::uintmax_t maxBytes = std::uintmax_t(256) << 20;

    // Writes the encoding atomically: a temporary file in the same folder,
    // flushed, then renamed over `file`. A failed save leaves the old file.
    // A file that reads as this document, however laid out, is left as it
    // is; keys this editor does not know stay in the file. Throws
    // std::length_error, in words the rider reads, for an encoding larger
    // than maxBytes. `earlierPaths` names the files of entries an edit moved
    // (a copy's original, by the copy): those keep their unknown keys too.
    // `readFrom`, when given, is the file the document was read from: written
    // somewhere new (Save As, a loose file into its folder), it keeps the keys
    // of that file, not of the one at `file`, and a document unchanged takes
    // its bytes as they are. Given `exact`, the file read from as last known,
    // it is read again only when it has changed since. What `file` now is,
    // when it holds this document and nothing more.
    std::optional<format::FileStamp> write(const std::filesystem::path& file,
                                           const EarlierNames& earlierPaths = {},
                                           const std::filesystem::path& readFrom = {},
                                           const ExactFile<ProjectDocument>* exact = nullptr) const;
    // Whether `json`, read, is this document and holds nothing more: written
    // back, it would hold exactly what it held.
    bool isWhole(const JSON& json) const;
    // Whether a timeline clip carries its entry as read (ClipEntry::stored).
    bool holdsClipEntriesAsRead() const;
    static ProjectDocument read(const std::filesystem::path& file);

    bool operator==(const ProjectDocument&) const = default;
};

} // namespace vexa
