#include "app/Style/WindowedRows.h"

#include "app/Style/MadeInView.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

namespace {

// A row about to stand for another entry, or none, keeps no field typed in.
void letGoOfFocus(const QWidget& row) {
    if (QWidget* focused = QApplication::focusWidget(); focused && row.isAncestorOf(focused))
        focused->clearFocus();
}

} // namespace

WindowedRows::WindowedRows(int shownRows, int spacing, Make make, Show show, QWidget* parent)
    : QAbstractScrollArea(parent), shownRows_(std::max(1, shownRows)), spacing_(spacing),
      make_(std::move(make)), show_(std::move(show)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setCount(0);
}

int WindowedRows::rowHeight() const {
    // Measured on a row of the list's own kind showing its first entry, in the
    // list's own font and style.
    if (rowHeight_ == 0) {
        QWidget* sample = make_(viewport());
        sample->hide();
        // An empty label is lower than one with words.
        if (count_ > 0) show_(sample, 0);
        sample->ensurePolished();
        rowHeight_ = std::max({1, sample->sizeHint().height(), sample->minimumSizeHint().height()});
        delete sample;
    }
    return rowHeight_;
}

int WindowedRows::shownHeight() const {
    const int rows = std::min(count_, shownRows_);
    return rows == 0 ? 0 : rows * pitch() - spacing_;
}

QSize WindowedRows::sizeHint() const {
    return {QAbstractScrollArea::sizeHint().width(), shownHeight()};
}

QSize WindowedRows::minimumSizeHint() const {
    return {0, shownHeight()};
}

void WindowedRows::setCount(int count) {
    count_ = std::max(0, count);
    const int height = shownHeight();
    setFixedHeight(height);
    // Rows are measured once there are some, in the window they show in.
    QScrollBar* bar = verticalScrollBar();
    if (count_ > 0) bar->setSingleStep(pitch());
    bar->setPageStep(std::max(1, height));
    bar->setRange(0, count_ == 0 ? 0 : std::max(0, count_ * pitch() - spacing_ - height));
    // Rows no longer needed go; one of them may be the sender of the click that
    // shortened the list, so later, and out of the list at once.
    const std::size_t kept = static_cast<std::size_t>(std::min(count_, shownRows_ + 1));
    while (rows_.size() > kept) {
        letGoOfFocus(*rows_.back());
        letGoLater(rows_.back());
        rows_.pop_back();
        indexes_.pop_back();
    }
    place(true);
}

QWidget* WindowedRows::row(int index) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (indexes_[i] == index && index >= 0) return rows_[i];
    return nullptr;
}

void WindowedRows::scrollContentsBy(int, int) {
    place(false);
}

void WindowedRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    place(false);
}

void WindowedRows::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    measureAgain();
}

void WindowedRows::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) measureAgain();
}

void WindowedRows::measureAgain() {
    rowHeight_ = 0;
    setCount(count_);
}

void WindowedRows::place(bool showAll) {
    if (count_ == 0) return;
    const int top = verticalScrollBar()->value();
    const auto rowTop = [this](size_t index) { return static_cast<int>(index) * pitch(); };
    const int first =
        static_cast<int>(itemsReaching(size_t(count_), top, top + shownHeight(), rowTop, [&](size_t index) {
                             return rowTop(index) + rowHeight();
                         }).first);
    // One more than fits: a list scrolled part way shows a piece of a row at each end.
    const int wanted = std::min(count_ - first, shownRows_ + 1);
    while (static_cast<int>(rows_.size()) < wanted) {
        rows_.push_back(make_(viewport()));
        indexes_.push_back(-1);
    }
    const int made = static_cast<int>(rows_.size());
    for (int slot = 0; slot < made; ++slot) {
        // Each entry keeps its widget while it stays in view, so a field typed in
        // stays with its entry as the list scrolls.
        const int index = first + ((slot - first) % made + made) % made;
        QWidget* row = rows_[static_cast<std::size_t>(slot)];
        int& shown = indexes_[static_cast<std::size_t>(slot)];
        if (index >= count_ || index < 0) {
            letGoOfFocus(*row);
            row->hide();
            shown = -1;
            continue;
        }
        if (shown != index) letGoOfFocus(*row);
        if (showAll || shown != index) show_(row, index);
        shown = index;
        row->setGeometry(0, index * pitch() - top, viewport()->width(), rowHeight());
        row->show();
    }
}

} // namespace vexa::app
