#pragma once

#include "Widgets/WidgetKind.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vexa::app {

class AppModel;
class RideItem;

// The overlay's sections, for any host's own column: the output format, the
// widgets by group with their spots, rider-data zones, the data trace's
// channel, which rides still need an engine reading, the style and the logo.
// Every control writes the model at once; nothing is kept here.
class OverlaySections : public QWidget {
    Q_OBJECT

  public:
    // Runs the making of a section on a later turn of the event loop.
    using Later = std::function<void(std::function<void()>)>;

    // `compare` shows the two-ride set of widgets and no per-ride sections;
    // `rides` are the rides whose engine readings the Engine section reports.
    // Given `later`, only the first section is made at once and each of the
    // others is made by a call passed to it, in order.
    OverlaySections(AppModel& model, bool compare, QList<RideItem*> rides, QWidget* parent = nullptr,
                    const Later& later = {});

    void setRides(QList<RideItem*> rides);

  public slots:
    void refresh();

  private:
    struct WidgetRow {
        WidgetKind kind;
        QCheckBox* toggle;
    };
    QWidget* makeOutput();
    QWidget* makeWidgets();
    QWidget* makeRiderData();
    QWidget* makeKinds(const QString& title, const std::vector<WidgetKind>& kinds, const QString& footer);
    QWidget* makeEngine();
    QWidget* widgetRow(WidgetKind kind);
    QLineEdit* zoneField(const QString& unit, const QString& help, bool ftp);
    void refreshEngineNote();

    AppModel& model_;
    bool compare_;
    std::vector<QPointer<RideItem>> rides_;

    QComboBox* format_ = nullptr;
    QLabel* formatNote_ = nullptr;
    std::vector<WidgetRow> rows_;
    QWidget* traceRow_ = nullptr;
    QComboBox* trace_ = nullptr;
    QPushButton* resetPositions_ = nullptr;
    QLineEdit* ftp_ = nullptr;
    QLineEdit* maxHeartRate_ = nullptr;
    QWidget* engineReading_ = nullptr;
    QProgressBar* engineProgress_ = nullptr;
    QLabel* engineText_ = nullptr;
    QPushButton* analyze_ = nullptr;
};

// The overlay sections in a scrolling column of their own, for the Edit and
// Compare inspectors.
class OverlayInspector : public QWidget {
    Q_OBJECT

  public:
    OverlayInspector(AppModel& model, bool compare, QList<RideItem*> rides, QWidget* parent = nullptr);

    OverlaySections* sections() const { return sections_; }
    void setRides(QList<RideItem*> rides);

  private:
    OverlaySections* sections_;
};

} // namespace vexa::app
