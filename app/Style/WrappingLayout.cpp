/*
 * Arranges layout items in lines, with wrappedPlaces() choosing the left edges and lines and
 * place() adding the heights. The same place() both measures a height for a width and sets
 * geometries, so what is measured is what is laid out. Empty items, such as those of hidden
 * widgets, take neither room nor spacing.
 */
#include "app/Style/WrappingLayout.h"

#include "app/Style/WrappedPlaces.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace vexa::app {

WrappingLayout::WrappingLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

WrappingLayout::~WrappingLayout() {
    // The layout owns its items; takeAt() gives null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrappingLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* WrappingLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingLayout::sizeHint() const {
    // All on one line.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

QSize WrappingLayout::minimumSize() const {
    // As narrow as the widest item, a line each.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    return size;
}

void WrappingLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

int WrappingLayout::place(const QRect& rect, bool apply, int lines) const {
    std::vector<QLayoutItem*> shown;
    std::vector<QSize> sizes;
    std::vector<int> widths;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        shown.push_back(item);
        sizes.push_back(item->sizeHint());
        widths.push_back(sizes.back().width());
    }
    // shown, sizes and places run in step, one entry per item that is not empty.
    const std::vector<WrappedPlace> places = wrappedPlaces(widths, rect.width(), spacing());
    int y = rect.y(), lineHeight = 0;
    for (size_t i = 0; i < places.size(); ++i) {
        if (i > 0 && places[i].line != places[i - 1].line) {
            // Stops before y moves on, so the height ends at the foot of the last line asked for,
            // without the spacing below it.
            if (!apply && places[i].line == static_cast<size_t>(lines)) break;
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        if (apply)
            shown[i]->setGeometry(QRect(rect.x() + places[i].left, y, places[i].width, sizes[i].height()));
        lineHeight = std::max(lineHeight, sizes[i].height());
    }
    return y + lineHeight - rect.y();
}

} // namespace vexa::app
