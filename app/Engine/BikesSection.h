#pragma once

#include "Engine/EngineProfile.h"
#include "app/Engine/BikeEditorSheet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vexa::app {

class AppModel;

// The Settings window's "Bikes": each saved bike with its details, Edit… and
// a remove button (the first hundred, a few rows high, scrolling), and "Add
// Bike…". Follows every change of the saved bikes.
class BikesSection : public QWidget {
    Q_OBJECT
  public:
    BikesSection(AppModel& model, QWidget* parent = nullptr);

    BikeEditorSheet* sheet() const { return sheet_; }

  private:
    void refresh();
    void edit(const EngineProfile& bike, bool isNew);

    AppModel& model_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    QLabel* more_;
    QPointer<BikeEditorSheet> sheet_;
};

} // namespace vexa::app
