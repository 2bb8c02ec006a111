#include "Publish/PublishLibrary.h"

#include "platform/format/AtomicFile.h"
#include "platform/format/ReadHandle.h"

#include <stdexcept>
#include <system_error>

namespace vexa {
namespace {

JSON hashtagSetJSON(const PublishLibrary::HashtagSet& set) {
    return JSON{{"name", set.name}, {"hashtags", set.hashtags}};
}

PublishLibrary::HashtagSet readHashtagSet(const JSON& value, const std::string& path) {
    const JSONObjectReader reader(value, path);
    return PublishLibrary::HashtagSet{reader.required("name", readString),
                                      reader.required("hashtags", readStrings)};
}

// A free name beside the file for the copy of an unreadable library.
std::filesystem::path backupName(const std::filesystem::path& file) {
    const std::string stem = file.stem().string() + " (unreadable)";
    const std::string extension = file.extension().string();
    std::filesystem::path candidate = file.parent_path() / (stem + extension);
    for (int number = 2; std::filesystem::exists(candidate); ++number)
        candidate = file.parent_path() / (stem + " " + std::to_string(number) + extension);
    return candidate;
}

} // namespace

std::string PublishLibrary::encoded() const {
    JSON sets = JSON::array();
    for (const auto& set : hashtagSets)
        sets.push_back(hashtagSetJSON(set));
    JSON linkList = JSON::array();
    for (const auto& link : links)
        linkList.push_back(link.toJSON());
    return encodePretty(JSON{{"hashtagSets", sets}, {"links", linkList}});
}

PublishLibrary PublishLibrary::decode(std::string_view bytes) {
    const JSON json = parseJSON(bytes);
    const JSONObjectReader reader(json, "");
    PublishLibrary library;
    reader.replace("hashtagSets", library.hashtagSets, [](const JSON& value, const std::string& path) {
        return readList(value, path, readHashtagSet);
    });
    reader.replace("links", library.links, [](const JSON& value, const std::string& path) {
        return readList(value, path, PublishLink::fromJSON);
    });
    return library;
}

PublishLibrary PublishLibraryFile::load() {
    readError_.reset();
    std::error_code error;
    if (!std::filesystem::exists(file_, error) && !error) return PublishLibrary();
    try {
        const format::ReadHandle handle(file_);
        if (handle.length() > maxBytes) throw JSONDecodeError("too large for a publish library");
        const auto bytes = handle.read(0, handle.length());
        return PublishLibrary::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception& failure) {
        readError_ = file_.string() + ": " + failure.what();
        return PublishLibrary();
    }
}

void PublishLibraryFile::save(const PublishLibrary& library) {
    const std::string bytes = library.encoded();
    if (readError_ && std::filesystem::exists(file_)) {
        const std::filesystem::path copy = backupName(file_);
        std::error_code error;
        std::filesystem::copy_file(file_, copy, std::filesystem::copy_options::none, error);
        if (error)
            throw std::runtime_error("cannot save " + file_.string() +
                                     ": the unreadable library could not be kept (" + error.message() + ")");
        backup_ = copy;
    }
    format::writeFileAtomically(file_, bytes);
    readError_.reset();
}

} // namespace vexa
