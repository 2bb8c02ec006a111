/*
 * Lays chips out in rows of equal height, wrapping at the widget's width. flow() does both the
 * measuring and the placing, so the height reported for a width is the one the chips then take up.
 */
#include "app/Compare/ChipFlow.h"

#include <algorithm>

namespace vexa::app {

ChipFlow::ChipFlow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipFlow::setChips(QList<QWidget*> chips) {
    chips_ = std::move(chips);
    for (QWidget* chip : chips_) {
        chip->setParent(this);
        // Polishing applies the style first, so the size hints that flow() reads are final.
        chip->ensurePolished();
        chip->show();
    }
    // New chips need not change the widget's size, so no resize event can be relied on to place
    // them.
    flow(width(), true);
    updateGeometry();
}

int ChipFlow::rowHeight() const {
    int height = 0;
    for (const QWidget* chip : chips_)
        height = std::max(height, chip->sizeHint().height());
    return height;
}

int ChipFlow::flow(int width, bool place) const {
    const int row = rowHeight();
    int x = 0, y = 0;
    for (QWidget* chip : chips_) {
        const int wide = std::min(chip->sizeHint().width(), std::max(width, 1));
        // With width 200 and chips of 90, 90 and 50, the second ends at 188 and fits, while the
        // third would end at 246 and starts a new row. The x > 0 test keeps a chip as wide as the
        // row from leaving an empty row above it.
        if (x > 0 && x + wide > width) {
            x = 0;
            y += row + spacing;
        }
        if (place) chip->setGeometry(x, y, wide, row);
        x += wide + spacing;
    }
    return chips_.isEmpty() ? 0 : y + row;
}

int ChipFlow::heightForWidth(int width) const {
    return flow(width, false);
}

QSize ChipFlow::sizeHint() const {
    int width = 0;
    for (const QWidget* chip : chips_)
        width += chip->sizeHint().width() + (width > 0 ? spacing : 0);
    return {width, rowHeight()};
}

QSize ChipFlow::minimumSizeHint() const {
    int widest = 0;
    for (const QWidget* chip : chips_)
        widest = std::max(widest, chip->sizeHint().width());
    return {widest, rowHeight()};
}

void ChipFlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    flow(width(), true);
}

} // namespace vexa::app
