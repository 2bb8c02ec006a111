#pragma once

#include "Render/ExportPreset.h"

#include <QAbstractButton>

namespace vexa::app {

// One export preset as a card: the frame's shape, the name and "1080p" or
// "4K". A click anywhere on the card chooses it.
class PresetCard : public QAbstractButton {
    Q_OBJECT

  public:
    PresetCard(ExportPreset preset, QWidget* parent = nullptr);

    const ExportPreset& preset() const { return preset_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override { return {104, 92}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ExportPreset preset_;
    bool selected_ = false;
};

} // namespace vexa::app
