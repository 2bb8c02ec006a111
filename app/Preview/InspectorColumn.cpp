/*
 * Lays out a draggable edge beside content that is given at once or made on demand. Every width
 * change passes through setColumnWidth, which clamps it and stores it in one value shared by all
 * columns; other columns pick it up when they are next shown. Deferred content is made once, by
 * whichever comes first: the queued build after showing, or a call to content().
 */
#include "app/Preview/InspectorColumn.h"

#include "app/Preview/StagedBuild.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vexa::app {

namespace {

constexpr int edgeWidth = 5;

int& lastWidth() {
    static int width = InspectorColumn::idealWidth;
    return width;
}

} // namespace

// The column's left edge: a hairline with room either side to take the pointer.
class InspectorColumn::Edge final : public QWidget {
  public:
    explicit Edge(InspectorColumn& column) : QWidget(&column), column_(column) {
        setFixedWidth(edgeWidth);
        setCursor(Qt::SizeHorCursor);
        setToolTip(tr("Drag to make the inspector narrower or wider; double-click for its usual width"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlphaF(0.12f);
        painter.fillRect(QRectF(edgeWidth / 2.0 - 0.5, 0, 1, height()), line);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // Global coordinates, because the edge itself moves as the column resizes. Pressed at 1000
        // with a width of 300, a pointer at 960 gives 340, and one at 900 asks for 400 and gets
        // 380.
        pressX_ = event->globalPosition().x();
        startWidth_ = column_.width();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressX_ || !(event->buttons() & Qt::LeftButton)) return;
        // The column grows to the left: dragging left widens it.
        column_.setColumnWidth(startWidth_ - (event->globalPosition().x() - *pressX_));
    }
    // Clearing the press makes later moves do nothing until the next left press.
    void mouseReleaseEvent(QMouseEvent*) override { pressX_.reset(); }
    void mouseDoubleClickEvent(QMouseEvent*) override { column_.setColumnWidth(idealWidth); }

  private:
    InspectorColumn& column_;
    std::optional<double> pressX_;
    int startWidth_ = 0;
};

// An empty maker leaves later_ null, and the content is placed straight away.
InspectorColumn::InspectorColumn(QWidget* content, QWidget* parent) : InspectorColumn(Make{}, parent) {
    place(content);
}

// later_ tests the make_ member, not the moved-from parameter, so make_ must stay declared before
// it.
InspectorColumn::InspectorColumn(Make make, QWidget* parent)
    : QWidget(parent), make_(std::move(make)), later_(make_ ? new StagedBuild(this) : nullptr) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new Edge(*this));
    row->addStretch(1);
    setFixedWidth(lastWidth());
}

// The maker is emptied before it runs, so a nested call cannot make the content twice; it gets
// null instead.
QWidget* InspectorColumn::content() {
    if (!content_ && make_) place(std::exchange(make_, {})());
    return content_;
}

void InspectorColumn::place(QWidget* content) {
    content_ = content;
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Item 0 is the edge and item 1 the stretch. takeAt hands over ownership, hence the delete.
    // This holds for one call only, as afterwards item 1 is the content.
    delete row->takeAt(1); // the stretch that kept its place
    row->addWidget(content_, 1);
    if (isVisible()) content_->show(); // at once, not on the layout's next turn
}

int InspectorColumn::clampedWidth(double width) {
    // std::clamp would pass NaN through, so a width that is not finite becomes the usual 300.
    if (!std::isfinite(width)) return idealWidth;
    return static_cast<int>(std::lround(std::clamp(width, double(minimumWidth), double(maximumWidth))));
}

void InspectorColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (width() != lastWidth()) setFixedWidth(lastWidth());
    // make_ is tested first because later_ is null for columns built with their content.
    if (make_ && later_->isDone()) later_->add([this] { content(); });
}

void InspectorColumn::setColumnWidth(double width) {
    lastWidth() = clampedWidth(width);
    setFixedWidth(lastWidth());
}

} // namespace vexa::app
