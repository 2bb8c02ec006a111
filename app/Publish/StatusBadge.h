#pragma once

#include "Publish/PublishPost.h"

#include <QWidget>

namespace vexa::app {

// The capsule that names a post's status: "Draft", "Rendered" or "Posted";
// a rendered post whose video is out of date says "Out of date".
class StatusBadge : public QWidget {
    Q_OBJECT

  public:
    explicit StatusBadge(PublishPost::Status status, bool outOfDate = false, QWidget* parent = nullptr);

    void setStatus(PublishPost::Status status, bool outOfDate = false);
    QString text() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool showsOutOfDate() const { return outOfDate_ && status_ == PublishPost::Status::rendered; }

    PublishPost::Status status_;
    bool outOfDate_;
};

} // namespace vexa::app
