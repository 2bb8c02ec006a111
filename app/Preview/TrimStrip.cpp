/*
 * Lays out the filmstrip, ruler, data lanes and buttons, and turns drags, pinches and button
 * clicks into changes of the clip or the viewport. The host supplies state through setInputs or
 * setPlayhead and hears of edits through the callbacks, while the strip keeps its own copy of the
 * range up to date. Viewport changes come back through the changed signal to refresh, which
 * recomputes heights, lanes and buttons. A saved original clip marks Trim mode; a separate frozen
 * window keeps the time scale still while a grip moves.
 */
#include "app/Preview/TrimStrip.h"

#include "Core/TimeFormat.h"
#include "app/Preview/DataLaneLayout.h"
#include "app/Preview/DataLanesView.h"
#include "app/Preview/FilmstripCache.h"
#include "app/Preview/TrimFilmstrip.h"
#include "app/Preview/TrimRuler.h"
#include "app/Preview/TrimViewport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {

using namespace TrimGeometry;
using namespace trimstrip;

namespace {

class NarrowScrollBar : public QScrollBar {
  public:
    NarrowScrollBar() : QScrollBar(Qt::Vertical) {}
    // The scroll area takes the bar's width from this hint, and refresh subtracts the same width
    // from the lanes' right margin.
    QSize sizeHint() const override {
        return {static_cast<int>(lanesBarWidth), QScrollBar::sizeHint().height()};
    }
};

} // namespace

QColor trimYellow() {
    return QColor::fromRgbF(1, 0.8f, 0);
}

void applyYellowButtonStyle(QPushButton* button) {
    // The background is trimYellow in 8-bit form (0.8 × 255 = 204), so the two colours have to
    // change together.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: black; font-weight: 600; background: rgb(255, 204, 0);"
                       " border: none; border-radius: 6px; padding: 4px 14px; }"
                       "QPushButton:pressed { background: rgba(255, 204, 0, 191); }"
                       "QPushButton:disabled { color: rgba(0, 0, 0, 110); }"));
}

TrimStrip::TrimStrip(TrimViewport* viewport, bool startZoomed, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), callbacks_(std::move(callbacks)), viewport_(viewport), startZoomed_(startZoomed) {
    if (!viewport_) ownViewport_ = new TrimViewport(this);
    // The parameter hides the method of the same name, hence this->. The method picks the shared
    // viewport or the strip's own, so it must run after the line above.
    connect(&this->viewport(), &TrimViewport::changed, this, &TrimStrip::refresh);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, static_cast<int>(bottomRoom));
    row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    filmstrip_ = new Filmstrip(*this);
    filmstrip_->setObjectName(QStringLiteral("filmstrip"));
    ruler_ = new Ruler(*this);
    ruler_->setObjectName(QStringLiteral("ruler"));
    // Lanes that do not fit scroll; the bar sits in the right grip's column so the
    // lanes stay under the filmstrip's times.
    lanesBox_ = new QScrollArea(this);
    lanesBox_->setFrameShape(QFrame::NoFrame);
    lanesBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lanesBox_->setVerticalScrollBar(new NarrowScrollBar);
    lanesBox_->setWidgetResizable(true);
    // The content gets its layout before setWidget, as QScrollArea requires, and the area then
    // owns it.
    auto* lanesContent = new QWidget;
    lanesLayout_ = new QVBoxLayout(lanesContent);
    lanesLayout_->setContentsMargins(static_cast<int>(handleWidth), 3, static_cast<int>(handleWidth), 0);
    lanesView_ = new DataLanesView(lanesContent);
    lanesView_->setOnScrub([this](double t) {
        if (callbacks_.onScrub) callbacks_.onScrub(t);
    });
    lanesLayout_->addWidget(lanesView_);
    lanesBox_->setWidget(lanesContent);
    column->addWidget(filmstrip_);
    column->addWidget(ruler_);
    column->addWidget(lanesBox_);
    column->addStretch(1);
    row->addLayout(column, 1);

    auto* buttons = new QWidget(this);
    buttons->setFixedWidth(static_cast<int>(buttonColumnWidth));
    auto* buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, static_cast<int>(topRoom), 0, 0);
    buttonLayout->setSpacing(6);
    auto makeButton = [&](const QString& text, const QString& icon, const QString& help) {
        auto* button = new QPushButton(QIcon::fromTheme(icon), text, buttons);
        button->setToolTip(help);
        // Clicking a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        buttonLayout->addWidget(button);
        return button;
    };
    trimButton_ =
        makeButton(QStringLiteral("Trim"), QStringLiteral("edit-cut"),
                   QStringLiteral("Trim the clip (Ctrl+T) — or just drag either end of the yellow frame"));
    zoomButton_ = makeButton(QStringLiteral("Zoom"), QStringLiteral("zoom-in"),
                             QStringLiteral("Zoom in around the clip for fine trimming"));
    keepButton_ = makeButton(QStringLiteral("Trim"), QString(), QStringLiteral("Keep this trim (Return)"));
    applyYellowButtonStyle(keepButton_);
    cancelButton_ =
        makeButton(QStringLiteral("Cancel"), QString(), QStringLiteral("Put the clip back how it was (Esc)"));
    buttonLayout->addStretch(1);
    row->addWidget(buttons, 0, Qt::AlignTop);
    connect(trimButton_, &QPushButton::clicked, this, &TrimStrip::begin);
    connect(zoomButton_, &QPushButton::clicked, this, &TrimStrip::toggleZoom);
    connect(keepButton_, &QPushButton::clicked, this, &TrimStrip::keep);
    connect(cancelButton_, &QPushButton::clicked, this, &TrimStrip::cancel);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    refresh();
}

