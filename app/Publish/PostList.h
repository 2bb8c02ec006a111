#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"

#include <QWidget>
#include <optional>
#include <set>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMessageBox;

namespace vexa::app {

class PostsModel;

// The Publish workspace's left column: the project's posts, one row each,
// bound to the model's selection; a row's menu shows its folder or deletes
// it after asking. Says why when there are none. Row widgets are made only
// for the rows in view, so thousands of posts cost a screenful of widgets.
class PostList : public QWidget {
    Q_OBJECT

  public:
    explicit PostList(PostsModel& model, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLabel* emptyNote() const { return note_; }
    QMessageBox* deleteConfirmation() const { return confirm_; }
    // What the row's menu does.
    void showInFileManager(const UUID& id);
    void confirmDelete(const UUID& id);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Rows;

    void rebuild();
    // The post of a row, by its place.
    std::optional<UUID> idOf(const QListWidgetItem* item) const;
    // Gives the rows in view a widget showing their post as it is, and takes
    // it from the rows out of view.
    void fillView();
    // The height of every row, measured on a row of the list's own kind.
    int rowHeight() const;
    void inkRow(QWidget& row, bool selected) const;
    void showSelection();
    void placeNote();

    PostsModel& model_;
    QListWidget* list_;
    QLabel* note_;
    Rows* rows_;
    QMessageBox* confirm_ = nullptr;
    std::optional<UUID> pendingDelete_;
    std::vector<UUID> ids_; // of the rows shown, in their order
    std::set<int> rowsWithWidgets_;
};

} // namespace vexa::app
