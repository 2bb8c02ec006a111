/*
 * Works out where each item goes from the widths alone and keeps widgets just for the lines near
 * the view. place() wraps the items again when the width of items_ changes, moves the widgets
 * already made and sets the full height, then calls showInView(), which drops and makes widgets
 * for the current scroll position. Scrolling goes straight to showInView(), as it leaves the
 * places as they are.
 */
#include "app/Style/WrappedItemsArea.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

WrappedItemsArea::WrappedItemsArea(int spacing, QWidget* parent) : QScrollArea(parent), spacing_(spacing) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Items wrap onto another line rather than scroll sideways out of view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    items_ = new QWidget(this);
    items_->installEventFilter(this);
    setWidget(items_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &WrappedItemsArea::showInView);
}

void WrappedItemsArea::setItems(std::vector<int> widths, int lineHeight, Make make) {
    made_.letGoOfAll([](size_t, QWidget* item) { letGoLater(item); });
    widths_ = std::move(widths);
    lineHeight_ = lineHeight;
    make_ = std::move(make);
    // No real width is -1, so place() wraps the new widths even when the area's width is
    // unchanged.
    placedAt_ = -1;
    place();
}

int WrappedItemsArea::heightOfLines(int width, int lines) const {
    if (widths_.empty() || lines <= 0) return 0;
    const auto places = wrappedPlaces(widths_, width, spacing_);
    const int shown = static_cast<int>(std::min(places.back().line + 1, static_cast<size_t>(lines)));
    return shown * lineHeight_ + (shown - 1) * spacing_;
}

QRect WrappedItemsArea::placeOf(size_t index) const {
    const WrappedPlace& place = places_[index];
    return {place.left, static_cast<int>(place.line) * (lineHeight_ + spacing_), place.width, lineHeight_};
}

void WrappedItemsArea::place() {
    const int width = items_->width();
    if (width != placedAt_) {
        placedAt_ = width;
        places_ = wrappedPlaces(widths_, width, spacing_);
        for (const auto& [index, item] : made_.widgets())
            item->setGeometry(placeOf(index));
        const int lines = places_.empty() ? 0 : static_cast<int>(places_.back().line) + 1;
        items_->setMinimumHeight(lines > 0 ? lines * lineHeight_ + (lines - 1) * spacing_ : 0);
    }
    showInView();
}

void WrappedItemsArea::showInView() {
    // The lines in view, and one either side.
    const int pitch = lineHeight_ + spacing_;
    // With a pitch of 24, a view 100 px tall scrolled to 48 takes in 24 to 172.
    const int top = verticalScrollBar()->value();
    const auto lineTop = [&](size_t index) { return static_cast<int>(places_[index].line) * pitch; };
    const IndexRange range =
        itemsReaching(places_.size(), top - pitch, top + viewport()->height() + pitch, lineTop,
                      [&](size_t index) { return lineTop(index) + lineHeight_; });
    made_.letGoUnless([&](size_t index) { return range.contains(index); },
                      [](size_t, QWidget* item) { letGoLater(item); });
    made_.makeMissing(
        range, [](size_t index) { return index; }, [this](size_t index) { return make_(index, items_); },
        [this](size_t index, QWidget* item) {
            item->setGeometry(placeOf(index));
            // A child made after its parent is shown stays hidden until told to show.
            item->show();
        });
}

void WrappedItemsArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A taller viewport can bring in more lines while the width of items_ stays the same.
    showInView();
}

bool WrappedItemsArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == items_ && event->type() == QEvent::Resize) place();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vexa::app