EditingMode TrimStrip::trimMode() {
    // The three functions capture this strip, so they must not be called after it is destroyed.
    return {[this] { return isTrimming(); }, [this] { keep(); }, [this] { cancel(); }};
}

TrimViewport& TrimStrip::viewport() const {
    return viewport_ ? *viewport_ : *ownViewport_;
}

double TrimStrip::duration() const {
    return inputs_.ride ? inputs_.ride->duration() : 0;
}

ClosedRange TrimStrip::window() const {
    // While a grip is dragged the frozen copy wins, so a viewport change cannot shift the times
    // under the pointer.
    return dragWindow_ ? *dragWindow_ : viewport().window(duration());
}

double TrimStrip::filmstripWidth() const {
    return filmstrip_->stripWidth();
}

double TrimStrip::stripHeight() const {
    return TrimGeometry::stripHeight(inputs_.fillHeight, !inputs_.laneKinds.empty());
}

void TrimStrip::setInputs(Inputs inputs) {
    const std::optional<double> oldPlayhead = inputs_.playhead;
    inputs_ = std::move(inputs);
    if (inputs_.filmstrip) {
        // Inputs arrive repeatedly with the same cache; the unique connection keeps one repaint
        // per signal instead of adding another each time.
        connect(inputs_.filmstrip, &FilmstripCache::imagesChanged, filmstrip_, qOverload<>(&QWidget::update),
                Qt::UniqueConnection);
    }
    // A moving playhead turns the page, unless a drag on the filmstrip holds it.
    if (shownOnce_ && inputs_.playhead && inputs_.playhead != oldPlayhead && !dragMode_ && !dragWindow_) {
        viewport().reveal(*inputs_.playhead, duration());
    }
    refresh();
}

// Skips the full refresh, since time reports come often: the lanes and filmstrip just take the new
// position. If reveal turns the page, the viewport's signal brings the full refresh. The new
// playhead is stored first so that refresh already sees it.
void TrimStrip::setPlayhead(std::optional<double> playhead) {
    if (playhead == inputs_.playhead) return;
    inputs_.playhead = playhead;
    if (shownOnce_ && playhead && !dragMode_ && !dragWindow_) viewport().reveal(*playhead, duration());
    if (!inputs_.laneKinds.empty()) lanesView_->setPlayhead(playhead, window());
    filmstrip_->update();
}

void TrimStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // A shared viewport that is already zoomed keeps its view; otherwise the strip starts fitted
    // around the clip.
    if (startZoomed_ && !viewport().span()) viewport().fit(inputs_.range, duration());
    if (QApplication::arguments().contains(QStringLiteral("--trim"))) begin();
}

