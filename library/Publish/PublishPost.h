#pragma once

#include "Core/Date.h"
#include "Core/JSONCoding.h"
#include "Core/UUID.h"
#include "Publish/PlaceName.h"
#include "Publish/PublishChoices.h"
#include "Publish/PublishLink.h"
#include "Publish/PublishPlatform.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// One prepared post for one platform. Stored as "post.json" in the post's
// folder; its readable form "post.txt" comes from plainText.
struct PublishPost {
    // What the post's video is made of.
    struct Source {
        enum class Kind { timeline, clip, compare };
        Kind kind = Kind::timeline;
        // A clip only: the ride's first chapter file and its In and Out in seconds.
        std::string path;
        double start = 0;
        double end = 0;

        static Source timeline() { return {}; }
        static Source clip(std::string path, double start, double end) {
            return {Kind::clip, std::move(path), start, end};
        }
        static Source compare() { return {Kind::compare, {}, 0, 0}; }

        bool operator==(const Source& other) const {
            return kind == other.kind &&
                   (kind != Kind::clip || (path == other.path && start == other.start && end == other.end));
        }
    };

    enum class Status { draft, rendered, posted };

    UUID id;
    std::string name;
    PublishPlatform platform = PublishPlatform::youtube;
    Source source;
    std::optional<std::string> presetID;
    Date created;
    FactScope scope = FactScope::ride;
    PublishUnits units = PublishUnits::imperial;
    PlaceDetail placeDetail = PlaceDetail::area;
    std::string sport = "Motorcycle";
    std::optional<PlaceName> startPlace;
    std::optional<PlaceName> endPlace;
    std::optional<std::string> timeZone;
    std::string titleTemplate;
    std::string textTemplate;
    std::optional<std::string> text; // hand-edited text; none while it follows textTemplate
    std::vector<std::string> hashtags;
    std::vector<std::string> tags;
    std::vector<PublishLink> links;
    std::map<std::string, std::string> chapterTitles; // keyed by chapter number from 1
    std::map<std::string, std::string> settings;      // keyed by PublishSetting::id
    std::string notes;
    std::optional<std::string> videoFile;
    std::optional<Date> renderedAt;
    std::optional<std::string> renderedFrom;
    std::optional<Date> postedAt;
    std::optional<std::string> postURL;

    // A new post with a fresh id, created now (to the whole second), the
    // platform's first preset, templates and hashtags.
    PublishPost(std::string name, PublishPlatform platform, Source source);

    Status status() const;
    // The built-in export preset of presetID; none without one.
    std::optional<ExportPreset> preset() const;
    // "2026-03-01 YouTube – Name" in the system's time zone, with "/" and ":"
    // as "-". Control characters become spaces and the name is cut on a
    // character boundary so the whole, `suffix` included, stays a valid file
    // name of 255 bytes.
    std::string folderName(std::string_view suffix = {}) const;
    std::string hashtagText() const;
    // The value shown for a platform setting: the post's own pick (even ""),
    // else its field's non-empty value, else the first option, else "".
    std::string setting(const PublishSetting& setting,
                        const std::map<std::string, std::string>& fields) const;

    // Typed text to clean hashtags: letters, numbers and "_" only, the first
    // form of a duplicate (compared without letter case) kept.
    static std::vector<std::string> hashtagsFrom(std::string_view text);
    // Comma-separated tags, trimmed, empty ones dropped.
    static std::vector<std::string> tagsFrom(std::string_view text);
    // Characters the tags take in YouTube's tags field (publishTagsLimit).
    static std::size_t tagsLength(const std::vector<std::string>& tags);

    // The stored form: pretty JSON, sorted keys, absent fields left out, dates
    // in whole seconds UTC. Throws JSONEncodeError (a non-finite clip time).
    std::string encoded() const;
    // The stored form as JSON; only encoded() refuses a non-finite number.
    JSON toJSON() const;
    // Throws JSONDecodeError naming the path of keys to what does not read.
    // A text longer than its field takes is cut, and sets `cut` when given;
    // a list longer than its most (CountCap.h) is cut too when `cut` is
    // given, setting it, and refused when not.
    static PublishPost decode(std::string_view bytes, bool* cut = nullptr);
    static PublishPost fromJSON(const JSON& json, bool* cut = nullptr);

    // The text of "post.txt": heading, title, text, tags, the platform's
    // settings, when it was posted and notes, one blank line between blocks.
    std::string plainText(const std::string& title, const std::string& text,
                          const std::map<std::string, std::string>& fields) const;

    bool operator==(const PublishPost&) const = default;

  private:
    PublishPost() = default;
};

std::string_view rawValue(PublishPost::Status status);

} // namespace vexa
