#pragma once

#include "Engine/EngineProfile.h"
#include "app/Engine/BikeEditorSheet.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace vexa::app {

class AppModel;

// The Settings window's "Bikes": each saved bike with its details, Edit… and
// a remove button, and "Add Bike…". Follows every change of the saved bikes.
class BikesSection : public QWidget {
    Q_OBJECT
  public:
    BikesSection(AppModel& model, QWidget* parent = nullptr);

    BikeEditorSheet* sheet() const { return sheet_; }

  private:
    void refresh();
    void edit(const EngineProfile& bike, bool isNew);

    AppModel& model_;
    QVBoxLayout* rows_;
    QPointer<BikeEditorSheet> sheet_;
};

} // namespace vexa::app
