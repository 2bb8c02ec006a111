#pragma once

#include "Publish/PublishPost.h"

#include <QWidget>

namespace vexa::app {

// The capsule that names a post's status: "Draft", "Rendered" or "Posted".
class StatusBadge : public QWidget {
    Q_OBJECT

  public:
    explicit StatusBadge(PublishPost::Status status, QWidget* parent = nullptr);

    void setStatus(PublishPost::Status status);
    QString text() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PublishPost::Status status_;
};

} // namespace vexa::app
