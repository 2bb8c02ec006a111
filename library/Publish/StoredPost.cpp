#include "Publish/StoredPost.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace vexa {

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

namespace {

// A post its reader would refuse is never written.
std::string checkedPostBytes(std::string bytes) {
    if (bytes.size() > maxStoredPostBytes)
        throw std::length_error("it would be larger than the 16 MB a post holds; shorten its links, chapter "
                                "titles or notes");
    return bytes;
}

PublishPost storedPost(const JSON& json, bool* cut) {
    PublishPost post = PublishPost::fromJSON(json, cut);
    if (post.videoFile && !isPlainFileName(*post.videoFile)) post.videoFile.reset();
    return post;
}

std::size_t textBound(const std::string& text) {
    return prettyTextBound(text);
}

std::size_t textBound(const std::optional<std::string>& text) {
    return text ? prettyTextBound(*text) : 0;
}

// At least the bytes of the post's "post.json", counted from its texts alone:
// a keystroke's check reads them, it copies none.
std::size_t storedPostBound(const PublishPost& post) {
    std::size_t bytes = 1024; // the numbers, dates and names of the fields
    for (const std::string* text :
         {&post.name, &post.source.path, &post.sport, &post.titleTemplate, &post.textTemplate, &post.notes})
        bytes += textBound(*text);
    for (const std::optional<std::string>* text :
         {&post.presetID, &post.timeZone, &post.text, &post.videoFile, &post.renderedFrom, &post.postURL})
        bytes += textBound(*text);
    for (const std::vector<std::string>* list : {&post.hashtags, &post.tags})
        for (const std::string& each : *list)
            bytes += textBound(each);
    for (const PublishLink& link : post.links)
        bytes += textBound(link.label) + textBound(link.url);
    for (const std::map<std::string, std::string>* map : {&post.chapterTitles, &post.settings})
        for (const auto& [key, value] : *map)
            bytes += textBound(key) + textBound(value);
    for (const std::optional<PlaceName>* place : {&post.startPlace, &post.endPlace})
        if (*place)
            for (const std::optional<std::string>* part :
                 {&(*place)->name, &(*place)->town, &(*place)->region, &(*place)->country})
                bytes += textBound(*part);
    return bytes;
}

} // namespace

std::string storedPostBytes(const PublishPost& post) {
    return checkedPostBytes(post.encoded());
}

std::size_t storedPostSize(const PublishPost& post) {
    return encodedPrettySize(post.toJSON());
}

bool storedPostFits(const PublishPost& post) {
    return storedPostBound(post) <= maxStoredPostBytes || storedPostSize(post) <= maxStoredPostBytes;
}

PublishPost readStoredPost(std::string_view bytes, bool* cut) {
    return storedPost(parseJSON(bytes, mostPostFileEntries), cut);
}

PublishPost readStoredPostFile(const std::filesystem::path& file, bool* cut) {
    return storedPost(parseJSONFile(file, maxStoredPostBytes, mostPostFileEntries).value, cut);
}

std::optional<std::string> storedPostText(const PublishPost& post,
                                          const std::optional<std::string>& present) {
    // Read as the editor shows it: a text cut to its field is the post unchanged.
    bool cut = false;
    const auto read = [&cut](const JSON& json) { return storedPost(json, &cut); };
    const std::optional<JSON> json = rewrite(present, post, post.toJSON(), read);
    if (!json) return std::nullopt;
    return checkedPostBytes(encodePretty(*json));
}

} // namespace vexa
