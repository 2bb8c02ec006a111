#pragma once

#include "Core/UUID.h"
#include "Engine/EngineProfile.h"
#include "app/Core/ModelRequests.h"
#include "app/Engine/BikeEditorSheet.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace vexa::app {

class AppModel;

// "Analyze Engine Sound": the rides about to be read, the bike (picked, added
// or edited on the spot), what the reading will give and how long it takes;
// "Analyze" queues the rides. A window-modal sheet 480 px wide.
class EngineSheet : public QDialog {
    Q_OBJECT
  public:
    EngineSheet(AppModel& model, EngineSheetRequest request, QWidget* parent);

    // Shows a sheet over `window` for every request the model holds, one per
    // request id; closing it clears the request it shows.
    static void presentRequests(AppModel& model, QWidget* window);

    const EngineSheetRequest& request() const { return request_; }
    const std::optional<UUID>& bikeID() const { return bikeID_; }
    QPushButton& analyzeButton() const { return *analyze_; }
    // The bike sheet stacked over this one, while it shows.
    BikeEditorSheet* bikeSheet() const { return bikeSheet_; }
    // The texts shown, top to bottom (for tests and report lines).
    QStringList texts() const;

  private:
    std::optional<EngineProfile> bike() const;
    void refresh();
    void editBike(const EngineProfile& bike, bool isNew);
    void analyze();

    AppModel& model_;
    EngineSheetRequest request_;
    std::optional<UUID> bikeID_;
    QLabel* rides_;
    QStackedWidget* bikeArea_;
    QComboBox* bikes_;
    QPushButton* edit_;
    QWidget* grid_;
    QLabel* engine_;
    QLabel* gears_;
    QLabel* gps_;
    QLabel* note_;
    QPushButton* analyze_;
    QPointer<BikeEditorSheet> bikeSheet_;
};

} // namespace vexa::app
