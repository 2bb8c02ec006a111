#pragma once

#include "Core/Job.h"
#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "Render/Exporter.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

namespace vexa::app {

// One export at a time, off the main thread: the opener's builder, then the
// movie writer into a hidden working file, then the file moved to a free name.
// Reports reach the main thread queued and tagged with their run, so a report
// of a run that was cancelled, failed or replaced changes nothing. No failure
// or cancellation leaves a file behind.
class ExportRun : public QObject {
    Q_OBJECT

  public:
    using Make = std::function<BuiltComposition(const ExportPreset&, std::stop_token)>;
    using Write = std::function<void(const BuiltComposition&, const ExportPreset&,
                                     const std::filesystem::path&, std::stop_token, const Progress&)>;

    // `write` is the library exporter unless a test gives its own.
    explicit ExportRun(Make make, Write write = {}, QObject* parent = nullptr);
    // Stops a running export; its worker removes what it wrote.
    ~ExportRun() override;

    // Starts exporting into `folder` (made when missing) under `stem`'s first
    // free name. Does nothing while an export runs.
    void start(const ExportPreset& preset, const std::filesystem::path& folder, const QString& stem);
    // Stops the running export; `cancelled` follows once nothing runs.
    void cancel();
    bool isRunning() const { return running_ != nullptr; }
    // Takes effect from the next start.
    void setWrite(Write write) { write_ = write ? std::move(write) : Write(&Exporter::exportMovie); }

  signals:
    void progressed(double fraction);
    void succeeded(const QString& path);
    void failed(const QString& message);
    void cancelled();

  private:
    struct Job;
    void finish(const std::shared_ptr<Job>& job);

    Make make_;
    Write write_;
    std::shared_ptr<Job> running_;
};

} // namespace vexa::app
