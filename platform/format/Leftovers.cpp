#include "platform/format/Leftovers.h"

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::format {
namespace {

constexpr auto quietTime = std::chrono::minutes(1);

bool allOf(std::string_view text, bool (*accepts)(char)) {
    for (char c : text)
        if (!accepts(c)) return false;
    return true;
}

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isUUIDCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || c == '-';
}

bool isAtomicTemporary(std::string_view name) {
    // "." + NAME + "." + six characters of mkstemp's alphabet.
    if (name.size() < 9 || name.front() != '.' || name[name.size() - 7] != '.') return false;
    return allOf(name.substr(name.size() - 6), isAlphanumeric);
}

bool isMoviePartial(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return false;
    const size_t marker = name.rfind(".partial-");
    if (marker == std::string_view::npos || marker == 0) return false;
    const std::string_view rest = name.substr(marker + 9);
    const size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string_view::npos) return false;
    return allOf(rest.substr(0, dot), isDigit) && rest.size() > dot + 1 &&
           allOf(rest.substr(dot + 1), isAlphanumeric);
}

bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f');
}

bool isExportWorking(std::string_view name) {
    // "." + NAME + "." + eight hexadecimal digits + "." + extension.
    if (name.size() < 2 || name.front() != '.') return false;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot < 10 || dot + 1 == name.size()) return false;
    if (!allOf(name.substr(dot + 1), isAlphanumeric) || name[dot - 9] != '.') return false;
    return dot - 9 > 0 && allOf(name.substr(dot - 8, 8), isHex);
}

bool isCopyPart(std::string_view name) {
    constexpr std::string_view suffix = ".part";
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return false;
    const std::string_view stem = name.substr(0, name.size() - suffix.size());
    if (stem.starts_with(".receiving-"))
        return stem.size() == 11 + 36 && allOf(stem.substr(11), isUUIDCharacter);
    // A copy's part is the media file's own name, extension and all.
    const size_t dot = stem.rfind('.');
    return stem.front() != '.' && dot != std::string_view::npos && dot + 1 < stem.size();
}

std::mutex scannedLock;
std::map<std::string, std::chrono::steady_clock::time_point> scanned;

// True at most once a minute per folder.
bool dueForLook(const std::string& folder) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard hold(scannedLock);
    auto [found, fresh] = scanned.try_emplace(folder, now);
    if (fresh) return true;
    if (now - found->second < quietTime) return false;
    found->second = now;
    return true;
}

} // namespace

bool isLeftoverName(std::string_view name) {
    return isAtomicTemporary(name) || isMoviePartial(name) || isExportWorking(name) || isCopyPart(name);
}

void removeLeftovers(const std::filesystem::path& folder) {
    const std::string path = folder.empty() ? std::string(".") : folder.string();
    if (!dueForLook(path)) return;
    DIR* listing = ::opendir(path.c_str());
    if (!listing) return;
    const int descriptor = ::dirfd(listing);
    const auto oldest = std::chrono::system_clock::now() - quietTime;
    const auto oldestSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(oldest.time_since_epoch()).count();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!isLeftoverName(name)) continue;
        struct stat info {};
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime >= oldestSeconds) continue;
        ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace vexa::format
