/*
 * Paints a post's status as a word in a tinted capsule. The size hint and the painting both work
 * from text(), so a change of status has to redo both, which setStatus sees to. Being out of date
 * takes the place of the status in the word and in the colour.
 */
#include "app/Publish/StatusBadge.h"

#include "app/Style/InspectStyle.h"
#include "app/Style/ReadableInk.h"
#include "app/Style/SelectedRowInk.h"

#include <QPainter>
#include <QPainterPath>

namespace vexa::app {

namespace {

constexpr int paddingX = 6;
constexpr int paddingY = 2;

// The word's colour; the capsule is the same colour at 15 %.
QColor colorOf(PublishPost::Status status, bool outOfDate, const QWidget* widget) {
    // Comes before the status, so an outdated post gets the warning colour whatever its status.
    if (outOfDate) return InspectStyle::warningColor();
    switch (status) {
    case PublishPost::Status::posted:
        return InspectStyle::successColor();
    case PublishPost::Status::rendered:
        return {0x5a, 0xa9, 0xff};
    // Drafts leave the switch for the quiet secondary colour below.
    case PublishPost::Status::draft:
        break;
    }
    return InspectStyle::secondaryColor(widget);
}

} // namespace

StatusBadge::StatusBadge(PublishPost::Status status, bool outOfDate, QWidget* parent)
    : QWidget(parent), status_(status), outOfDate_(outOfDate) {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    small.setWeight(QFont::Medium);
    setFont(small);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(PublishPost::Status status, bool outOfDate) {
    if (status == status_ && outOfDate == outOfDate_) return;
    status_ = status;
    outOfDate_ = outOfDate;
    // The new word may need another width, so the layout has to ask for sizeHint again; update
    // repaints even when the size stays.
    updateGeometry();
    update();
}

QString StatusBadge::text() const {
    if (showsOutOfDate()) return tr("Out of date");
    // Passes the size along, so the text need not end in a null.
    return QString::fromUtf8(rawValue(status_).data(), static_cast<qsizetype>(rawValue(status_).size()));
}

QSize StatusBadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // A word 40 wide in a font 14 high gives 52 by 18.
    return {metrics.horizontalAdvance(text()) + 2 * paddingX, metrics.height() + 2 * paddingY};
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the smoothed edge inside the widget: 52 by 18 leaves a
    // box of 51 by 17, with ends of radius 8.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    const QColor color = colorOf(status_, showsOutOfDate(), this);
    QColor fill = color;
    fill.setAlphaF(0.15f);
    painter.fillPath(capsule, fill);
    // On a selected row the word is made to read on the selection under its capsule.
    painter.setPen(ReadableInk::on(color, ReadableInk::over(fill, SelectedRowInk::groundOf(*this))));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vexa::app
