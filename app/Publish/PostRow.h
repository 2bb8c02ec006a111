#pragma once

#include "Publish/PublishPost.h"

#include <QWidget>
#include <string>

namespace vexa::app {

class StatusBadge;

// One post in the sidebar: its platform's symbol and title, its name and its status.
class PostRow : public QWidget {
    Q_OBJECT

  public:
    // `outOfDate`: the post's video was made of another state of the project.
    PostRow(const PublishPost& post, bool outOfDate, QWidget* parent = nullptr);

    const UUID& postID() const { return id_; }
    StatusBadge* badge() const { return badge_; }
    // Whether the row shows `post` as it is now: edits to a post's texts leave
    // its row as it was.
    bool shows(const PublishPost& post, bool outOfDate) const;

  signals:
    void clicked(const vexa::UUID& id);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    UUID id_;
    PublishPlatform platform_;
    PublishPost::Status status_;
    bool outOfDate_;
    std::string name_;
    StatusBadge* badge_;
};

} // namespace vexa::app
