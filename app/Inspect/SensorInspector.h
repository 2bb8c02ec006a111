#pragma once

#include "Telemetry/SensorStream.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLocale;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class FileChooser;
class RideItem;

// The Edit workspace's Data tab: the camera's sensor streams of the ride,
// grouped into sections, each with its rate, sample count and value at the
// playhead, and their export as CSV files, one per stream. Shown for the
// first time, it starts the ride's sensor read.
class SensorInspector : public QWidget {
    Q_OBJECT
  public:
    SensorInspector(AppModel& model, RideItem& item, std::shared_ptr<FileChooser> chooser,
                    QWidget* parent = nullptr);

    void setPlayhead(double seconds);
    // Asks where to write one CSV file per stream, then writes them off the main thread.
    void exportStreams(std::vector<SensorStream> streams);

    // "200/s · 2,400 samples", " · list" for list streams; the count in `locale`.
    static QString details(const SensorStream& stream, const QLocale& locale);
    // "x (m/s²), y (m/s²), z": each column with its unit when it has one.
    static QString columnsHelp(const SensorStream& stream);
    // The text of the row at the playhead; "—" before the stream starts.
    static QString valueAt(const SensorStream& stream, double playhead);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuild();
    void write(std::vector<SensorStream> streams, QStringList paths);

    AppModel& model_;
    QPointer<RideItem> item_;
    std::shared_ptr<FileChooser> chooser_;
    double playhead_ = 0;
    QVBoxLayout* content_;
    // The stream rows' playhead setters, made again with the rows.
    std::vector<std::function<void(double)>> rows_;
    bool loadAsked_ = false;
};

} // namespace vexa::app
