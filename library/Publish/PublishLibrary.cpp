#include "Publish/PublishLibrary.h"

#include "Core/CountCap.h"
#include "platform/format/AtomicFile.h"

#include <stdexcept>
#include <system_error>

namespace vexa {
namespace {

JSON hashtagSetJSON(const PublishLibrary::HashtagSet& set) {
    return JSON{{"name", set.name}, {"hashtags", set.hashtags}};
}

auto hashtagSetReader(bool* cut) {
    return [cut](const JSON& value, const std::string& path) {
        const JSONObjectReader reader(value, path);
        const auto line = cappedReader(longestLine, cut);
        return PublishLibrary::HashtagSet{reader.required("name", line),
                                          reader.required("hashtags", listReader(mostFew, line))};
    };
}

// The names beside the file for a copy of it: "NAME (label).json", then
// "NAME (label) 2.json", " 3"…
format::CopyNames copyNames(const std::filesystem::path& file, std::string_view label) {
    return [file, stem = file.stem().string() + " (" + std::string(label) + ")"](int n) {
        return file.parent_path() /
               (stem + (n > 1 ? " " + std::to_string(n) : "") + file.extension().string());
    };
}

// A free name beside the file for the copy of an unreadable library.
std::filesystem::path backupName(const std::filesystem::path& file, std::string_view label) {
    const format::CopyNames names = copyNames(file, label);
    int number = 1;
    while (std::filesystem::exists(names(number)))
        ++number;
    return names(number);
}

} // namespace

std::string PublishLibrary::encoded() const {
    return encodePretty(JSON{{"hashtagSets", writeList(hashtagSets, hashtagSetJSON)},
                             {"links", writeList(links, writeRecord)}});
}

PublishLibrary PublishLibrary::decode(std::string_view bytes, bool* cut) {
    const ListCutFlag lists(cut);
    const JSON json = parseJSON(bytes, mostLibraryEntries);
    const JSONObjectReader reader(json, "");
    PublishLibrary library;
    const auto link = [cut](const JSON& value, const std::string& path) {
        return PublishLink::fromJSON(value, path, cut);
    };
    reader.replace("hashtagSets", library.hashtagSets, listReader(mostPostEntries, hashtagSetReader(cut)));
    reader.replace("links", library.links, listReader(mostPostEntries, link));
    return library;
}

PublishLibrary PublishLibraryFile::load() {
    readError_.reset();
    read_ = true;
    cut_ = false;
    std::error_code error;
    if (!std::filesystem::exists(file_, error) && !error) return PublishLibrary();
    try {
        return PublishLibrary::decode(format::readWholeFile(file_, maxBytes), &cut_);
    } catch (const JSONDecodeError& failure) {
        readError_ = file_.string() + ": " + failure.what();
    } catch (const std::exception& failure) {
        readError_ = failure.what(); // names the file already
    }
    return PublishLibrary();
}

format::KeptCopy PublishLibraryFile::keepWhole() {
    try {
        const format::KeptCopy kept = format::keepCopy(file_, copyNames(file_, "whole"));
        backup_ = kept.path;
        return kept;
    } catch (const format::CopyError&) {
        read_ = false; // the next save keeps it first
        throw;
    }
}

std::filesystem::path PublishLibraryFile::setAside() {
    const std::filesystem::path copy = backupName(file_, "unreadable");
    std::error_code error;
    std::filesystem::rename(file_, copy, error);
    if (error)
        throw std::runtime_error("cannot keep " + file_.string() + " as " + copy.filename().string() + ": " +
                                 error.message());
    backup_ = copy;
    readError_.reset();
    return copy;
}

void PublishLibraryFile::save(const PublishLibrary& library) {
    const std::string bytes = library.encoded();
    if (bytes.size() > maxBytes)
        throw std::length_error("they would be larger than the 16 MB the library holds; remove or shorten "
                                "some of them");
    if ((readError_ || !read_) && std::filesystem::exists(file_)) {
        try {
            backup_ = format::keepCopy(file_, copyNames(file_, readError_ ? "unreadable" : "earlier")).path;
        } catch (const format::CopyError& failure) {
            throw std::runtime_error(
                "cannot save " + file_.string() +
                " before a copy of the library already there is kept: " + failure.reason);
        }
    }
    format::writeFileAtomically(file_, bytes);
    readError_.reset();
    read_ = true;
}

} // namespace vexa
