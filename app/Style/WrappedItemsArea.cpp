#include "app/Style/WrappedItemsArea.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

namespace {

// An item may hold the sender of the click that replaced it: it goes later,
// hidden and nameless meanwhile.
void retireItem(QWidget* item) {
    item->hide();
    item->setObjectName(QString());
    for (QObject* part : item->findChildren<QObject*>())
        part->setObjectName(QString());
    item->deleteLater();
}

} // namespace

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
    for (const auto& [index, item] : made_)
        retireItem(item);
    made_.clear();
    widths_ = std::move(widths);
    lineHeight_ = lineHeight;
    make_ = std::move(make);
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
        for (const auto& [index, item] : made_)
            item->setGeometry(placeOf(index));
        const int lines = places_.empty() ? 0 : static_cast<int>(places_.back().line) + 1;
        items_->setMinimumHeight(lines > 0 ? lines * lineHeight_ + (lines - 1) * spacing_ : 0);
    }
    showInView();
}

void WrappedItemsArea::showInView() {
    const int pitch = lineHeight_ + spacing_;
    const int top = verticalScrollBar()->value();
    const size_t firstLine = pitch > 0 ? static_cast<size_t>(std::max(0, top / pitch - 1)) : 0;
    const size_t endLine =
        pitch > 0 ? static_cast<size_t>(std::max(0, (top + viewport()->height()) / pitch + 2)) : 0;
    // Lines only grow along the items: the ends are found by halving.
    const auto before = [](const WrappedPlace& place, size_t line) { return place.line < line; };
    const auto at = [this](auto found) { return static_cast<size_t>(found - places_.begin()); };
    const size_t first = at(std::lower_bound(places_.begin(), places_.end(), firstLine, before));
    const size_t end = at(std::lower_bound(places_.begin(), places_.end(), endLine, before));
    for (auto it = made_.begin(); it != made_.end();) {
        if (it->first >= first && it->first < end) {
            ++it;
            continue;
        }
        retireItem(it->second);
        it = made_.erase(it);
    }
    for (size_t index = first; index < end; ++index) {
        if (made_.count(index)) continue;
        QWidget* item = make_(index, items_);
        item->setGeometry(placeOf(index));
        item->show();
        made_.emplace(index, item);
    }
}

void WrappedItemsArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    showInView();
}

bool WrappedItemsArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == items_ && event->type() == QEvent::Resize) place();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace vexa::app
