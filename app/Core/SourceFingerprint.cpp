/*
 * Reduces a project document to a short text that changes when the parts behind a post's video
 * change. The document is taken by value and edited freely: first what the chosen source doesn't
 * use is cleared, then media paths are shortened, then the JSON is hashed. Whatever is cleared
 * here can change in the project without changing the fingerprint.
 */
#include "app/Core/SourceFingerprint.h"

#include "platform/format/ShortestNumber.h"

#include <QCryptographicHash>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace vexa::app {

namespace {

using Kind = PublishPost::Source::Kind;

// A path inside the folder becomes the path from it; others stay full.
void nameFrom(const std::filesystem::path& folder, std::string& path) {
    if (folder.empty()) return;
    const std::filesystem::path inside =
        std::filesystem::path(path).lexically_normal().lexically_relative(folder.lexically_normal());
    // With the folder /p, /p/media/a.mp4 becomes media/a.mp4, while /q/a.mp4 would start with ".."
    // and stays full. An empty result means that no relative path exists, and "." is the folder
    // itself.
    if (inside.empty() || inside == "." || *inside.begin() == "..") return;
    path = inside.generic_string();
}

void nameMediaFrom(const std::filesystem::path& folder, ProjectDocument& document) {
    const auto name = [&](std::string& path) { nameFrom(folder, path); };
    for (auto& ride : document.rides) {
        std::for_each(ride.paths.begin(), ride.paths.end(), name);
        if (ride.gpx) name(*ride.gpx);
    }
    for (auto& photo : document.photos)
        name(photo.path);
    for (auto& activity : document.activities)
        name(activity.path);
    if (document.music) name(document.music->path);
}

} // namespace

std::string sourceFingerprint(ProjectDocument document, const PublishPost& post,
                              const std::filesystem::path& projectFolder) {
    return sourceFingerprint(std::move(document), post.presetID, post.source, projectFolder);
}

std::string sourceFingerprint(ProjectDocument document, const std::optional<std::string>& presetID,
                              const PublishPost::Source& source, const std::filesystem::path& projectFolder) {
    // No preset and an empty one count as the same.
    document.presetID = presetID.value_or("");
    // The keys of a clip's file the editor doesn't know make no video.
    for (auto& clip : document.timeline)
        clip.stored = nullptr;
    std::string suffix;
    switch (source.kind) {
    case Kind::timeline:
        // The clip ranges set on the rides belong to the other kinds, so they don't count for the
        // timeline.
        document.compare.reset();
        for (auto& ride : document.rides)
            ride.clipStart = ride.clipEnd = std::nullopt;
        break;
    case Kind::compare:
        // Here the rides keep their clip ranges, and the comparison stays.
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        break;
    case Kind::clip: {
        // Matches the first path as the document holds it, so it must run before nameMediaFrom
        // shortens the paths.
        std::erase_if(document.rides, [&](const ProjectDocument::RideEntry& ride) {
            return ride.paths.empty() || ride.paths.front() != source.path;
        });
        for (auto& ride : document.rides)
            ride.clipStart = ride.clipEnd = std::nullopt;
        document.timeline.clear();
        document.photos.clear();
        document.music.reset();
        document.compare.reset();
        auto number = [](double value) {
            std::string text = format::shortest(value);
            // Whole numbers get a decimal part, so "5" becomes "5.0"; text with a point, an
            // exponent, or the letters of inf or nan stays as it is.
            if (text.find_first_of(".eninf") == std::string::npos) text += ".0";
            return text;
        };
        // The range comes from the post, not the ride's entry: 5 to 12.5 adds "5.0-12.5".
        suffix = number(source.start) + "-" + number(source.end);
        break;
    }
    }
    nameMediaFrom(projectFolder, document);
    // Non-finite numbers as null and broken text replaced: every document has a fingerprint.
    const std::string bytes = document.toJSON().dump(2, ' ', false, JSON::error_handler_t::replace) + suffix;
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Sha256);
    // Twelve of the digest's 32 bytes, at two digits each.
    return digest.left(12).toHex().toStdString();
}

} // namespace vexa::app
