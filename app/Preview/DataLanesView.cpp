/*
 * Paints a stack of data lanes from one stored set of inputs and turns pointer presses and drags
 * back into times. The setters replace the inputs, or just the playhead and window, and schedule a
 * repaint. Painting and tooltips both take their geometry from the same lane rectangles, where
 * index i belongs to kind i, so a hover always matches the lane drawn there. The mapping from time
 * to x in painting and from x to time in scrubbing use the same window and must stay inverses of
 * each other.
 */
#include "app/Preview/DataLanesView.h"

#include "app/Preview/DataLaneLayout.h"
#include "app/Preview/LanePainter.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>

namespace vexa::app {

namespace {
// Behind the lane texts; on the brightest band (snow) it still leaves the
// secondary text 4.5:1.
const QColor textPlate(0, 0, 0, 170);
const QColor secondaryText(255, 255, 255, 205);
} // namespace

DataLanesView::DataLanesView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The comparison has to come before the move, while both old and new inputs exist. The vertical
// size policy is fixed, so the layout follows a new height only when the geometry is updated;
// other changes need just a repaint.
void DataLanesView::setInputs(Inputs inputs) {
    const bool resized = inputs.kinds != inputs_.kinds || inputs.height != inputs_.height;
    inputs_ = std::move(inputs);
    if (resized) updateGeometry();
    update();
}

// Leaves the geometry alone, since neither value enters the size hint, which keeps it cheap to
// call during playback.
void DataLanesView::setPlayhead(std::optional<double> playhead, ClosedRange window) {
    inputs_.playhead = playhead;
    inputs_.window = window;
    update();
}

// Stacks the lanes from the top: heights of 34 and 20 give tops of 0 and 37, with the 3 point gap
// between them belonging to no lane.
std::vector<QRectF> DataLanesView::laneRects() const {
    std::vector<QRectF> rects;
    double y = 0;
    for (double h : DataLaneLayout::laneHeights(inputs_.kinds, inputs_.height)) {
        rects.emplace_back(0, y, width(), h);
        y += h + DataLaneLayout::gap;
    }
    return rects;
}

// An asked height below the lanes' minimum is raised to it, and rounding up keeps a fractional
// height from cutting the last lane.
QSize DataLanesView::sizeHint() const {
    const double natural = inputs_.height.value_or(DataLaneLayout::height(inputs_.kinds));
    return {200,
            static_cast<int>(std::ceil(std::max(natural, DataLaneLayout::minimumHeight(inputs_.kinds))))};
}

void DataLanesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const auto rects = laneRects();
    for (size_t i = 0; i < rects.size(); ++i)
        paintRow(painter, inputs_.kinds[i], rects[i]);
}

