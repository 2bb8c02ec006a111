#include "Activity/ActivityFile.h"

#include "Activity/FIT.h"
#include "Activity/TrackXML.h"
#include "Project/VexaError.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <vector>

namespace vexa::ActivityFile {

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& file) {
    auto fail = [&](std::errc code) {
        throw std::filesystem::filesystem_error("cannot read activity file", file,
                                                std::make_error_code(code));
    };
    if (std::filesystem::is_directory(file)) fail(std::errc::is_a_directory);
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(errno ? static_cast<std::errc>(errno) : std::errc::io_error);
    std::vector<std::uint8_t> bytes;
    std::error_code sizeError;
    if (auto size = std::filesystem::file_size(file, sizeError); !sizeError) bytes.reserve(size);
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (in.bad()) fail(std::errc::io_error);
    return bytes;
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
    if (!activity || activity->count() < 2) throw VexaError::invalidFile(file, "no recorded samples");
    return std::move(*activity);
}

} // namespace vexa::ActivityFile
