#include "app/Files/ElidedLabel.h"

#include "app/Style/EntryText.h"

#include <QResizeEvent>
#include <QScreen>

namespace vexa::app {

ElidedLabel::ElidedLabel(QWidget* parent, Qt::TextElideMode mode) : QLabel(parent), mode_(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    const bool changed = text != full_;
    full_ = text;
    elide();
    // The same text asks for no other size: a view shown again at every change lays nothing out.
    if (changed) updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 4, QLabel::sizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    // No label is wider than its screen: of a longer text only what fills one is shaped.
    const int screenWidth = screen()->availableGeometry().width();
    return {fontMetrics().horizontalAdvance(shownStart(full_, screenWidth, fontMetrics())) + 2,
            QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const int room = std::max(0, contentsRect().width());
    // Cut at its end, a long text has only the start that shows shaped.
    const QString shown = mode_ == Qt::ElideRight ? elidedEntry(full_, room, fontMetrics())
                                                  : fontMetrics().elidedText(full_, mode_, room);
    setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

} // namespace vexa::app
