#pragma once

#include "app/Style/ItemsInView.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <utility>

class QScrollArea;

namespace vexa::app {

// A column inside a scroll area, as tall as all its rows, that makes row
// widgets only for the rows in or near the area's view: a list of thousands
// costs a screenful of rows. A column says where its rows are (`rowsReaching`)
// and makes and places them (`fill`, `placeRows`); scrolling, the view's size,
// the column's own size and its place (moved itself or with its box) call on them.
class ColumnInView : public QWidget {
    Q_OBJECT
  public:
    ColumnInView(QScrollArea& scroll, QWidget* parent);

    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    // Makes the rows in view and lets go of the rest.
    virtual void fill() = 0;
    // Puts every row made at its place for the column's width.
    virtual void placeRows() = 0;

    // The rows of `count` that reach into the view with half a view more on each
    // side, so a scroll by wheel or key finds its rows made; row `i` runs from
    // `topOf(i)` to `bottomOf(i)` in the column.
    template <class TopOf, class BottomOf>
    IndexRange rowsReaching(size_t count, TopOf topOf, BottomOf bottomOf) const {
        const auto [from, to] = reach();
        return itemsReaching(count, from, to, topOf, bottomOf);
    }

    // Hidden in its window (its section not shown): rows made now would be at
    // a place the column leaves as it shows, and let go at once. A column fills
    // as it is shown.
    bool hiddenInWindow() const { return !isVisibleTo(window()); }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::pair<int, int> reach() const;

    QPointer<QWidget> viewport_;
};

} // namespace vexa::app
