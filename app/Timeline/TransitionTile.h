#pragma once

#include <QAbstractButton>

namespace vexa::app {

// One kind in the transition grid: its symbol over its title on a rounded
// tile. The chosen tile is tinted and outlined with the accent, its symbol and
// title in the accent's text colour, so both read on the tint. A title too long
// for the tile shrinks to 80 % of the caption size, then shortens.
class TransitionTile : public QAbstractButton {
    Q_OBJECT

  public:
    TransitionTile(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    // The colour the symbol and title are drawn in.
    QColor ink() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
};

} // namespace vexa::app
