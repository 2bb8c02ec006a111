#pragma once

#include "Core/UUID.h"
#include "app/Style/MadeInView.h"

#include <QWidget>
#include <functional>
#include <map>

class QScrollArea;

namespace vexa {
struct PublishPost;
}

namespace vexa::app {

class PostRow;
class PostsModel;

// The sidebar's posts: a column as tall as all their rows, all as tall as one,
// with row widgets made only for the posts in or near the scroll area's view,
// so thousands of posts cost a screenful of rows. A post keeps its row while
// it stays in view and the row shows it as it is (platform, name, status).
class PostColumn : public QWidget {
    Q_OBJECT
  public:
    using MakeRow = std::function<PostRow*(const PublishPost& post, bool outOfDate, QWidget* parent)>;

    PostColumn(QScrollArea& scroll, const PostsModel& posts, MakeRow makeRow, QWidget* parent = nullptr);

    // The posts changed: rows of posts gone or shown otherwise go, the rest move to their places.
    void sync();
    // The row widgets made, by post.
    const std::map<UUID, PostRow*>& rows() const { return rows_.widgets(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    int count() const;
    int rowHeight();
    int indexOf(const UUID& id) const;
    // Makes the rows in view and lets go of the rest.
    void fill();
    void place(QWidget* row, int index) const;

    QScrollArea& scroll_;
    const PostsModel& posts_;
    MakeRow makeRow_;
    int rowHeight_ = 0; // measured on the first row needed
    int shownCount_ = 0;
    MadeInView<UUID, PostRow> rows_;
    bool filling_ = false;
};

} // namespace vexa::app
