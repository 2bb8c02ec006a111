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

std::string workingName(std::string_view name) {
    return std::string(workingMark).append(name);
}

bool isLeftoverName(std::string_view name) {
    return name.size() > workingMark.size() && name.starts_with(workingMark);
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
