#include "platform/format/Leftovers.h"

#include <algorithm>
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

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLowerHex(char c) {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f');
}

bool isMadeOf(std::string_view text, bool (*allowed)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

// A non-empty NAME, then `ending`.
bool endsAs(std::string_view text, std::string_view ending) {
    return text.size() > ending.size() && text.ends_with(ending);
}

// A non-empty NAME, a dot, then `length` characters that `allowed` takes.
bool endsInToken(std::string_view text, size_t length, bool (*allowed)(char)) {
    return text.size() > length + 1 && text[text.size() - length - 1] == '.' &&
           isMadeOf(text.substr(text.size() - length), allowed);
}

// NAME.XXXXXX: the atomic writer's temporary, six random letters and digits.
bool isAtomicWrite(std::string_view rest) {
    return endsInToken(rest, 6, isLetterOrDigit);
}

// NAME.partial-N or NAME.partial-N.EXT: a movie until it is finished.
bool isPartialMovie(std::string_view rest) {
    constexpr std::string_view marker = ".partial-";
    const size_t at = rest.rfind(marker);
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view after = rest.substr(at + marker.size());
    const size_t dot = after.find('.');
    if (dot == std::string_view::npos) return isMadeOf(after, isAsciiDigit);
    const std::string_view extension = after.substr(dot + 1);
    return isMadeOf(after.substr(0, dot), isAsciiDigit) && !extension.empty() &&
           extension.find('.') == std::string_view::npos;
}

// NAME.HHHHHHHH.mp4: an export before it takes its free name.
bool isExportWorking(std::string_view rest) {
    constexpr std::string_view extension = ".mp4";
    return endsAs(rest, extension) &&
           endsInToken(rest.substr(0, rest.size() - extension.size()), 8, isLowerHex);
}

// NAME.part: a copy of media or a Photos copy until it takes its name.
bool isPartialCopy(std::string_view rest) {
    return endsAs(rest, ".part");
}

// N.tile.partN: a map tile on its way into the cache.
bool isPartialTile(std::string_view rest) {
    constexpr std::string_view marker = ".tile.part";
    const size_t at = rest.find(marker);
    return at != std::string_view::npos && isMadeOf(rest.substr(0, at), isAsciiDigit) &&
           isMadeOf(rest.substr(at + marker.size()), isAsciiDigit);
}

} // namespace

std::string workingName(std::string_view name) {
    return std::string(workingMark).append(name);
}

bool isLeftoverName(std::string_view name) {
    if (!name.starts_with(workingMark)) return false;
    const std::string_view rest = name.substr(workingMark.size());
    return isAtomicWrite(rest) || isPartialMovie(rest) || isExportWorking(rest) || isPartialCopy(rest) ||
           isPartialTile(rest);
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
