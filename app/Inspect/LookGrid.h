#pragma once

#include <QWidget>
#include <vector>

namespace vexa::app {

class LookTile;

// The looks gallery: the tiles in as many columns as fit at least 72 px wide,
// 8 px apart and sharing the width, rows 10 px apart, so a narrow inspector
// shows fewer columns rather than cut tiles.
class LookGrid : public QWidget {
    Q_OBJECT

  public:
    static constexpr int leastColumnWidth = 72, columnSpacing = 8, rowSpacing = 10;
    // How many columns fit `width`, at least one.
    static int columns(int width);

    explicit LookGrid(QWidget* parent = nullptr);

    // Shows `tiles`, in order, in place of the ones before (which the caller has deleted).
    void setTiles(std::vector<LookTile*> tiles);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int tileHeight() const;
    void place();

    std::vector<LookTile*> tiles_;
};

} // namespace vexa::app
