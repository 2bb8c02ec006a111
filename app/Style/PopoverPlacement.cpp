#include "app/Style/PopoverPlacement.h"

#include <QWidget>
#include <algorithm>

namespace vexa::app {

void placePopover(QWidget* popover, const QWidget* anchor, int left, int gap) {
    const QWidget* window = anchor->window();
    const QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QSize size = popover->frameGeometry().size();
    const QPoint corner = anchor->mapToGlobal(QPoint(left, 0));
    const int below = corner.y() + anchor->height() + gap;
    const int above = corner.y() - gap - size.height();
    // The lowest top that keeps the popover's bottom in the window, unless it is taller.
    const int lowest = std::max(room.top(), room.bottom() + 1 - size.height());
    const int top = below <= lowest ? below : std::clamp(above, room.top(), lowest);
    const int x = std::clamp(corner.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width()));
    popover->move(x, top);
}

} // namespace vexa::app
