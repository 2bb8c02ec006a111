#pragma once

#include <QWidget>
#include <optional>
#include <vector>

namespace vexa::app {

// A column of rows, each as tall as it asks to be, for lists of hundreds of
// rows. Inserting, removing or resizing one row moves only the rows below it,
// and a change of the column's own height moves none: a box layout would lay
// every row out again, and squeeze them all while the scroll area above
// catches up with the new height.
class RowStack : public QWidget {
    Q_OBJECT
  public:
    explicit RowStack(int spacing, QWidget* parent = nullptr);

    int count() const { return int(rows_.size()); }
    QWidget* at(int index) const;
    // Takes `row` in at `index` and shows it, or moves it there if the stack
    // holds it already.
    void insert(int index, QWidget* row);
    void append(QWidget* row) { insert(count(), row); }
    // Deletes every row.
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Widths {
        int hint = 0;
        int minimum = 0;
        bool operator==(const Widths&) const = default;
    };

    // Places the rows from `index` on below the row before it, leaving rows
    // already in place alone, and tells the parent when the stack's own size
    // hint moved.
    void arrangeFrom(int index, bool widthsChanged);
    // Measures every row again after rows asked for other sizes.
    void remeasure();
    void forget(QObject* row);
    const Widths& widths() const;

    std::vector<QWidget*> rows_;
    int spacing_;
    int height_ = 0;
    mutable std::optional<Widths> widths_;
};

} // namespace vexa::app
