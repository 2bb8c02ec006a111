#pragma once

#include <QLayout>
#include <QList>
#include <limits>

namespace vexa::app {

// Lays its widgets out left to right and starts a new line where the next one
// would not fit whole: a row of capsules or chips that never cuts the last one.
// An item wider than the whole line is narrowed to it.
class WrappingLayout : public QLayout {
  public:
    WrappingLayout(QWidget* parent, int spacing);
    ~WrappingLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // The height of the first `lines` lines at `width`.
    int heightOfLines(int width, int lines) const { return place(QRect(0, 0, width, 0), false, lines); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // Lays the items out in `rect` (or only measures) and returns the height
    // used by the first `lines` lines.
    int place(const QRect& rect, bool apply, int lines = std::numeric_limits<int>::max()) const;

    QList<QLayoutItem*> items_;
};

} // namespace vexa::app
