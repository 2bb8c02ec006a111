/*
 * Makes a post with its platform's defaults, works out its status, folder name, hashtags and tags,
 * and turns it into JSON and back. Writing goes through eachPostField, which hands each key and
 * member to writePostField, where overloads choose the form by type. Reading is spelled out field
 * by field in fromJSON, so a new field needs a place on both sides. The platform is read before
 * the rest, because it decides the default templates.
 */
#include "Publish/PublishPost.h"

#include "Core/CountCap.h"
#include "Publish/PostFields.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/InternetDate.h"
#include "platform/format/UnicodeText.h"

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <unordered_set>

namespace vexa {
namespace {

// The longest file name the file systems here take, in bytes.
constexpr size_t maxFileNameBytes = 255;

// Takes the date's count as seconds. The floor rounds towards the past on both sides of the epoch:
// 12.7 gives 12 and -0.5 gives -1.
Date wholeSecond(Date date) {
    return Date(std::chrono::duration<double>(std::floor(date.time_since_epoch().count())));
}

std::string replacing(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Control characters (line breaks, tabs, NUL) have no place in a file name.
std::string withoutControls(std::string_view text) {
    std::string out;
    // Each control becomes one space, so words stay apart: "a\tb" gives "a b", and a carriage
    // return with a line feed gives two spaces. The second range covers DEL and the controls
    // U+0080 to U+009F.
    for (char32_t c : format::codePoints(text))
        format::appendUTF8(out, (c < 0x20 || (c >= 0x7F && c < 0xA0)) ? U' ' : c);
    return out;
}

// A character's first code point; an ASCII one is its byte, read as is.
char32_t firstCodePoint(std::string_view character) {
    // The character must not be empty, as front() needs a byte to read.
    const auto byte = static_cast<unsigned char>(character.front());
    return byte < 0x80 ? char32_t(byte) : format::codePoints(character).front();
}

// "#" separates too, so "#a#b" splits in two with no space between.
bool isHashtagSeparator(std::string_view character) {
    return character == "," || character == "#" || format::isWhiteSpace(firstCodePoint(character));
}

// Only the first code point decides, so a letter followed by combining accents is taken whole.
bool isHashtagCharacter(std::string_view character) {
    const char32_t first = firstCodePoint(character);
    return character == "_" || format::isLetter(first) || format::isNumber(first);
}

JSON dateJSON(Date date) {
    auto text = format::formatInternetDate(date);
    // Throwing makes the whole encoding fail, rather than writing a post whose date is silently
    // lost.
    if (!text) throw JSONEncodeError("a date outside the years 0 to 9999 cannot be written");
    return *text;
}

Date readDate(const JSON& value, const std::string& path) {
    auto date = format::parseInternetDate(readString(value, path));
    if (!date) failDecoding(path, "expected an ISO 8601 date");
    return *date;
}

// Values are lines shown in fields; keys name chapters and settings, one a clip at most.
auto textMapReader(bool* cut) {
    // The line reader is captured by value because the lambda outlives this call; `cut` is only a
    // pointer, so its flag has to outlive the lambda. Errors name the member, as in
    // "settings.visibility".
    return [line = cappedReader(longestLine, cut)](const JSON& value, const std::string& path) {
        std::map<std::string, std::string> map;
        for (const auto* member : readMembers(value, path, mostClips))
            map[member->first] = line(member->second, path + "." + member->first);
        return map;
    };
}

// The kind is the object's single key and its details are the value, so a timeline is {"timeline":
// {}}. readSource expects just this shape.
JSON sourceJSON(const PublishPost::Source& source) {
    switch (source.kind) {
    case PublishPost::Source::Kind::timeline:
        return JSON{{"timeline", JSON::object()}};
    case PublishPost::Source::Kind::clip:
        return JSON{{"clip", JSON{{"path", source.path}, {"start", source.start}, {"end", source.end}}}};
    case PublishPost::Source::Kind::compare:
        return JSON{{"compare", JSON::object()}};
    }
    return JSON{{"timeline", JSON::object()}};
}

// A field's value as "post.json" holds it.
JSON postFieldJSON(const UUID& id) {
    return id.text();
}
JSON postFieldJSON(const std::string& text) {
    return text;
}
JSON postFieldJSON(Date date) {
    return dateJSON(date);
}
JSON postFieldJSON(const PublishPost::Source& source) {
    return sourceJSON(source);
}
JSON postFieldJSON(const PlaceName& place) {
    return place.toJSON();
}
JSON postFieldJSON(const std::vector<std::string>& list) {
    return list;
}
JSON postFieldJSON(const std::vector<PublishLink>& links) {
    return writeList(links, writeRecord);
}
JSON postFieldJSON(const std::map<std::string, std::string>& map) {
    return map;
}
// Enums are written as their rawValue text, so an enum member of a post needs a rawValue overload.
// The constraint keeps other types from landing here.
template <typename Choice>
requires std::is_enum_v<Choice> JSON postFieldJSON(Choice choice) {
    return rawValue(choice);
}

// An optional member matches the overload below instead, which is the more specialised of the two.
template <typename Value> void writePostField(JSON& json, const char* key, const Value& value) {
    json[key] = postFieldJSON(value);
}
// An absent field is left out.
template <typename Value>
void writePostField(JSON& json, const char* key, const std::optional<Value>& value) {
    if (value) json[key] = postFieldJSON(*value);
}

PublishPost::Source readSource(const JSON& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    // Exactly one of the three keys has to be there: {"timeline": {}, "compare": {}} counts two
    // and fails, and {} counts none and fails too. Other keys are not counted.
    const JSON* present[] = {reader.find("timeline"), reader.find("clip"), reader.find("compare")};
    if (std::count_if(std::begin(present), std::end(present), [](const JSON* p) { return p != nullptr; }) !=
        1)
        failDecoding(path, "Invalid number of keys found, expected one.");
    if (present[0]) {
        JSONObjectReader(*present[0], reader.pathOf("timeline"));
        return PublishPost::Source::timeline();
    }
    if (present[2]) {
        JSONObjectReader(*present[2], reader.pathOf("compare"));
        return PublishPost::Source::compare();
    }
    // The clip pointer cannot be null here: one key was found, and the other two have returned.
    const JSONObjectReader clip(*present[1], reader.pathOf("clip"));
    return PublishPost::Source::clip(clip.required("path", boundedReader(longestPath)),
                                     clip.required("start", readNumber), clip.required("end", readNumber));
}

} // namespace

std::string_view rawValue(PublishPost::Status status) {
    switch (status) {
    case PublishPost::Status::draft:
        return "Draft";
    case PublishPost::Status::rendered:
        return "Rendered";
    case PublishPost::Status::posted:
        return "Posted";
    }
    return "Draft";
}

// Copies the platform's templates and hashtags into the post, so later edits touch only this post.
// A platform without presets, such as Strava, gives the post no preset ID.
PublishPost::PublishPost(std::string name, PublishPlatform platform, Source source)
    : id(UUID::random()), name(std::move(name)), platform(platform), source(std::move(source)),
      created(wholeSecond(std::chrono::system_clock::now())) {
    const PublishPlatformInfo& details = info(platform);
    if (!details.presetIDs.empty()) presetID = details.presetIDs.front();
    titleTemplate = details.defaultTitleTemplate;
    textTemplate = details.defaultTextTemplate;
    hashtags = details.defaultHashtags;
}

// Worked out from the other fields on each call. A posting date wins even when there is no video
// file.
PublishPost::Status PublishPost::status() const {
    if (postedAt) return Status::posted;
    return videoFile ? Status::rendered : Status::draft;
}

std::optional<ExportPreset> PublishPost::preset() const {
    return presetID ? ExportPreset::named(*presetID) : std::nullopt;
}

// The date comes from `created` in the computer's current time zone, not the post's own, so the
// name can change when that zone does.
std::string PublishPost::folderName(std::string_view suffix) const {
    const std::string head =
        format::formatPattern(created, "yyyy-MM-dd", "en_US_POSIX", format::currentTimeZone()) + " " +
        std::string(info(platform).title) + " – ";
    const std::string tail = withoutControls(name);
    // Only the name is shortened. "2024-05-01 YouTube – " takes 23 bytes, the dash being 3 of
    // them, so with no suffix 232 are left for the name. The min stops the unsigned subtraction
    // below from wrapping to a huge length when head and suffix alone pass 255.
    const size_t fixed = std::min(head.size() + suffix.size(), maxFileNameBytes);
    const std::string cut(format::graphemePrefix(tail, maxFileNameBytes - fixed));
    // Replacing comes last so that it covers the suffix as well. It swaps one byte for one byte,
    // so the length worked out above still holds.
    return replacing(replacing(head + cut + std::string(suffix), '/', '-'), ':', '-');
}

std::string PublishPost::hashtagText() const {
    std::string text;
    for (const std::string& hashtag : hashtags)
        text += (text.empty() ? "" : " ") + hashtag;
    return text;
}

// The user's pick wins, even an empty one. Next comes the named field's value unless it is empty,
// then the first option, or "" for free text. With no pick and "place" as "Oslo", a location gives
// "Oslo".
std::string PublishPost::setting(const PublishSetting& setting,
                                 const std::map<std::string, std::string>& fields) const {
    if (auto pick = settings.find(setting.id); pick != settings.end()) return pick->second;
    if (setting.field)
        if (auto value = fields.find(*setting.field); value != fields.end() && !value->second.empty())
            return value->second;
    return setting.options.empty() ? "" : setting.options.front();
}

// Characters that are neither separators nor allowed are dropped without ending the hashtag.
// "#Ride, ride top-speed" gives "#Ride" and "#topspeed": the second "ride" is a duplicate whatever
// its case, and the first spelling is kept.
std::vector<std::string> PublishPost::hashtagsFrom(std::string_view text) {
    std::vector<std::string> result;
    std::unordered_set<std::string> seen; // lower-cased, for duplicates
    std::string piece;
    auto finish = [&] {
        if (piece.empty()) return;
        std::string hashtag = "#" + piece;
        std::string key = format::lowercased(hashtag);
        if (seen.insert(std::move(key)).second) result.push_back(std::move(hashtag));
        piece.clear();
    };
    for (std::string_view character : format::graphemes(text)) {
        if (isHashtagSeparator(character))
            finish();
        else if (isHashtagCharacter(character))
            piece += character;
    }
    // The last hashtag has no separator after it to finish it.
    finish();
    return result;
}

// Only commas split, so spaces inside a tag stay: "a b, ,c" gives "a b" and "c". Unlike hashtags,
// duplicates are kept.
std::vector<std::string> PublishPost::tagsFrom(std::string_view text) {
    std::vector<std::string> result;
    for (std::string_view piece : format::split(text, ","))
        if (const std::string_view tag = format::trimWhiteSpace(piece); !tag.empty())
            result.emplace_back(tag);
    return result;
}

// Counts one comma between tags and two more for a tag with a space: {"a b", "cd"} is 1 + 3 + 2 +
// 2 = 8. The check for no tags keeps size() - 1 from wrapping.
std::size_t PublishPost::tagsLength(const std::vector<std::string>& tags) {
    if (tags.empty()) return 0;
    std::size_t length = tags.size() - 1;
    for (const std::string& tag : tags)
        length += format::graphemeCount(tag) + (tag.find(' ') != std::string::npos ? 2 : 0);
    return length;
}

std::string PublishPost::encoded() const {
    return encodePretty(toJSON());
}

JSON PublishPost::toJSON() const {
    JSON json = JSON::object();
    eachPostField([&](const char* key, auto member) { writePostField(json, key, this->*member); });
    return json;
}

PublishPost PublishPost::decode(std::string_view bytes, bool* cut) {
    return fromJSON(parseJSON(bytes, mostPostFileEntries), cut);
}

PublishPost PublishPost::fromJSON(const JSON& json, bool* cut) {
    // Named so that it lives until the function returns, through all the list reading below; an
    // unnamed temporary would be gone at once.
    const ListCutFlag lists(cut);
    const JSONObjectReader reader(json, "");
    PublishPost post;
    // What reaches the editor's fields, cut to what they take.
    const auto line = cappedReader(longestLine, cut);
    const auto text = cappedReader(longestText, cut);
    const auto place = [cut](const JSON& value, const std::string& path) {
        return PlaceName::fromJSON(value, path, cut);
    };
    const auto link = [cut](const JSON& value, const std::string& path) {
        return PublishLink::fromJSON(value, path, cut);
    };
    // The platform comes first: the templates' defaults depend on it.
    post.platform = reader.required("platform", enumReader(publishPlatform));
    const PublishPlatformInfo& details = info(post.platform);
    // A post stored without an id gets a new one at each read, so two reads of such a file differ.
    post.id = reader.optional("id", readUUID).value_or(UUID::random());
    post.name = reader.optional("name", line).value_or("Post");
    post.source = reader.optional("source", readSource).value_or(Source::timeline());
    // IDs and paths use boundedReader, which is not given `cut`, as a shortened one would name
    // something else. A missing preset stays missing instead of taking the platform's first.
    post.presetID = reader.optional("presetID", boundedReader(longestName));
    post.created = reader.optional("created", readDate).value_or(Date(std::chrono::system_clock::now()));
    post.scope = reader.optional("scope", enumReader(vexa::factScope)).value_or(FactScope::ride);
    const auto units = [](std::string_view raw) { return publishUnits(raw); };
    post.units = reader.optional("units", enumReader(units)).value_or(PublishUnits::imperial);
    post.placeDetail =
        reader.optional("placeDetail", enumReader(vexa::placeDetail)).value_or(PlaceDetail::area);
    post.sport = reader.optional("sport", line).value_or("Motorcycle");
    post.startPlace = reader.optional("startPlace", place);
    post.endPlace = reader.optional("endPlace", place);
    post.timeZone = reader.optional("timeZone", boundedReader(longestName));
    // Only a missing template takes the platform's default; one stored as "" stays empty.
    post.titleTemplate = reader.optional("titleTemplate", line).value_or(details.defaultTitleTemplate);
    post.textTemplate = reader.optional("textTemplate", text).value_or(details.defaultTextTemplate);
    post.text = reader.optional("text", text);
    // The platform's default hashtags are not applied here, unlike the templates above.
    reader.replace("hashtags", post.hashtags, listReader(mostPostEntries, line));
    reader.replace("tags", post.tags, listReader(mostPostEntries, line));
    reader.replace("links", post.links, listReader(mostPostEntries, link));
    reader.replace("chapterTitles", post.chapterTitles, textMapReader(cut));
    reader.replace("settings", post.settings, textMapReader(cut));
    post.notes = reader.optional("notes", text).value_or("");
    post.videoFile = reader.optional("videoFile", boundedReader(longestPath));
    post.renderedAt = reader.optional("renderedAt", readDate);
    post.renderedFrom = reader.optional("renderedFrom", boundedReader(longestPath));
    post.postedAt = reader.optional("postedAt", readDate);
    post.postURL = reader.optional("postURL", line);
    return post;
}

} // namespace vexa
