#pragma once

#include "Core/UUID.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace vexa::app {

class FactsRequests;
class PostsModel;
class PostEditor;
class PostList;
class PostPanel;

// The Publish workspace: the post list, the selected post's editor (or the
// empty state) and, beside it, the post panel (or "Select a post") that the
// toolbar's "Preview" shows or hides. Made anew each time Publish is shown.
// A shown editor gives way to the next post's on the event loop's next turn,
// so making the new one and laying it out and drawing it are not one wait.
class PublishView : public QWidget {
    Q_OBJECT

  public:
    explicit PublishView(PostsModel& model, QWidget* parent = nullptr);

    PostList* postList() const { return list_; }
    // The selected post's, shown or to be shown on the next turn; none while no post is selected.
    PostEditor* editor() const { return editor_; }
    PostPanel* panel() const { return panel_; }
    QWidget* inspector() const { return inspector_; }
    QWidget* emptyState() const { return empty_; }
    QToolButton* newPostButton() const { return newPost_; }
    QToolButton* previewButton() const { return preview_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* makeToolbar();
    // Makes the editor and panel anew when the selected post changes or leaves.
    void follow();
    // Shows the newest editor and panel in place of those before.
    void present();

    PostsModel& model_;
    // Shared by the editors, so selecting a post again does not work its facts out again.
    std::shared_ptr<FactsRequests> facts_;
    PostList* list_ = nullptr;
    QStackedLayout* middle_ = nullptr;
    QWidget* empty_ = nullptr;
    PostEditor* editor_ = nullptr;
    QWidget* inspector_ = nullptr;
    QStackedLayout* side_ = nullptr;
    QLabel* selectNote_ = nullptr;
    PostPanel* panel_ = nullptr;
    QTimer* presenting_ = nullptr;
    std::optional<UUID> shownID_;
    QToolButton* newPost_ = nullptr;
    QToolButton* preview_ = nullptr;
};

} // namespace vexa::app
