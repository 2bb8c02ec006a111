#include "app/Inspect/LookGrid.h"

#include "app/Inspect/LookTile.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

namespace {

// A tile may hold the sender of the click that replaced it: it goes later,
// out of the grid meanwhile.
void retire(LookTile* tile) {
    tile->hide();
    tile->setParent(nullptr);
    tile->deleteLater();
}

} // namespace

int LookGrid::columns(int width) {
    return std::max(1, (width + columnSpacing) / (leastColumnWidth + columnSpacing));
}

LookGrid::LookGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LookGrid::setLooks(std::size_t count, Make make) {
    for (const auto& [index, tile] : tiles_)
        retire(tile);
    tiles_.clear();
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
    if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void LookGrid::watchScrolling() {
    QAbstractScrollArea* around = nullptr;
    for (QWidget* up = parentWidget(); up && !around; up = up->parentWidget())
        around = qobject_cast<QAbstractScrollArea*>(up);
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
    const int pitch = tileHeight() + rowSpacing;
    // The rows in view, and one either side; none while the grid is hidden.
    const QRect seen = isVisible() ? visibleRegion().boundingRect() : QRect();
    std::size_t first = 0, end = 0;
    if (!seen.isEmpty()) {
        const int firstRow = std::max(0, seen.top() / pitch - 1);
        const int endRow = seen.bottom() / pitch + 2;
        first = std::min(count_, static_cast<std::size_t>(firstRow * count));
        end = std::min(count_, static_cast<std::size_t>(endRow * count));
    }
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (it->first >= first && it->first < end) {
            ++it;
            continue;
        }
        retire(it->second);
        it = tiles_.erase(it);
    }
    const double column = double(width() - (count - 1) * columnSpacing) / count;
    bool madeAny = false;
    for (std::size_t index = first; index < end; ++index) {
        auto [made, isNew] = tiles_.try_emplace(index, nullptr);
        madeAny = madeAny || isNew;
        if (isNew) made->second = make_(index, this);
        const int row = static_cast<int>(index) / count, at = static_cast<int>(index) % count;
        const int left = static_cast<int>(at * (column + columnSpacing));
        const int right = static_cast<int>(at * (column + columnSpacing) + column);
        made->second->setGeometry(left, row * pitch, right - left, tileHeight());
        if (isNew) made->second->show();
    }
    if (!madeAny) return;
    // Tiles made as the grid scrolls take their place in the Tab order among the others.
    LookTile* before = nullptr;
    for (const auto& [index, tile] : tiles_) {
        if (before) setTabOrder(before, tile);
        before = tile;
    }
}

} // namespace vexa::app
