/*
 * Rebuilds a JSON value with its object keys reversed at each level, and reads the inode and
 * modification time that tell a rewritten file from an untouched one.
 */
#include "support/OtherLayout.h"

#include <sys/stat.h>

namespace vexa::test {
namespace {

nlohmann::ordered_json reversed(const JSON& json) {
    if (json.is_array()) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const JSON& element : json)
            array.push_back(reversed(element));
        return array;
    }
    // Scalars cross to the other JSON type through their text.
    if (!json.is_object()) return nlohmann::ordered_json::parse(json.dump());
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (auto it = json.rbegin(); it != json.rend(); ++it)
        object[it.key()] = reversed(it.value());
    return object;
}

} // namespace

std::string otherLayout(const JSON& json) {
    return reversed(json).dump(4);
}

FileStamp fileStamp(const std::filesystem::path& file) {
    struct stat status {};
    // A failed stat gives node 0, so two missing files compare equal.
    if (::stat(file.c_str(), &status) != 0) return {};
    return {status.st_ino, status.st_mtim};
}

} // namespace vexa::test
