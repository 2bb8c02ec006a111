/*
 * Reads an activity file into memory in one go and picks the decoder by the lowercased extension
 * alone, not by content. System errors surface as filesystem errors carrying the errno code, while
 * an unknown extension or too few rows is reported as an invalid file. The file is read before the
 * extension is judged, so an unreadable file with a foreign extension gives the read error.
 */
#include "Activity/ActivityFile.h"

#include "Activity/FIT.h"
#include "Activity/TrackXML.h"
#include "Core/VexaError.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vexa::ActivityFile {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // Only ASCII letters change, so the result does not depend on the locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& file) {
    auto fail = [&](int code) {
        throw std::filesystem::filesystem_error("cannot read activity file", file,
                                                std::error_code(code, std::generic_category()));
    };
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) fail(errno);
    // Closes the descriptor on every way out, including the throws below and a failed allocation.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) fail(errno);
    // Opening a directory read-only can succeed, so it is turned away here.
    if (S_ISDIR(info.st_mode)) fail(EISDIR);
    std::vector<std::uint8_t> bytes;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grows meanwhile still fits.
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived, so it is tried again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail(errno);
        if (count == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
}

} // namespace

const std::set<std::string>& extensions() {
    static const std::set<std::string> all = {"fit", "gpx", "tcx"};
    return all;
}

bool isActivityFile(const std::filesystem::path& file) {
    return extensions().contains(lowerExtension(file));
}

Activity load(const std::filesystem::path& file) {
    std::string name = file.stem().string();
    const std::vector<std::uint8_t> bytes = readAll(file);
    const std::string extension = lowerExtension(file);
    std::optional<Activity> activity;
    if (extension == "fit")
        activity = FIT::decode(bytes, std::move(name));
    else if (extension == "gpx" || extension == "tcx")
        activity = TrackXML::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), std::move(name));
    else
        throw VexaError::invalidFile(file, "not a FIT, GPX or TCX file");
    // Counts rows after merging: two points with the same time make one row and are rejected.
    if (!activity || activity->count() < 2) throw VexaError::invalidFile(file, "no recorded samples");
    return std::move(*activity);
}

} // namespace vexa::ActivityFile
