#include "app/Publish/PostRow.h"

#include "app/Publish/PlatformText.h"
#include "app/Publish/StatusBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vexa::app {

PostRow::PostRow(const PublishPost& post, QWidget* parent)
    : QWidget(parent), id_(post.id), badge_(new StatusBadge(post.status(), this)) {
    setToolTip(QStringLiteral("Open this post in Publish"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(this);
    icon->setPixmap(platformIcon(post.platform).pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(new QLabel(platformTitle(post.platform), this));
    auto* name = new QLabel(QString::fromStdString(post.name), this);
    name->setForegroundRole(QPalette::PlaceholderText);
    name->setTextFormat(Qt::PlainText);
    lines->addWidget(name);
    row->addLayout(lines, 1);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

void PostRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(id_);
    QWidget::mousePressEvent(event);
}

} // namespace vexa::app
