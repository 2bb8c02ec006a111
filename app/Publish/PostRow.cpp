/*
 * Lays out one post as an icon, two lines of text and a badge, and keeps the values they were made
 * from. A row is not updated in place: shows() tells whether the kept values still match a post,
 * and a left click sends the post's id through clicked().
 */
#include "app/Publish/PostRow.h"

#include "app/Files/ElidedLabel.h"
#include "app/Publish/PlatformText.h"
#include "app/Publish/StatusBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vexa::app {

PostRow::PostRow(const PublishPost& post, bool outOfDate, QWidget* parent)
    : QWidget(parent), id_(post.id), platform_(post.platform), status_(post.status()), outOfDate_(outOfDate),
      name_(post.name), badge_(new StatusBadge(status_, outOfDate, this)) {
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
    // A long name is cut to its line; the badge keeps its place.
    auto* name = new ElidedLabel(this, Qt::ElideRight);
    name->setFullText(QString::fromStdString(post.name));
    name->setForegroundRole(QPalette::PlaceholderText);
    name->setTextFormat(Qt::PlainText);
    QFont caption = name->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    name->setFont(caption);
    lines->addWidget(name);
    // The lines take the spare width, which holds the badge at the far edge.
    row->addLayout(lines, 1);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
}

// Compares the id and what the constructor drew. Anything new shown in the row must be kept and
// compared here too, or a stale row would pass as current.
bool PostRow::shows(const PublishPost& post, bool outOfDate) const {
    return post.id == id_ && post.platform == platform_ && post.status() == status_ &&
           outOfDate == outOfDate_ && post.name == name_;
}

void PostRow::mousePressEvent(QMouseEvent* event) {
    // The row must outlive this signal, as the base class still handles the press afterwards.
    if (event->button() == Qt::LeftButton) emit clicked(id_);
    QWidget::mousePressEvent(event);
}

} // namespace vexa::app
