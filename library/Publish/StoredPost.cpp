#include "Publish/StoredPost.h"

#include "Core/CountCap.h"
#include "Core/KnownKeys.h"
#include "Publish/PostFields.h"

#include <map>
#include <stdexcept>
#include <type_traits>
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

// At least what a field of no text takes: its name and a number, a date,
// an id or a choice's name.
constexpr std::size_t plainFieldBytes = 128;

// At least the bytes each field's value takes in "post.json", counted from
// its texts alone: a keystroke's check reads them, it copies none.
std::size_t postFieldBound(const std::string& text) {
    return prettyTextBound(text);
}
std::size_t postFieldBound(const UUID&) {
    return plainFieldBytes;
}
std::size_t postFieldBound(Date) {
    return plainFieldBytes;
}
template <typename Choice>
requires std::is_enum_v<Choice> std::size_t postFieldBound(Choice) {
    return plainFieldBytes;
}
std::size_t postFieldBound(const PublishPost::Source& source) {
    return prettyTextBound(source.path) + 3 * plainFieldBytes; // its kind and two times
}
std::size_t postFieldBound(const PlaceName& place) {
    return place.bytesBound();
}
std::size_t postFieldBound(const PublishLink& link) {
    return link.bytesBound();
}
template <typename Value> std::size_t postFieldBound(const std::optional<Value>& value) {
    return value ? postFieldBound(*value) : 0;
}
template <typename Entry> std::size_t postFieldBound(const std::vector<Entry>& list) {
    std::size_t bytes = plainFieldBytes;
    for (const Entry& each : list)
        bytes += postFieldBound(each);
    return bytes;
}
std::size_t postFieldBound(const std::map<std::string, std::string>& map) {
    std::size_t bytes = plainFieldBytes;
    for (const auto& [key, value] : map)
        bytes += prettyTextBound(key) + prettyTextBound(value);
    return bytes;
}

} // namespace

std::string storedPostBytes(const PublishPost& post) {
    return checkedPostBytes(post.encoded());
}

std::size_t storedPostSize(const PublishPost& post) {
    return encodedPrettySize(post.toJSON());
}

std::size_t storedPostBound(const PublishPost& post) {
    std::size_t bytes = plainFieldBytes; // the braces around the fields
    eachPostField([&](const char*, auto member) { bytes += postFieldBound(post.*member); });
    return bytes;
}

bool storedPostFits(const PublishPost& post, std::size_t unknownBytes) {
    if (unknownBytes > maxStoredPostBytes) return false;
    const std::size_t room = maxStoredPostBytes - unknownBytes;
    return storedPostBound(post) <= room || storedPostSize(post) <= room;
}

namespace {

// The post a parsed "post.json" holds, and what its unknown keys add when written back.
PublishPost readParsedPost(const JSON& json, bool* cut, std::size_t* unknownBytes) {
    const KnownKeys keys;
    PublishPost post = storedPost(json, cut);
    if (unknownBytes) *unknownBytes = vexa::unknownBytes(json, keys, post.toJSON());
    return post;
}

} // namespace

PublishPost readStoredPost(std::string_view bytes, bool* cut, std::size_t* unknownBytes) {
    return readParsedPost(parseJSON(bytes, mostPostFileEntries), cut, unknownBytes);
}

PublishPost readStoredPostFile(const std::filesystem::path& file, bool* cut, std::size_t* unknownBytes) {
    return readParsedPost(parseJSONFile(file, maxStoredPostBytes, mostPostFileEntries).value, cut,
                          unknownBytes);
}

std::optional<std::string> storedPostText(const PublishPost& post,
                                          const std::optional<std::string>& present) {
    // Read as the editor shows it: a text cut to its field is the post unchanged.
    bool cut = false;
    const auto read = [&cut](const JSON& json) { return storedPost(json, &cut); };
    const std::optional<JSON> json = rewrite(present, post, post.toJSON(), read);
    if (!json) return std::nullopt;
    return checkedPostBytes(encodeWithin(*json, maxStoredPostBytes));
}

} // namespace vexa