void TrimStrip::refresh() {
    const double strip = stripHeight();
    filmstrip_->setFixedHeight(static_cast<int>(std::ceil(topRoom + strip)));
    const bool lanes = !inputs_.laneKinds.empty();
    lanesBox_->setVisible(lanes);
    int lanesHeight = 0;
    if (lanes) {
        // The box fills what the panel leaves; lanes below their least height scroll in it.
        std::optional<double> room, height;
        if (inputs_.fillHeight) {
            room = std::max(DataLaneLayout::leastShownHeight(inputs_.laneKinds), *inputs_.fillHeight - 84);
            // Room is what may be seen, height what the lanes are given. With a fill height of 284
            // the room is 200, if the least shown height is no more; a minimum of 260 then makes
            // the lanes 260 tall and the box scrolls.
            height = std::max(DataLaneLayout::minimumHeight(inputs_.laneKinds), *room);
        }
        lanesView_->setInputs({.kinds = inputs_.laneKinds,
                               .lanes = inputs_.lanes,
                               .loading = inputs_.lanesLoading,
                               .window = window(),
                               .clip = inputs_.range,
                               .playhead = inputs_.playhead,
                               .accent = inputs_.laneAccent,
                               .height = height});
        lanesView_->setFixedHeight(lanesView_->sizeHint().height());
        const int content = 3 + lanesView_->height();
        // The 3 is the layout's top margin. Without a fill height there is no room limit, so the
        // box takes the content's full height and never scrolls.
        const bool scrolls = room && content > static_cast<int>(std::ceil(3 + *room));
        lanesBox_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // The bar takes 10 of the right margin's 13 points, leaving 3, so the lanes keep their
        // width and their times stay under the filmstrip's.
        lanesLayout_->setContentsMargins(static_cast<int>(handleWidth), 3,
                                         static_cast<int>(handleWidth - (scrolls ? lanesBarWidth : 0)), 0);
        lanesHeight = scrolls ? static_cast<int>(std::ceil(3 + *room)) : content;
        lanesBox_->setFixedHeight(lanesHeight);
    }
    // Filmstrip, ruler and lanes at their own heights, with the room above and below.
    setFixedHeight(static_cast<int>(std::ceil(topRoom + strip + 3 + rulerHeight + bottomRoom)) + lanesHeight);
    ruler_->refreshCursor();
    updateButtons();
    filmstrip_->update();
    filmstrip_->requestTiles();
    ruler_->update();
}

void TrimStrip::updateButtons() {
    const bool trimming = original_.has_value();
    trimButton_->setVisible(!trimming);
    // A shared viewport has zoom controls elsewhere, so the button shows only when the strip owns
    // its viewport.
    zoomButton_->setVisible(!trimming && !viewport_);
    const bool zoomed = viewport().span().has_value();
    zoomButton_->setText(zoomed ? QStringLiteral("Whole ride") : QStringLiteral("Zoom"));
    zoomButton_->setIcon(QIcon::fromTheme(zoomed ? QStringLiteral("zoom-out") : QStringLiteral("zoom-in")));
    zoomButton_->setToolTip(zoomed ? QStringLiteral("Show the whole ride")
                                   : QStringLiteral("Zoom in around the clip for fine trimming"));
    keepButton_->setVisible(trimming);
    cancelButton_->setVisible(trimming);
}

void TrimStrip::setRange(ClosedRange range) {
    // Stored before the callback, so the strip's state is already current if the host responds by
    // reading it or sending new inputs.
    inputs_.range = range;
    if (callbacks_.setRange) callbacks_.setRange(range);
    refresh();
}

// The first call of a drag picks the mode from where the drag began, and later calls keep it until
// dragEnded, so In and Out cannot swap roles when the pointer crosses them. Grabbing a grip also
// freezes the window and enters Trim mode by saving the clip.
void TrimStrip::dragChanged(double startX, double x) {
    const double w = filmstripWidth();
    if (!dragMode_) {
        const double xIn = xOf(inputs_.range.lower, window(), w),
                     xOut = xOf(inputs_.range.upper, window(), w);
        dragMode_ = TrimGeometry::dragMode(startX, xIn, xOut);
        if (*dragMode_ != DragMode::scrub) {
            dragWindow_ = window();
            // Several grip drags can belong to one trim; keeping the first saved clip lets cancel
            // undo them all.
            if (!original_) original_ = inputs_.range;
            if (callbacks_.onHandleDrag) callbacks_.onHandleDrag(true);
        }
    }
    const double t = timeAt(x, window(), w);
    double target = t;
    switch (*dragMode_) {
    case DragMode::start:
        setRange(withIn(inputs_.range, t));
        // Read back after setRange, because withIn may have held the edge short of the pointer;
        // the preview then shows the real In.
        target = inputs_.range.lower;
        break;
    case DragMode::end:
        setRange(withOut(inputs_.range, t, duration()));
        target = inputs_.range.upper;
        break;
    case DragMode::scrub:
        break;
    }
    if (callbacks_.onScrub) callbacks_.onScrub(target);
    refresh();
}

