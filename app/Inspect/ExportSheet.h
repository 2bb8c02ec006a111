#pragma once

#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "app/Inspect/ExportRun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace vexa::app {

class AppModel;
class PresetCard;

// What the sheet reads and writes of the open project.
struct ExportTarget {
    std::function<QString()> presetID;             // the project's preset, read each time the sheet shows
    std::function<std::filesystem::path()> folder; // where exports go now
    std::function<void()> exported;                // one more movie in that folder

    // The open project's preset, its exports folder by the settings, and the
    // exports revision that reloads the sidebar's list.
    static ExportTarget of(AppModel& model);
};

// The sheet that writes what a workspace shows as a movie: a preset chosen by
// platform, what it will produce, then the export with progress, time left,
// cancel, and the finished file or the error.
class ExportSheet : public QDialog {
    Q_OBJECT

  public:
    using Make = std::function<BuiltComposition(const ExportPreset&, std::stop_token)>;

    // `make` builds the composition at the preset's full size; it is called
    // off the main thread and may throw. Open it with open().
    ExportSheet(AppModel& model, QString title, double duration, QString baseName, Make make,
                QWidget* parent = nullptr);
    ExportSheet(ExportTarget target, QString title, double duration, QString baseName, Make make,
                QWidget* parent = nullptr);

    // A test's movie writer in place of the library exporter.
    void setWriter(ExportRun::Write write);

    // The preset every line and the export use: the chosen one, or the
    // default preset when no preset has the chosen id.
    ExportPreset currentPreset() const;
    QString presetID() const { return presetID_; }
    std::filesystem::path destination() const { return target_.folder(); }
    bool isExporting() const { return run_->isRunning(); }
    std::optional<double> progress() const { return progress_; }
    std::optional<QString> outputPath() const { return outputPath_; }
    std::optional<QString> error() const { return error_; }

  public slots:
    // Starts an export with the current preset (the Export button).
    void start();
    // Stops the running export (the "Cancel export" button).
    void cancelExport();
    // Shows the folder the settings name now.
    void refreshDestination();
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* makePresetChoice();
    QWidget* makeDetails();
    QWidget* makeRows();
    void choose(const QString& id);
    void refresh();
    void ended();
    void refreshProgressText();

    ExportTarget target_;
    double duration_;
    QString baseName_;
    ExportRun* run_;

    QString presetID_;
    std::optional<double> progress_;
    std::optional<QString> outputPath_;
    std::optional<QString> error_;
    std::optional<QElapsedTimer> started_;
    // Counts the time left down between the exporter's reports.
    QTimer* tick_ = nullptr;

    std::vector<PresetCard*> cards_;
    QLabel* formatLine_ = nullptr;
    QLabel* lengthLine_ = nullptr;
    QLabel* notes_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressText_ = nullptr;
    QWidget* errorRow_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* resultRow_ = nullptr;
    QLabel* resultName_ = nullptr;
    QLabel* destinationText_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace vexa::app
