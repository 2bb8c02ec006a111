/*
 * Fades and slides a line of text in and out over its parent. showText starts the animations,
 * restingGeometry works out the text and rectangle that fit the zone, and an event filter on the
 * parent places the banner again when the parent is resized. Hiding is left to the end of the
 * fade, so the widget stays shown while it leaves.
 */
#include "app/Window/ToastBanner.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <algorithm>

namespace vexa::app {

ToastBanner::ToastBanner(QWidget* parent, Zone zone)
    : QLabel(parent), zone_(std::move(zone)), opacity_(new QGraphicsOpacityEffect(this)),
      slide_(new QPropertyAnimation(this, "pos", this)),
      fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    setObjectName(QStringLiteral("toast"));
    setAlignment(Qt::AlignCenter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    setFont(font);
    setStyleSheet(
        QStringLiteral("QLabel#toast { background: rgba(58, 60, 66, 235); color: palette(window-text);"
                       " border: 1px solid rgba(255, 255, 255, 30); border-radius: 15px;"
                       " padding: 3px 14px; }"));
    setGraphicsEffect(opacity_);
    for (QPropertyAnimation* animation : {slide_, fade_}) {
        animation->setDuration(350);
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The same animation serves both directions, so the opacity reached tells them apart: near 0
    // it was a fade out, and only then is the widget hidden.
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        if (opacity_->opacity() < 0.01) hide();
    });
    // The parent is used without a check, so it must not be null.
    parent->installEventFilter(this);
    hide();
}

void ToastBanner::showText(const std::optional<QString>& text) {
    if (text) {
        full_ = *text;
        // Read before show(), after which it would always be false.
        const bool wasHidden = isHidden();
        show();
        raise();
        if (wasHidden)
            animate(true);
        else
            place();
    } else if (!isHidden()) {
        animate(false);
    }
}

QRect ToastBanner::restingGeometry() {
    const QRect zone = zone_();
    // The full text goes back first, so a zone that has grown shows words cut earlier. Measuring
    // it also gives the frame: if the hint is 330 and the text 300, the frame is 30, and a zone of
    // 200 leaves 170 for the text.
    setText(full_);
    // The capsule's padding and border stay; the text gives way.
    const int frame = sizeHint().width() - fontMetrics().horizontalAdvance(full_);
    if (sizeHint().width() > zone.width())
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, zone.width() - frame)));
    QRect rest(QPoint(), sizeHint().boundedTo(zone.size()));
    rest.moveCenter(zone.center());
    return rest;
}

void ToastBanner::place() {
    const QRect rest = restingGeometry();
    resize(rest.size());
    // A running slide sets the position at each step and would overwrite a move made here.
    if (slide_->state() != QAbstractAnimation::Running) move(rest.topLeft());
}

void ToastBanner::animate(bool in) {
    const QRect geometry = restingGeometry();
    resize(geometry.size());
    const QPoint rest = geometry.topLeft();
    const QPoint away = rest + QPoint(0, 4);
    slide_->stop();
    fade_->stop();
    // Leaving starts from the present position and opacity, so a banner dismissed halfway in turns
    // back without a jump. Stopping the fade above doesn't emit finished, so the hiding handler
    // isn't run by it.
    slide_->setStartValue(in ? away : pos());
    slide_->setEndValue(in ? rest : away);
    fade_->setStartValue(in ? 0.0 : opacity_->opacity());
    fade_->setEndValue(in ? 1.0 : 0.0);
    slide_->start();
    fade_->start();
}

bool ToastBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

} // namespace vexa::app
