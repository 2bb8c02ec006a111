/*
 * Lays out a gallery of tiles in equal columns while keeping widgets only for the rows near the
 * visible part. setLooks stores a count and a factory; place then drops tiles out of range, moves
 * those kept and makes the missing ones, and it runs again on moves, resizes, shows and scrolling.
 * The heights reported to the surrounding layout rest on the same columns and tileHeight as place,
 * so the two must change together.
 */
#include "app/Inspect/LookGrid.h"

#include "app/Inspect/LookTile.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

// n columns need n * 72 + (n - 1) * 8 px; adding one spacing to the width makes that a plain
// division by 80. So 232 px gives 240 / 80 = 3 columns, and 231 px gives 2.
int LookGrid::columns(int width) {
    return std::max(1, (width + columnSpacing) / (leastColumnWidth + columnSpacing));
}

LookGrid::LookGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LookGrid::setLooks(std::size_t count, Make make) {
    // Tiles are keyed by index alone, so old ones left here would pass for the new looks.
    tiles_.letGoOfAll([](std::size_t, LookTile* tile) { letGoLater(tile); });
    count_ = count;
    make_ = std::move(make);
    place();
    updateGeometry();
}

int LookGrid::tileHeight() const {
    return LookTile::heightIn(*this);
}

int LookGrid::heightForWidth(int width) const {
    const int count = static_cast<int>(count_);
    // Without this, zero rows would give a height of minus one row spacing.
    if (count == 0) return 0;
    // Rounds up: 7 looks in 3 columns make (7 + 2) / 3 = 3 rows, with two gaps between them.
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

// A scrolled grid moves inside its viewport without changing size, yet other rows come into view.
void LookGrid::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void LookGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void LookGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchScrolling();
    place();
}

bool LookGrid::eventFilter(QObject* watched, QEvent* event) {
    // A taller viewport can uncover rows while the grid's own geometry stays the same.
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void LookGrid::watchScrolling() {
    QAbstractScrollArea* around = nullptr;
    for (QWidget* up = parentWidget(); up && !around; up = up->parentWidget())
        around = qobject_cast<QAbstractScrollArea*>(up);
    // Runs on each show, as the grid may have a new parent; stopping here keeps the same scroll
    // bar from being connected twice.
    if (around == scroll_) return;
    if (scroll_) {
        scroll_->viewport()->removeEventFilter(this);
        disconnect(scroll_->verticalScrollBar(), nullptr, this, nullptr);
    }
    scroll_ = around;
    if (!scroll_) return;
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &LookGrid::place);
}

void LookGrid::place() {
    const int count = columns(width());
    const int height = tileHeight();
    const int pitch = height + rowSpacing;
    // The rows in view, and one either side; none while the grid is hidden.
    const QRect seen = isVisible() ? visibleRegion().boundingRect() : QRect();
    const auto top = [&](std::size_t index) { return static_cast<int>(index) / count * pitch; };
    // QRect::bottom is the last pixel row inside, hence the + 1; the pitch on both sides adds the
    // spare rows.
    const IndexRange range = seen.isEmpty()
                                 ? IndexRange{}
                                 : itemsReaching(count_, seen.top() - pitch, seen.bottom() + 1 + pitch, top,
                                                 [&](std::size_t index) { return top(index) + height; });
    tiles_.letGoUnless([&](std::size_t index) { return range.contains(index); },
                       [](std::size_t, LookTile* tile) { letGoLater(tile); });
    // The column width stays fractional and each edge is cut to whole pixels separately, so
    // rounding doesn't add up: at 270 px, three columns are 84.67 wide and the first two tiles get
    // 84 and 85 px.
    const double column = double(width() - (count - 1) * columnSpacing) / count;
    const auto placeTile = [&](std::size_t index, LookTile* tile) {
        const int at = static_cast<int>(index) % count;
        const int left = static_cast<int>(at * (column + columnSpacing));
        const int right = static_cast<int>(at * (column + columnSpacing) + column);
        tile->setGeometry(left, top(index), right - left, height);
    };
    for (const auto& [index, tile] : tiles_.widgets())
        placeTile(index, tile);
    const bool madeAny = tiles_.makeMissing(
        range, [](std::size_t index) { return index; },
        [this](std::size_t index) { return make_(index, this); },
        [&](std::size_t index, LookTile* tile) {
            placeTile(index, tile);
            tile->show();
        });
    if (!madeAny) return;
    // Tiles made as the grid scrolls take their place in the Tab order among the others.
    LookTile* before = nullptr;
    for (const auto& [index, tile] : tiles_.widgets()) {
        // The map is sorted by index, so linking neighbours puts the whole chain in gallery order.
        if (before) setTabOrder(before, tile);
        before = tile;
    }
}

} // namespace vexa::app
