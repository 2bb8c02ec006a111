#pragma once

#include "Engine/EngineProfile.h"
#include "Telemetry/UnitSystem.h"

#include <QDialog>
#include <functional>

class QPushButton;

namespace vexa::app {

class BikeEditor;

// A window-modal sheet, 500×560, that edits a copy of one bike and hands it,
// its name trimmed, to `onSave` only on "Add Bike" or "Save".
class BikeEditorSheet : public QDialog {
    Q_OBJECT
  public:
    BikeEditorSheet(const EngineProfile& bike, UnitSystem units, bool isNew,
                    std::function<void(const EngineProfile&)> onSave, QWidget* parent);

    BikeEditor& editor() const { return *editor_; }
    QPushButton& confirmButton() const { return *confirm_; }

  private:
    void confirm();

    BikeEditor* editor_;
    QPushButton* confirm_;
    std::function<void(const EngineProfile&)> onSave_;
};

} // namespace vexa::app
