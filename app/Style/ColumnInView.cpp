#include "app/Style/ColumnInView.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

namespace {

// Before the window is first laid out its view is still tiny; rows for at least
// this much are made at once, so a list shown straight away has its rows.
constexpr int leastView = 480;

} // namespace

ColumnInView::ColumnInView(QScrollArea& scroll, QWidget* parent)
    : QWidget(parent), viewport_(scroll.viewport()) {
    connect(scroll.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fill(); });
    viewport_->installEventFilter(this);
    // A section above growing or shrinking moves the box the column sits in, not
    // the column, while the scroll stays: the column's place in the view changed.
    if (const QWidget* content = scroll.widget())
        for (QWidget* box = parent; box && content->isAncestorOf(box); box = box->parentWidget())
            box->installEventFilter(this);
}

std::pair<int, int> ColumnInView::reach() const {
    if (!viewport_) return {0, 0};
    const int viewHeight = std::max(viewport_->height(), leastView);
    const int top = mapFrom(viewport_, QPoint(0, 0)).y() - viewHeight / 2;
    return {top, top + viewHeight * 2};
}

bool ColumnInView::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is held apart from the scroll area: a box's events still
    // come here while the scroll area is being taken down.
    const bool viewResized = watched == viewport_ && event->type() == QEvent::Resize;
    const bool boxMoved = watched != viewport_ && event->type() == QEvent::Move;
    // A box shown in a window not shown yet has no show event of its own.
    const bool boxShown = watched != viewport_ && event->type() == QEvent::ShowToParent;
    if (viewResized || boxMoved || boxShown) fill();
    return QWidget::eventFilter(watched, event);
}

void ColumnInView::moveEvent(QMoveEvent*) {
    fill();
}

void ColumnInView::showEvent(QShowEvent*) {
    fill();
}

void ColumnInView::resizeEvent(QResizeEvent*) {
    placeRows();
    fill();
}

} // namespace vexa::app
