#pragma once

#include "Core/UUID.h"
#include "app/Style/ColumnInView.h"
#include "app/Style/MadeInView.h"

#include <functional>
#include <map>

class QScrollArea;

namespace vexa {
struct PublishPost;
}

namespace vexa::app {

class PostRow;
class PostsModel;

// The sidebar's posts: a column of rows all as tall as one. A post keeps its row while
// it stays in view and the row shows it as it is (platform, name, status).
class PostColumn : public ColumnInView {
    Q_OBJECT
  public:
    using MakeRow = std::function<PostRow*(const PublishPost& post, bool outOfDate, QWidget* parent)>;

    PostColumn(QScrollArea& scroll, const PostsModel& posts, MakeRow makeRow, QWidget* parent = nullptr);

    // The posts changed: rows of posts gone or shown otherwise go, the rest move to their places.
    void sync();
    // The row widgets made, by post.
    const std::map<UUID, PostRow*>& rows() const { return rows_.widgets(); }

    QSize sizeHint() const override;

  protected:
    void fill() override;
    void placeRows() override;

  private:
    int count() const;
    int rowHeight();
    int indexOf(const UUID& id) const;
    void place(QWidget* row, int index) const;

    const PostsModel& posts_;
    MakeRow makeRow_;
    int rowHeight_ = 0; // measured on the first row needed
    int shownCount_ = 0;
    MadeInView<UUID, PostRow> rows_;
    bool filling_ = false;
};

} // namespace vexa::app
