/*
 * Holds one photo's timeline settings and announces their changes. The setters go through
 * assignCompared, so writing an equal value emits nothing; a real change emits the setting's own
 * signal first and then edited(). The texts are worked out anew from the photo at each call, which
 * needs the photo pointer to be set.
 */
#include "app/Core/PhotoItem.h"

#include "app/Core/ItemText.h"
#include "app/Core/Observed.h"

namespace vexa::app {

PhotoItem::PhotoItem(std::shared_ptr<const Photo> photo, QObject* parent)
    : QObject(parent), photo_(std::move(photo)) {}

void PhotoItem::setThumbnail(QImage thumbnail) {
    // No edited() here: a thumbnail arriving or being taken away must not count as a change of the
    // document.
    assignCompared(this, thumbnail_, std::move(thumbnail), &PhotoItem::thumbnailChanged);
}
void PhotoItem::setDuration(double seconds) {
    // On a new item, whose duration is 4.0, setting 4.0 emits neither signal.
    if (assignCompared(this, duration_, seconds, &PhotoItem::durationChanged)) emit edited();
}
void PhotoItem::setSlowZoom(bool on) {
    if (assignCompared(this, slowZoom_, on, &PhotoItem::slowZoomChanged)) emit edited();
}
void PhotoItem::setFramings(FramingSet framings) {
    if (assignCompared(this, framings_, std::move(framings), &PhotoItem::framingsChanged)) emit edited();
}
void PhotoItem::setAdjust(ImageAdjustments adjust) {
    if (assignCompared(this, adjust_, std::move(adjust), &PhotoItem::adjustChanged)) emit edited();
}

QString PhotoItem::dateText() const {
    const auto& date = photo_->captureDate();
    return date ? itemDateText(*date) : QString();
}

QString PhotoItem::summary() const {
    const Photo::Size size = photo_->pixelSize();
    QString text = QString::number(static_cast<long long>(size.width)) + QStringLiteral("×") +
                   QString::number(static_cast<long long>(size.height));
    if (const auto& camera = photo_->camera())
        text += QStringLiteral(" · ") + QString::fromStdString(*camera);
    return text;
}

} // namespace vexa::app
