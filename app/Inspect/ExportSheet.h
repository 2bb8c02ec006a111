#pragma once

#include "Render/BuiltComposition.h"
#include "Render/ExportPreset.h"
#include "app/Core/ExportRun.h"
#include "app/Core/Job.h"

#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QTimer;
class QWidget;

namespace vexa::app {

class AppModel;
class ElidedLabel;
class JobList;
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
// cancel, and the finished file or the error. The export is a job of the
// model's job list and the sheet only shows it: a sheet destroyed meanwhile
// changes nothing of it, and the next sheet of the same `source` shows it
// again while it runs or until its end has been seen.
class ExportSheet : public QDialog {
    Q_OBJECT

  public:
    using Make = ExportRun::Make;

    // `make` builds the composition at the preset's full size; it is called
    // off the main thread and may throw. `source` names the view and what it
    // exports ("edit:<ride id>"). Open it with open().
    ExportSheet(AppModel& model, QString source, QString title, double duration, QString baseName, Make make,
                QWidget* parent = nullptr);
    ExportSheet(ExportTarget target, JobList& jobs, QString source, QString title, double duration,
                QString baseName, Make make, QWidget* parent = nullptr);

    // A test's movie writer in place of the library exporter, from the next export on.
    void setWriter(ExportRun::Write write) { write_ = std::move(write); }

    // The preset every line and the export use: the chosen one, or the
    // default preset when no preset has the chosen id.
    ExportPreset currentPreset() const;
    QString presetID() const { return presetID_; }
    std::filesystem::path destination() const { return target_.folder(); }
    bool isExporting() const;
    std::optional<double> progress() const;
    std::optional<QString> outputPath() const;
    std::optional<QString> error() const;
    // The export shown: running, or the last one this sheet saw end.
    Job* job() const { return job_; }

  public slots:
    // Starts an export with the current preset (the Export button).
    void start();
    // Stops the running export (the "Cancel export" button).
    void cancelExport();
    // Shows the folder the settings name now.
    void refreshDestination();
    void reject() override;

    // The length the sheet shows and checks against the preset's maximum.
    double duration() const { return duration_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QWidget* makePresetChoice();
    QWidget* makeDetails();
    QWidget* makeRows();
    void choose(const QString& id);
    void showJob(Job* job);
    void refresh();
    void refreshProgressText();
    // As high as the sheet's lines want, and never past its window (or screen):
    // with less room, the presets scroll.
    void fitToRoom();

    ExportTarget target_;
    JobList& jobs_;
    QString source_;
    QString title_;
    double duration_;
    QString baseName_;
    Make make_;
    ExportRun::Write write_;

    QString presetID_;
    QPointer<Job> job_;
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
    ElidedLabel* resultName_ = nullptr;
    QLabel* destinationText_ = nullptr;
    QPushButton* cancelExport_ = nullptr;
    QStackedLayout* primary_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace vexa::app
