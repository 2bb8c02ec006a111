#pragma once

#include "Engine/EngineProfile.h"
#include "Telemetry/UnitSystem.h"
#include "app/Engine/BikeGearing.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace vexa::app {

class SegmentedControl;

// The form of one bike: name, engine, cylinders, RPM range and, optionally,
// the gearing with a live preview. It edits its own copy of the bike; the
// gearing is written back only once the gearing section has been touched.
class BikeEditor : public QWidget {
    Q_OBJECT
  public:
    BikeEditor(const EngineProfile& bike, UnitSystem units, QWidget* parent = nullptr);

    const EngineProfile& bike() const { return bike_; }
    QString preview() const;
    // What the gears field left out past the most a bike holds; empty when nothing.
    QString gearsLimit() const;

  signals:
    void bikeChanged();

  private:
    void readRPM();
    void gearsEdited();
    void gearingEdited();
    void showPreview();

    EngineProfile bike_;
    UnitSystem units_;
    QLineEdit* name_;
    SegmentedControl* cycle_;
    QSpinBox* cylinders_;
    QLineEdit* idle_;
    QLineEdit* max_;
    QCheckBox* knows_;
    QWidget* gearingFields_;
    QLineEdit* gears_;
    QLabel* gearsLimit_;
    QLineEdit* primary_;
    QLineEdit* final_;
    QLineEdit* tire_;
    QLabel* preview_;
};

// A number typed in the user's locale, without grouping; NaN when it does not
// read or lies outside what a bike may name (finite, at most 100 000).
double readRPMField(const QString& text, const QLocale& locale);
QString rpmFieldText(double rpm, const QLocale& locale);

} // namespace vexa::app
