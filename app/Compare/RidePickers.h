#pragma once

#include "Core/UUID.h"

#include <QWidget>
#include <optional>

class QComboBox;
class QToolButton;

namespace vexa::app {

class AppModel;
class RiderDot;

// Heads the Compare workspace: which imported ride is ride A and which ride B,
// each with its rider colour, and a button that swaps them. "Choose…" stands
// for no ride; the same ride may be chosen twice.
class RidePickers : public QWidget {
    Q_OBJECT

  public:
    explicit RidePickers(AppModel& model, QWidget* parent = nullptr);

    QComboBox* pickerA() const { return pickerA_; }
    QComboBox* pickerB() const { return pickerB_; }
    QToolButton* swapButton() const { return swap_; }

  private:
    QWidget* picker(const QString& title, QComboBox*& combo, RiderDot*& dot);
    void refresh();
    void fill(QComboBox* combo, const std::optional<UUID>& selected);

    AppModel& model_;
    QComboBox* pickerA_ = nullptr;
    QComboBox* pickerB_ = nullptr;
    RiderDot* dotA_ = nullptr;
    RiderDot* dotB_ = nullptr;
    QToolButton* swap_ = nullptr;
};

} // namespace vexa::app