void DataLanesView::paintRow(QPainter& painter, DataLaneKind kind, const QRectF& row) {
    const double w = row.width();
    const ClosedRange window = inputs_.window;
    // The floor keeps an empty window from dividing by zero.
    const double span = std::max(window.upper - window.lower, 0.001);
    // Times outside the window land on the nearer edge. With a window of 10 to 20 and a width of
    // 200, 15 gives 100 and 5 gives 0, so a clip that starts before the window gets no shade on
    // its left.
    auto x = [&](double t) { return std::clamp(w * (t - window.lower) / span, 0.0, w); };
    const auto found = inputs_.lanes.find(kind);
    const DataLane* lane = found == inputs_.lanes.end() ? nullptr : found->second.get();

    painter.save();
    painter.translate(row.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, w, row.height()), 4, 4);
    painter.fillPath(rounded, QColor(255, 255, 255, 13));
    if (lane) {
        // The inner save confines the rounded clip, and any state the lane's painter changes, to
        // the graph.
        painter.save();
        painter.setClipPath(rounded);
        LanePainter::paint(painter, *lane, kind, window, inputs_.accent, QSizeF(w, row.height()));
        painter.restore();
    }
    const QColor shade(0, 0, 0, 102);
    painter.fillRect(QRectF(0, 0, x(inputs_.clip.lower), row.height()), shade);
    const double right = x(inputs_.clip.upper);
    painter.fillRect(QRectF(right, 0, w - right, row.height()), shade);

    // Title, value at the playhead and summary, each on a dark plate: a bright band
    // or trace under them would leave white text unreadable.
    QFont font = painter.font();
    font.setPixelSize(10);
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    const QString title =
        QString::fromUtf8(vexa::title(kind).data(), static_cast<qsizetype>(vexa::title(kind).size()));
    const QString value =
        lane && inputs_.playhead ? QString::fromStdString(lane->text(*inputs_.playhead)) : QString();
    const QString trailing =
        lane ? QString::fromStdString(lane->summary()) : DataLaneLayout::emptyMessage(kind, inputs_.loading);
    const double line = std::min(row.height(), 14.0);
    // Draws one text on its plate and returns its width, so the caller can place the next one. An
    // empty text gets no plate and returns 0.
    auto text = [&](double left, const QFont& f, const QString& s, QColor colour, Qt::Alignment align,
                    double right) {
        const double advance = QFontMetricsF(f).horizontalAdvance(s);
        if (advance > 0) {
            const double start = align & Qt::AlignRight ? right - advance : left;
            QPainterPath plate;
            plate.addRoundedRect(QRectF(start - 2, 1, advance + 4, line), 3, 3);
            painter.fillPath(plate, textPlate);
        }
        painter.setFont(f);
        painter.setPen(colour);
        painter.drawText(QRectF(left, 1, right - left, line), align | Qt::AlignVCenter, s);
        return advance;
    };
    // Runs along the row as texts are added, each followed by a gap of 6. A title 40 wide moves it
    // to 51 and a value 30 wide to 87; the summary may then start at 91, and the leading text ends
    // at 87 - 6 = 81.
    double left = 5;
    left += text(left, bold, title, Qt::white, Qt::AlignLeft, w - 5) + 6;
    if (!value.isEmpty()) {
        left += text(left, font, value, Qt::white, Qt::AlignLeft, w - 5) + 6;
    }
    const QString elided =
        QFontMetricsF(font).elidedText(trailing, Qt::ElideRight, std::max(w - 5 - left - 4, 0.0));
    const double trailingWidth = text(left + 4, font, elided, secondaryText, Qt::AlignRight, w - 5);
    // Tested against the window because x() would otherwise pin a playhead outside it to an edge.
    if (inputs_.playhead && window.lower <= *inputs_.playhead && *inputs_.playhead <= window.upper) {
        const double px = x(*inputs_.playhead);
        const double top =
            DataLaneLayout::playheadTop(px, {5, left - 6}, {w - 5 - trailingWidth, w - 5}, line);
        // Nothing is left to draw when the line would start at or below the lane's bottom.
        if (top < row.height()) painter.fillRect(QRectF(px - 0.75, top, 1.5, row.height() - top), Qt::white);
    }
    painter.restore();
}

// A drag may leave the widget, so x is held to its width: over a window of 10 to 20 and a width of
// 200, 50 reports 12.5 and -30 reports 10. The divisor is at least 1 for a widget without width.
void DataLanesView::scrub(double x) {
    if (!onScrub_) return;
    const double w = std::max(static_cast<double>(width()), 1.0);
    const double clamped = std::clamp(x, 0.0, static_cast<double>(width()));
    onScrub_(inputs_.window.lower + (inputs_.window.upper - inputs_.window.lower) * clamped / w);
}

void DataLanesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) scrub(event->position().x());
}

void DataLanesView::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) scrub(event->position().x());
}

bool DataLanesView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const auto rects = laneRects();
        for (size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].contains(help->pos())) {
                const auto text = vexa::help(inputs_.kinds[i]);
                QToolTip::showText(help->globalPos(),
                                   QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), this);
                return true;
            }
        }
        // Over a gap an earlier lane's tip must not linger.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vexa::app
