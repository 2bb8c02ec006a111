/*
 * Names files while they are being written and clears away those a dead process left. workingName
 * joins mark, cut name, word, token and extension; isLeftoverName reads that same shape back, so
 * the two must change together or removeLeftovers misses files or deletes wrong ones.
 * removeLeftovers first asks dueForLook, which keeps a time per folder under a lock, then unlinks
 * entries that pass the checks on name, type, owner and age.
 */
#include "platform/format/Leftovers.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa::format {
namespace {

constexpr auto quietTime = std::chrono::minutes(1);

std::mutex scannedLock;
// Folder text to the time of its last granted look, guarded by scannedLock. Two spellings of one
// folder count as two.
std::map<std::string, std::chrono::steady_clock::time_point> scanned;

// True at most once a minute per folder.
bool dueForLook(const std::string& folder) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard hold(scannedLock);
    auto [found, fresh] = scanned.try_emplace(folder, now);
    if (fresh) return true;
    if (now - found->second < quietTime) return false;
    // Only a granted look moves the time; if refusals moved it too, steady calls could put the
    // next look off forever.
    found->second = now;
    return true;
}

// Between the name and the token, so a working name reads as one.
constexpr std::string_view workingWord = ".working-";
constexpr std::size_t tokenDigits = 32;
constexpr std::size_t maxFileNameBytes = 255;

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// TEXT ends in ".working-TOKEN".
bool endsInToken(std::string_view text) {
    const std::size_t ending = workingWord.size() + tokenDigits;
    if (text.size() < ending) return false;
    const std::string_view token = text.substr(text.size() - tokenDigits);
    return text.substr(text.size() - ending, workingWord.size()) == workingWord &&
           std::all_of(token.begin(), token.end(), isLowerHex);
}

// A fresh token: two writers never pick one name, and nobody types it.
std::string randomToken() {
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    while (token.size() < tokenDigits)
        for (auto bits = random(), left = 8u; left > 0; --left, bits >>= 4)
            token.push_back(digits[bits & 15]);
    return token;
}

// The start of `name` that fits in `room` bytes, not splitting a UTF-8 character.
std::string_view cut(std::string_view name, std::size_t room) {
    if (name.size() <= room) return name;
    // name[room] is the first byte left out. While it is a continuation byte the cut falls inside
    // a character: "é" with room 1 steps back to 0.
    while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
        --room;
    return name.substr(0, room);
}

} // namespace

std::string workingName(std::string_view name, std::string_view extension) {
    // With ".mp4" this is 6 + 9 + 32 + 4 = 51 bytes, which leaves 204 for the name.
    const std::size_t fixed = workingMark.size() + workingWord.size() + tokenDigits + extension.size();
    const std::size_t room = maxFileNameBytes > fixed ? maxFileNameBytes - fixed : 0;
    return std::string(workingMark)
        .append(cut(name, room))
        .append(workingWord)
        .append(randomToken())
        .append(extension);
}

bool isLeftoverName(std::string_view name) {
    if (!name.starts_with(workingMark)) return false;
    const std::string_view rest = name.substr(workingMark.size());
    if (endsInToken(rest)) return true;
    // Or an extension after the token.
    const std::size_t dot = rest.rfind('.');
    // The split is at the last dot, so an extension holding two dots would not be recognised; a
    // bare dot at the end is refused.
    return dot != std::string_view::npos && dot + 1 < rest.size() && endsInToken(rest.substr(0, dot));
}

void removeLeftovers(const std::filesystem::path& folder) {
    const std::string path = folder.empty() ? std::string(".") : folder.string();
    if (!dueForLook(path)) return;
    DIR* listing = ::opendir(path.c_str());
    if (!listing) return;
    const int descriptor = ::dirfd(listing);
    // File times are wall-clock times, so the steady clock of dueForLook cannot be compared with
    // them.
    const auto oldest = std::chrono::system_clock::now() - quietTime;
    const auto oldestSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(oldest.time_since_epoch()).count();
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!isLeftoverName(name)) continue;
        struct stat info {};
        // A symbolic link is judged itself, not its target, so it fails the regular-file test
        // below.
        if (::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime >= oldestSeconds) continue;
        ::unlinkat(descriptor, entry->d_name, 0);
    }
    ::closedir(listing);
}

} // namespace vexa::format
