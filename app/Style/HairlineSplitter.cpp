#include "app/Style/HairlineSplitter.h"

#include <QPainter>
#include <QSplitterHandle>

namespace vexa::app {

namespace {

class HairlineHandle final : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    // A one-pixel handle takes the pointer a little either side of its line;
    // the line is its contents.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(contentsRect(), palette().color(QPalette::Dark));
    }
};

} // namespace

HairlineSplitter::HairlineSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(1);
}

QSplitterHandle* HairlineSplitter::createHandle() {
    return new HairlineHandle(orientation(), this);
}

} // namespace vexa::app
