#include "app/Style/BarFirst.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace vexa::app {

namespace {

class BarFirst : public QObject {
  public:
    explicit BarFirst(QScrollArea& area) : QObject(&area), area_(area) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &area_ && event->type() == QEvent::Resize) decide();
        return false;
    }

  private:
    void decide() {
        QWidget* form = area_.widget();
        QScrollBar* bar = area_.verticalScrollBar();
        if (!form || !area_.widgetResizable() || area_.verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded ||
            bar->maximum() > bar->minimum())
            return;
        // The viewport's size without bars, as the area measures the room it
        // has, and the width the area gives the form in it: the viewport's,
        // within the form's least and most.
        const QSize room = area_.maximumViewportSize();
        const int width =
            std::min(std::max({room.width(), form->minimumWidth(), form->minimumSizeHint().width()}),
                     form->maximumWidth());
        const int least = std::max(form->minimumSizeHint().height(), form->minimumHeight());
        const int tall = form->hasHeightForWidth() ? std::max(least, form->heightForWidth(width)) : least;
        // A range shows the bar as the area places its viewport; the area then
        // sets the range the form laid out at the narrower width has.
        if (tall > room.height()) bar->setRange(0, tall - room.height());
    }

    QScrollArea& area_;
};

} // namespace

void decideBarFirst(QScrollArea& area) {
    area.installEventFilter(new BarFirst(area));
}

} // namespace vexa::app
