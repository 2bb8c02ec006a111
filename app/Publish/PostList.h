#pragma once

#include "Core/UUID.h"
#include "Publish/PublishPost.h"

#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMessageBox;

namespace vexa::app {

class PostsModel;

// The Publish workspace's left column: the project's posts, one row each,
// bound to the model's selection; a row's menu shows its folder or deletes
// it after asking. Says why when there are none.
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

  private:
    void rebuild();
    void showRow(QListWidgetItem* item, const PublishPost& post);
    QStringList rowTexts() const;
    void showSelection();
    void placeNote();

    PostsModel& model_;
    QListWidget* list_;
    QLabel* note_;
    QMessageBox* confirm_ = nullptr;
    std::optional<UUID> pendingDelete_;
    QStringList shownRows_;
    std::vector<UUID> ids_; // of the rows shown, in their order
};

} // namespace vexa::app
