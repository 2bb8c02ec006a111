#pragma once

class QWidget;

namespace vexa::app {

// Moves `popover` beside `anchor`: `gap` pixels below it, or above it when the
// window has no room below, and slid sideways as far as it takes to stay inside
// the window. `left` is where its left edge would be in `anchor`'s coordinates.
void placePopover(QWidget* popover, const QWidget* anchor, int left, int gap);

} // namespace vexa::app
