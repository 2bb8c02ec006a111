/*
 * Makes errors whose text is composed once, at construction. The named makers fix the kind and
 * leave empty what their kind does not take, then go through one private constructor, which stores
 * the parts and calls describe on them.
 */
#include "Core/VexaError.h"

namespace vexa {
namespace {

std::string describe(VexaError::Kind kind, const std::optional<std::filesystem::path>& file,
                     const std::string& message) {
    switch (kind) {
    case VexaError::Kind::invalidFile:
        // The folder is dropped: /a/ride.mp4 with "bad header" gives "ride.mp4: bad header", and
        // no file gives "file: bad header".
        return (file ? file->filename().string() : std::string("file")) + ": " + message;
    case VexaError::Kind::noVideo:
        return (file ? file->filename().string() : std::string()) + " has no video track";
    case VexaError::Kind::noTelemetry:
        return "No GPS telemetry: " + message;
    case VexaError::Kind::alignmentFailed:
        return "Alignment failed: " + message;
    case VexaError::Kind::exportFailed:
        return "Export failed: " + message;
    }
    return message;
}

} // namespace

// describe reads the members, not the parameters, which have been moved from by then; the members
// must therefore be set before description_.
VexaError::VexaError(Kind kind, std::optional<std::filesystem::path> file, std::string message)
    : kind_(kind), file_(std::move(file)), message_(std::move(message)),
      description_(describe(kind_, file_, message_)) {}

VexaError VexaError::invalidFile(std::optional<std::filesystem::path> file, std::string message) {
    return VexaError(Kind::invalidFile, std::move(file), std::move(message));
}
VexaError VexaError::noVideo(std::filesystem::path file) {
    return VexaError(Kind::noVideo, std::move(file), {});
}
VexaError VexaError::noTelemetry(std::string message) {
    return VexaError(Kind::noTelemetry, std::nullopt, std::move(message));
}
VexaError VexaError::alignmentFailed(std::string message) {
    return VexaError(Kind::alignmentFailed, std::nullopt, std::move(message));
}
VexaError VexaError::exportFailed(std::string message) {
    return VexaError(Kind::exportFailed, std::nullopt, std::move(message));
}

} // namespace vexa
