#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <vector>

namespace vexa::app {

// A list of rows of one height that makes widgets only for the rows in view:
// at most `shownRows` rows tall, scrolling past them, with a few row widgets
// each handed the entry it stands for as the list scrolls. A list of thousands
// of entries costs the window a handful of widgets.
class WindowedRows : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // Makes an empty row widget.
    using Make = std::function<QWidget*(QWidget* parent)>;
    // Shows entry `index` in `row`: sets only what differs, so a field being
    // typed in keeps its cursor.
    using Show = std::function<void(QWidget* row, int index)>;

    WindowedRows(int shownRows, int spacing, Make make, Show show, QWidget* parent = nullptr);

    // The entries changed: their count, and each row in view shown anew.
    void setCount(int count);
    int count() const { return count_; }
    // The row widget showing entry `index`; none while it is out of view.
    QWidget* row(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int rowHeight() const;
    int pitch() const { return rowHeight() + spacing_; }
    int shownHeight() const;
    void place(bool showAll);
    // Rows are measured again in the font and style they are shown in.
    void measureAgain();

    int shownRows_;
    int spacing_;
    Make make_;
    Show show_;
    int count_ = 0;
    mutable int rowHeight_ = 0;
    std::vector<QWidget*> rows_;
    std::vector<int> indexes_; // the entry each row widget shows, -1 for none
};

} // namespace vexa::app
