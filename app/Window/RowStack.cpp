/*
 * Stacks row widgets by hand, without a layout. Inserting, clearing, losing a row, measuring again
 * and a new width all end in arrangeFrom, which sets the geometry from the first affected index
 * down. It also keeps the total height, while the widths are cached until something invalidates
 * them; the size hints are answered from these two. Rows that are deleted or taken away elsewhere
 * are dropped through the ChildRemoved event.
 */
#include "app/Window/RowStack.h"

#include <QChildEvent>
#include <QResizeEvent>
#include <algorithm>
#include <utility>

namespace vexa::app {

namespace {

// The explicit limits win over what the row asks for: a hint of 20, a minimum hint of 24 and a
// maximum height of 22 give 22.
int rowHeight(const QWidget& row, int width) {
    const int wanted = row.hasHeightForWidth() ? row.heightForWidth(width) : row.sizeHint().height();
    return std::clamp(std::max(wanted, row.minimumSizeHint().height()), row.minimumHeight(),
                      row.maximumHeight());
}

} // namespace

RowStack::RowStack(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget* RowStack::at(int index) const {
    return index >= 0 && index < count() ? rows_[size_t(index)] : nullptr;
}

void RowStack::insert(int index, QWidget* row) {
    index = std::clamp(index, 0, count());
    // For a row already held, `index` is its place after it has been taken out. With A, B, C,
    // insert(2, A) leaves B, C and then gives B, C, A; placing starts at 0, the lower of the old
    // and new places, since the rows between have moved too.
    const auto held = std::find(rows_.begin(), rows_.end(), row);
    int from = index;
    if (held != rows_.end()) {
        const int old = int(held - rows_.begin());
        rows_.erase(held);
        index = std::min(index, count());
        from = std::min(old, index);
    } else {
        row->setParent(this);
        row->show();
    }
    rows_.insert(rows_.begin() + index, row);
    arrangeFrom(from, true);
}

void RowStack::clear() {
    // Rows deleted here are no longer held, so their ChildRemoved events find nothing.
    for (QWidget* row : std::exchange(rows_, {}))
        delete row;
    arrangeFrom(0, true);
}

// The pointer is only compared, never followed: when a row is being destroyed, just its QObject
// part is left by the time the event arrives.
void RowStack::forget(QObject* row) {
    const auto held = std::find(rows_.begin(), rows_.end(), row);
    if (held == rows_.end()) return;
    const int index = int(held - rows_.begin());
    rows_.erase(held);
    arrangeFrom(index, true);
}

// Hidden rows take no room, so the start is found below the nearest row above that isn't hidden.
// With spacing 4 and heights 20 and 30, the rows sit at 0 and 24, y ends at 58 and the height is
// 54.
void RowStack::arrangeFrom(int index, bool widthsChanged) {
    int y = 0;
    for (int before = index - 1; before >= 0; --before)
        if (const QWidget* row = rows_[size_t(before)]; !row->isHidden()) {
            y = row->y() + row->height() + spacing_;
            break;
        }
    for (size_t i = size_t(index); i < rows_.size(); ++i) {
        QWidget* row = rows_[i];
        if (row->isHidden()) continue;
        const QRect place(0, y, width(), rowHeight(*row, width()));
        if (row->geometry() != place) row->setGeometry(place);
        y += place.height() + spacing_;
    }
    // With no row to show, y is still 0 and the subtraction would go negative.
    const int height = std::max(0, y - spacing_);
    if (widthsChanged) widths_.reset();
    if (!widthsChanged && height == height_) return;
    height_ = height;
    updateGeometry();
}

void RowStack::remeasure() {
    const std::optional<Widths> before = widths_;
    widths_.reset();
    // The argument is worked out before the call, so the widths are measured afresh here. An empty
    // earlier cache counts as a change.
    arrangeFrom(0, before != widths());
}

const RowStack::Widths& RowStack::widths() const {
    if (!widths_) {
        Widths widths;
        for (const QWidget* row : rows_)
            if (!row->isHidden()) {
                widths.hint = std::max(widths.hint, row->sizeHint().width());
                widths.minimum =
                    std::max({widths.minimum, row->minimumSizeHint().width(), row->minimumWidth()});
            }
        widths_ = widths;
    }
    return *widths_;
}

QSize RowStack::sizeHint() const {
    return {widths().hint, height_};
}

QSize RowStack::minimumSizeHint() const {
    return {widths().minimum, height_};
}

bool RowStack::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildRemoved:
        forget(static_cast<QChildEvent*>(event)->child());
        break;
    // A row asked for another size, or was shown or hidden; while the stack
    // was hidden such requests were not sent, so it measures again on showing.
    case QEvent::LayoutRequest:
    case QEvent::Show:
        remeasure();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RowStack::resizeEvent(QResizeEvent* event) {
    // Row heights can depend on the width but not on the stack's own height, so a change of height
    // alone needs no placing.
    if (event->size().width() != event->oldSize().width()) arrangeFrom(0, false);
    QWidget::resizeEvent(event);
}

} // namespace vexa::app
