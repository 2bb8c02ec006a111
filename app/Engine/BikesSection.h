#pragma once

#include "Engine/EngineProfile.h"
#include "app/Engine/BikeEditorSheet.h"

#include <QPointer>
#include <QWidget>

namespace vexa::app {

class AppModel;
class WindowedRows;

// The Settings window's "Bikes": each saved bike with its details, Edit… and
// a remove button (a few rows high, scrolling, with widgets only for the rows
// in view), and "Add Bike…". Follows every change of the saved bikes.
class BikesSection : public QWidget {
    Q_OBJECT
  public:
    BikesSection(AppModel& model, QWidget* parent = nullptr);

    BikeEditorSheet* sheet() const { return sheet_; }

  private:
    void refresh();
    void showRow(QWidget* row, int index);
    void edit(const EngineProfile& bike, bool isNew);

    AppModel& model_;
    WindowedRows* list_;
    QPointer<BikeEditorSheet> sheet_;
};

} // namespace vexa::app
