#include "app/Inspect/LookGrid.h"

#include "app/Inspect/LookTile.h"

#include <algorithm>

namespace vexa::app {

int LookGrid::columns(int width) {
    return std::max(1, (width + columnSpacing) / (leastColumnWidth + columnSpacing));
}

LookGrid::LookGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LookGrid::setTiles(std::vector<LookTile*> tiles) {
    tiles_ = std::move(tiles);
    for (LookTile* tile : tiles_) {
        tile->setParent(this);
        tile->show();
    }
    place();
    updateGeometry();
}

int LookGrid::tileHeight() const {
    return tiles_.empty() ? 0 : tiles_.front()->sizeHint().height();
}

int LookGrid::heightForWidth(int width) const {
    const int count = static_cast<int>(tiles_.size());
    if (count == 0) return 0;
    const int rows = (count + columns(width) - 1) / columns(width);
    return rows * tileHeight() + (rows - 1) * rowSpacing;
}

QSize LookGrid::sizeHint() const {
    const int width = 3 * 84 + 2 * columnSpacing;
    return {width, heightForWidth(width)};
}

QSize LookGrid::minimumSizeHint() const {
    return {leastColumnWidth, heightForWidth(leastColumnWidth)};
}

void LookGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LookGrid::place() {
    const int count = columns(width());
    const double column = double(width() - (count - 1) * columnSpacing) / count;
    for (size_t index = 0; index < tiles_.size(); ++index) {
        const int row = static_cast<int>(index) / count, at = static_cast<int>(index) % count;
        const int left = static_cast<int>(at * (column + columnSpacing));
        const int right = static_cast<int>(at * (column + columnSpacing) + column);
        tiles_[index]->setGeometry(left, row * (tileHeight() + rowSpacing), right - left, tileHeight());
    }
}

} // namespace vexa::app
