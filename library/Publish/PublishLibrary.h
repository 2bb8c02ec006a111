#pragma once

#include "Core/JSONCoding.h"
#include "Publish/PublishLink.h"
#include "platform/format/AtomicFile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The hashtag sets and saved links the user keeps for every project's posts.
struct PublishLibrary {
    // A named list of hashtags; its name is its identity.
    struct HashtagSet {
        std::string name;
        std::vector<std::string> hashtags;

        // At least the bytes the set takes in its file, counted without
        // encoding it: a keystroke's check reads it.
        std::size_t bytesBound() const;
        // {"name", "hashtags"}.
        JSON toJSON() const;
        // Throws JSONDecodeError for a set without its name or hashtags; a
        // text longer than its field takes is cut, and sets `cut` when given.
        static HashtagSet fromJSON(const JSON& value, const std::string& path, bool* cut = nullptr);

        bool operator==(const HashtagSet&) const = default;
    };

    std::vector<HashtagSet> hashtagSets;
    std::vector<PublishLink> links;

    // Pretty-printed JSON with sorted keys; throws JSONEncodeError.
    std::string encoded() const;
    // The bytes of encoded(), counted without making them.
    std::size_t encodedSize() const;
    // Whether encoded() takes at most `bytes` (the file's most less what its
    // unknown keys take): a library well below it is told
    // from its texts' lengths, encoding nothing.
    bool fits(std::size_t bytes) const;
    JSON toJSON() const;
    // Throws JSONDecodeError: a set without its name or hashtags, or a value of
    // the wrong type, fails the whole library. A text longer than its field
    // takes is cut, and sets `cut` when given; a list longer than its most
    // (CountCap.h) is cut too when `cut` is given, setting it, and refused
    // when not.
    static PublishLibrary decode(std::string_view bytes, bool* cut = nullptr);
    static PublishLibrary fromJSON(const JSON& json, bool* cut = nullptr);

    bool operator==(const PublishLibrary&) const = default;
};

// "Publish Library.json" in the projects folder. A file that exists but does
// not read, or was never read through this object, is never overwritten as it
// stands: the first save keeps a copy of it beside the file, so nothing the
// user made is lost to a library written over it.
class PublishLibraryFile {
  public:
    static constexpr std::string_view fileName = "Publish Library.json";
    // Larger files are no library. Its lists and fields take more (1,000
    // links of two 10,000-character lines, at up to 6 bytes a character: over
    // 100 MB), so a library past it is not saved (save() throws).
    static constexpr std::uintmax_t maxBytes = 16u << 20;

    explicit PublishLibraryFile(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& path() const { return file_; }

    // The library in the file; the empty library when there is no file. A
    // file that fails to read also gives the empty library, and its error,
    // which names the file, is kept in readError() until a save has backed it up.
    PublishLibrary load();
    const std::optional<std::string>& readError() const { return readError_; }
    // Whether the library read had text cut to what its fields take, lists
    // read to their most, or records read past some of their members.
    bool wasCut() const { return cut_; }
    // The records of the file read that its parse read past some members of.
    ReadPast readPast() const { return readPast_; }
    // What the keys this editor does not know in the file read add to the
    // library's bytes when written back.
    std::size_t unknownBytes() const { return unknownBytes_; }
    // Copies the file as it was beside it, so a cut text saved later loses
    // nothing, unless a copy there already holds the same bytes; where it is.
    // Throws format::CopyError when it cannot copy, and the next save then
    // copies it first.
    format::KeptCopy keepWhole();
    // Moves an unreadable file aside, under the name save() would copy it
    // to, so that the library starts empty and nothing is lost; where it
    // went. Throws format::CopyError naming the file when it cannot move.
    std::filesystem::path setAside();
    // Where the copy of an unreadable file went, once one was made.
    const std::optional<std::filesystem::path>& backup() const { return backup_; }

    // Writes the library atomically, first copying an unreadable file to
    // "Publish Library.json.unreadable" and one never read to "Publish
    // Library.json.earlier" ("2", "3", … when taken; none when a copy there,
    // or under the names copies took before, already holds the same bytes). Throws std::runtime_error naming
    // the file when the copy or the write fails, std::length_error when the
    // library is larger than maxBytes; the file is then left as it was.
    // A file read here that holds this library, however laid out, is not
    // written again; keys this editor does not know stay in it.
    void save(const PublishLibrary& library);

  private:
    std::filesystem::path file_;
    std::optional<std::string> readError_;
    std::optional<std::filesystem::path> backup_;
    bool read_ = false; // loaded or written here
    bool cut_ = false;
    ReadPast readPast_;
    std::size_t unknownBytes_ = 0;
};

} // namespace vexa
