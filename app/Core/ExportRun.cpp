#include "app/Core/ExportRun.h"

#include "Core/ErrorText.h"
#include "Core/VexaError.h"
#include "Render/Exporter.h"
#include "app/Core/ExportFileName.h"

#include <optional>
#include <stdexcept>

namespace vexa::app {
namespace {

// `text` with every `hidden` as `shown`.
void replaceAll(std::string& text, const std::string& hidden, const std::string& shown) {
    for (size_t at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at + shown.size()))
        text.replace(at, hidden.size(), shown);
}

// The failure under way, telling of the movie the rider asked for, `asked`,
// where it told of the hidden file written in its place.
[[noreturn]] void rethrowNaming(const std::filesystem::path& working, const std::filesystem::path& asked) {
    const std::exception_ptr error = std::current_exception();
    auto named = [&](std::string text) {
        // The whole path first, so the name alone then finds only what is left.
        replaceAll(text, working.string(), asked.string());
        replaceAll(text, working.filename().string(), asked.filename().string());
        return text;
    };
    const std::string text = describe(error).value_or(std::string());
    if (isCancellation(error) || named(text) == text) std::rethrow_exception(error);
    try {
        std::rethrow_exception(error);
    } catch (const VexaError& failure) {
        if (failure.kind() == VexaError::Kind::exportFailed)
            throw VexaError::exportFailed(named(failure.message()));
    } catch (...) {
    }
    throw std::runtime_error(named(text));
}

} // namespace

QString ExportRun::perform(std::stop_token stop, const Progress& progress) const {
    std::optional<std::filesystem::path> working;
    try {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const BuiltComposition built = make(preset, stop);
        throwIfStopped(stop);
        working = ExportFileName::workingPath(folder, stem);
        (write ? write : Write(&Exporter::exportMovie))(built, preset, *working, stop, progress);
        throwIfStopped(stop);
        return QString::fromStdString(ExportFileName::claim(*working, folder, stem).string());
    } catch (...) {
        if (!working) throw;
        std::error_code ignored;
        std::filesystem::remove(*working, ignored);
        rethrowNaming(*working, ExportFileName::freePath(folder, stem));
    }
}

} // namespace vexa::app
