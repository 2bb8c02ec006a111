#pragma once

#include <QWidget>

namespace vexa::app {

class PostsModel;

// The Publish workspace without a selected post: what a post is, and "New Post…".
class PublishEmptyState : public QWidget {
    Q_OBJECT

  public:
    explicit PublishEmptyState(PostsModel& model, QWidget* parent = nullptr);
};

// Asks for the New Post sheet with the model's default source.
void requestNewPost(PostsModel& model);

} // namespace vexa::app
