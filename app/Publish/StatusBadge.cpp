#include "app/Publish/StatusBadge.h"

#include <QPainter>
#include <QPainterPath>

namespace vexa::app {

namespace {

constexpr int paddingX = 7;
constexpr int paddingY = 2;

// A posted post stands out in the highlight colour; the others stay quiet.
QColor fillOf(PublishPost::Status status, const QPalette& palette) {
    switch (status) {
    case PublishPost::Status::posted:
        return palette.color(QPalette::Highlight);
    case PublishPost::Status::rendered:
        return palette.color(QPalette::Mid);
    case PublishPost::Status::draft:
        break;
    }
    return palette.color(QPalette::AlternateBase);
}

} // namespace

StatusBadge::StatusBadge(PublishPost::Status status, QWidget* parent) : QWidget(parent), status_(status) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    setFont(small);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(PublishPost::Status status) {
    if (status == status_) return;
    status_ = status;
    updateGeometry();
    update();
}

QString StatusBadge::text() const {
    return QString::fromUtf8(rawValue(status_).data(), static_cast<qsizetype>(rawValue(status_).size()));
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2 * paddingX, metrics.height() + 2 * paddingY};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, fillOf(status_, palette()));
    painter.setPen(status_ == PublishPost::Status::posted ? palette().color(QPalette::HighlightedText)
                                                          : palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vexa::app
