#pragma once

#include "Engine/EngineProfile.h"
#include "Telemetry/UnitSystem.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace vexa::app {

class BikeEditor;

// A window-modal sheet, 500×560, that edits a copy of one bike and hands it,
// its name trimmed, to `onSave` only on "Add Bike" or "Save". What `onSave`
// says was not saved shows beside the buttons and keeps the sheet open.
class BikeEditorSheet : public QDialog {
    Q_OBJECT
  public:
    using Save = std::function<QString(const EngineProfile&)>;
    BikeEditorSheet(const EngineProfile& bike, UnitSystem units, bool isNew, Save onSave, QWidget* parent);

    BikeEditor& editor() const { return *editor_; }
    QPushButton& confirmButton() const { return *confirm_; }
    QLabel& refusal() const { return *refusal_; }

  private:
    void confirm();

    BikeEditor* editor_;
    QPushButton* confirm_;
    QLabel* refusal_;
    Save onSave_;
};

} // namespace vexa::app
