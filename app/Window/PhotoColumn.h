#pragma once

#include "Core/UUID.h"

#include <QList>
#include <QWidget>
#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScrollArea;

namespace vexa::app {

class PhotoItem;
class TreeRow;

// The sidebar's photos: a column as tall as all their rows, with row widgets
// made only for the rows in or near the scroll area's view, so a project of
// ten thousand photos costs a screenful of rows. Rows of one kind (with or
// without a capture date, open or closed) are all as tall as the first made.
class PhotoColumn : public QWidget {
    Q_OBJECT
  public:
    using MakeRow = std::function<TreeRow*(PhotoItem& photo, QWidget* parent)>;
    using IsOpen = std::function<bool(const UUID& id)>;

    PhotoColumn(QScrollArea& scroll, MakeRow makeRow, IsOpen isOpen, QWidget* parent = nullptr);

    // The photos in list order; rows of photos still listed are kept.
    void setPhotos(const QList<PhotoItem*>& photos);
    // Lays the rows out again after a row opened or closed.
    void relayout();

    // The row of a photo in view; none for one out of view.
    TreeRow* row(const UUID& id) const;
    const std::map<UUID, TreeRow*>& rows() const { return rows_; }
    // Where the photo's row is in this column, whether or not it is made.
    std::optional<QRect> rowRect(const UUID& id) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // A row's kind by what sets its height: a date line, its files shown.
    struct Kind {
        bool dated = false;
        bool open = false;
        auto operator<=>(const Kind&) const = default;
    };
    Kind kindOf(const PhotoItem& photo) const;
    int heightOf(PhotoItem& photo);
    // Makes the rows in view and lets go of the rest.
    void fill();
    void place(TreeRow* row, int index) const;

    QScrollArea& scroll_;
    MakeRow makeRow_;
    IsOpen isOpen_;
    QList<PhotoItem*> photos_;
    std::map<UUID, int> index_;
    std::vector<int> tops_; // one more than the photos: the last is the height
    std::map<Kind, int> heights_;
    std::map<UUID, TreeRow*> rows_;
    bool filling_ = false;
};

} // namespace vexa::app