void TrimStrip::dragEnded() {
    // Matches the true sent when a grip was grabbed, and must come before the mode is cleared. The
    // saved clip stays, so Trim mode lasts until keep or cancel.
    if (dragMode_ && *dragMode_ != DragMode::scrub && callbacks_.onHandleDrag) callbacks_.onHandleDrag(false);
    dragMode_.reset();
    dragWindow_.reset();
    refresh();
}

void TrimStrip::panChanged(double dx) {
    TrimViewport& v = viewport();
    if (!v.span()) return;
    if (!panStart_) panStart_ = v.start();
    const double span = *v.span();
    // The offset is measured from the start saved at the first move, not from the last event, so
    // steps do not add up. With a 60 s span on 600 points, dragging 100 to the right moves the
    // start 10 s earlier, held within the ride.
    v.setStart(
        std::min(duration() - span, std::max(*panStart_ - span * dx / std::max(filmstripWidth(), 1.0), 0.0)));
}

// The first call saves the span and the time under the pointer; m is the total magnification since
// then, so a 60 s span at m = 2 becomes 30 s. Unzoomed, the span begins as the whole ride. Zero or
// negative m changes nothing.
void TrimStrip::pinch(double a, double m) {
    TrimViewport& v = viewport();
    const ClosedRange w = window();
    if (!pinchStart_)
        pinchStart_ = PinchStart{v.span().value_or(duration()), w.lower + a * (w.upper - w.lower)};
    if (m > 0) v.setSpan(pinchStart_->span / m, pinchStart_->anchor, duration());
}

// Ctrl and the wheel stand in for a pinch: each notch zooms by about 1.2 about the pointer.
void TrimStrip::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Left unaccepted so that a surrounding widget can scroll.
        event->ignore();
        return;
    }
    const double columnWidth = std::max(filmstrip_->width(), 1);
    pinch(std::clamp(event->position().x() / columnWidth, 0.0, 1.0),
          std::pow(1.2, event->angleDelta().y() / 120.0));
    // Each wheel event is a complete pinch, so the next one starts from the span this one left.
    pinchEnded();
    event->accept();
}

bool TrimStrip::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Gesture events carry increments while pinch expects a total: two steps of 0.1 give
            // 1.1 × 1.1 = 1.21. The end of the gesture sets it back to 1.
            pinchScale_ *= 1 + gesture->value();
            const double columnWidth = std::max(filmstrip_->width(), 1);
            pinch(std::clamp(gesture->position().x() / columnWidth, 0.0, 1.0), pinchScale_);
            return true;
        }
        if (gesture->gestureType() == Qt::EndNativeGesture) {
            pinchScale_ = 1;
            pinchEnded();
            return true;
        }
    }
    return QWidget::event(event);
}

void TrimStrip::toggleZoom() {
    if (!viewport().span()) {
        viewport().fit(inputs_.range, duration());
    } else {
        // The old start may stay, since an unzoomed window ignores it and fit sets a new one.
        viewport().setSpanValue(std::nullopt);
    }
}

void TrimStrip::fitClip() {
    viewport().fit(inputs_.range, duration());
}

void TrimStrip::begin() {
    original_ = inputs_.range;
    // Zooms in only for a clip under 15 % of the ride, such as one below 90 s in a 600 s ride, and
    // leaves an existing zoom alone.
    if (!viewport().span() && inputs_.range.upper - inputs_.range.lower < 0.15 * duration()) {
        viewport().fit(inputs_.range, duration());
    }
    refresh();
}

// The host already received each change through setRange, so keeping a trim just drops the saved
// clip and moves the preview to In.
void TrimStrip::keep() {
    original_.reset();
    if (callbacks_.onScrub) callbacks_.onScrub(inputs_.range.lower);
    refresh();
}

void TrimStrip::cancel() {
    // Restoring goes through setRange so the host gets the old clip back too. Trim mode ends
    // afterwards, and the second refresh swaps the buttons.
    if (original_) setRange(*original_);
    original_.reset();
    refresh();
}

} // namespace vexa::app
