#pragma once

#include "app/Style/MadeInView.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>

class QAbstractScrollArea;

namespace vexa::app {

class LookTile;

// The looks gallery: the tiles in as many columns as fit at least 72 px wide,
// 8 px apart and sharing the width, rows 10 px apart, so a narrow inspector
// shows fewer columns rather than cut tiles. Only the tiles of the rows in
// view, and a row either side, are made: the most saved looks cost the window
// a few rows of tiles, not a thousand.
class LookGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int leastColumnWidth = 72, columnSpacing = 8, rowSpacing = 10;
    // How many columns fit `width`, at least one.
    static int columns(int width);

    // Makes the tile of the look at `index`.
    using Make = std::function<LookTile*(std::size_t index, QWidget* parent)>;

    explicit LookGrid(QWidget* parent = nullptr);

    // Shows `count` looks, in order, in place of the ones before, each tile
    // made by `make` when its row comes into view.
    void setLooks(std::size_t count, Make make);
    // The tiles made, by the index of their look.
    const std::map<std::size_t, LookTile*>& tiles() const { return tiles_.widgets(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    int tileHeight() const;
    // Makes the tiles in view, lets go of the others and lays them out.
    void place();
    // Follows the scroll area the grid is shown in, whose scrolling changes what is in view.
    void watchScrolling();

    std::size_t count_ = 0;
    Make make_;
    MadeInView<std::size_t, LookTile> tiles_;
    QPointer<QAbstractScrollArea> scroll_;
};

} // namespace vexa::app
