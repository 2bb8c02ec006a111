#pragma once

#include "Core/Job.h"
#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"

#include <QString>
#include <filesystem>
#include <functional>
#include <stop_token>

namespace vexa::app {

// One export, as every workspace asks for it: the opener's builder, then the
// movie writer into a hidden working file, then the file moved to a free name.
// Start it through JobList::startExport, which runs it as a long job the model
// owns. No failure or cancellation leaves a file behind.
struct ExportRun {
    using Make = std::function<BuiltComposition(const ExportPreset&, std::stop_token)>;
    using Write = std::function<void(const BuiltComposition&, const ExportPreset&,
                                     const std::filesystem::path&, std::stop_token, const Progress&)>;

    QString title;  // what is exported, as the job shows it
    QString source; // the view that asked, so it finds its job again
    ExportPreset preset;
    std::filesystem::path folder; // made when missing
    QString stem;                 // the file name's start, without a number or extension
    Make make;                    // called off the main thread; may throw
    Write write;                  // the library exporter when empty
    // On the main thread once the movie is in place, whether or not a view watches.
    std::function<void(const QString& path)> exported;

    // Builds and writes the movie; returns its path. Throws Cancelled when
    // stopped and the failure otherwise, having removed the working file.
    QString perform(std::stop_token stop, const Progress& progress) const;
};

} // namespace vexa::app
