/*
 * Shows and edits the transition at a cut, with the model as the one source of truth. resolveCut
 * turns a clip index into the cut's own transition and the one in effect, and both the chip and
 * the popover call it again when they refresh. The popover writes edits to the model, and both
 * widgets redraw when the model signals timelineChanged or defaultTransitionChanged, so neither
 * class keeps a copy of a transition.
 */
#include "app/Timeline/TransitionChip.h"

#include "app/Core/AppModel.h"
#include "app/Core/QtText.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/PopoverPlacement.h"
#include "app/Style/SymbolIcon.h"
#include "app/Timeline/TimelineText.h"
#include "app/Timeline/TransitionControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

constexpr int chipSide = 26;
constexpr int chipTop = 18; // centres the chip on the cards' pictures

} // namespace

// The cut is named by the clip it leads into. An index past the end of the timeline counts as a
// cut with no own transition, so a popover that outlives its clip still shows the default instead
// of reading out of range.
ResolvedCut resolveCut(const AppModel& model, size_t index) {
    ResolvedCut cut;
    if (index < model.timeline().size()) cut.own = model.timeline()[index].transition;
    cut.effective = cut.own.value_or(model.defaultTransition());
    return cut;
}

TransitionPopover::TransitionPopover(AppModel& model, size_t index, QWidget* parent)
    : QFrame(parent, Qt::Popup), model_(model), index_(index) {
    // The popover frees itself when it closes, so whoever holds on to it needs a pointer that
    // notices deletion, as the chip's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(timeline::popoverTitle(index), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    scope_ = InspectStyle::note(QString(), this);
    scope_->setWordWrap(false);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(scope_);
    column->addLayout(header);

    // Reading gives the own transition as the popover last drew it, else the default;
    // writing exactly the default makes the cut follow the default again.
    controls_ = new TransitionControls({[this] { return resolveCut(model_, index_).effective; },
                                        [this](const ClipTransition& value) {
                                            model_.setTransition(value == model_.defaultTransition()
                                                                     ? std::nullopt
                                                                     : std::optional<ClipTransition>(value),
                                                                 static_cast<int64_t>(index_));
                                        }},
                                       this);
    column->addWidget(controls_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* buttons = new QHBoxLayout;
    useDefault_ = new QPushButton(tr("Use Default"), this);
    connect(useDefault_, &QPushButton::clicked, this,
            [this] { model_.setTransition(std::nullopt, static_cast<int64_t>(index_)); });
    useForAll_ = new QPushButton(tr("Use for All Cuts"), this);
    useForAll_->setToolTip(tr("Make this the transition at every cut"));
    connect(useForAll_, &QPushButton::clicked, this, [this] {
        // The order matters: the effective transition is read while the cut still has its own one.
        // After a reset, resolveCut would give the old default and the choice would be lost.
        model_.setDefaultTransition(resolveCut(model_, index_).effective);
        model_.resetTransitions();
    });
    for (QPushButton* button : {useDefault_, useForAll_}) {
        QFont small = InspectStyle::captionFont(button);
        button->setFont(small);
    }
    buttons->addWidget(useDefault_);
    buttons->addStretch(1);
    buttons->addWidget(useForAll_);
    column->addLayout(buttons);

    connect(&model_, &AppModel::timelineChanged, this, &TransitionPopover::refresh);
    connect(&model_, &AppModel::defaultTransitionChanged, this, &TransitionPopover::refresh);
    // Fills in the texts and button states left blank above, so it has to come after the widgets
    // are made.
    refresh();
}

bool TransitionPopover::event(QEvent* event) {
    // Esc closes the popover: the workspace behind it would take the key for its
    // own Esc, which leaves a mode and does nothing here.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, on which a popup
        // widget closes itself.
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

void TransitionPopover::refresh() {
    const ResolvedCut cut = resolveCut(model_, index_);
    scope_->setText(cut.own ? tr("This cut") : tr("Default"));
    useDefault_->setEnabled(cut.own.has_value());
    useDefault_->setToolTip(tr("Back to the timeline's transition (%1)")
                                .arg(QString::fromStdString(model_.defaultTransition().summary())));
    controls_->refresh();
}

TransitionChip::TransitionChip(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedSize(chipSide, chipTop + chipSide);
    setCursor(Qt::PointingHandCursor);
    connect(&model_, &AppModel::timelineChanged, this, &TransitionChip::refresh);
    connect(&model_, &AppModel::defaultTransitionChanged, this, &TransitionChip::refresh);
    refresh();
}

// Moves the chip to another cut. A popover already open keeps the index it was made with.
void TransitionChip::setIndex(size_t index) {
    if (index == index_) return;
    index_ = index;
    refresh();
}

QSize TransitionChip::sizeHint() const {
    return {chipSide, chipTop + chipSide};
}

// The square around the ring, used for drawing and hit testing alike; the 18 pixels above it stay
// empty and ignore clicks.
QRect TransitionChip::circle() const {
    return {0, chipTop, chipSide, chipSide};
}

void TransitionChip::refresh() {
    const ResolvedCut cut = resolveCut(model_, index_);
    setToolTip(timeline::chipTooltip(cut.effective, cut.own.has_value(), index_));
    update();
}

void TransitionChip::paintEvent(QPaintEvent*) {
    const ResolvedCut cut = resolveCut(model_, index_);
    const bool own = cut.own.has_value();
    const QColor accent = InspectStyle::accentColor(this);
    const QColor secondary = InspectStyle::secondaryColor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = own ? accent : secondary;
    fill.setAlphaF(own ? 0.18 : 0.14);
    QColor border = own ? accent : secondary;
    if (!own) border.setAlphaF(0.35);
    // Half a pixel inwards on each side keeps the whole 1 pixel outline inside the widget, which
    // is no wider than the circle.
    const QRectF ring = QRectF(circle()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawEllipse(ring);
    // QRect's centre rounds down, here to x 12 and y 30, so the 13 pixel glyph box runs from 6 to
    // 18 and from 24 to 36, evenly around it.
    const QRect glyph(circle().center().x() - 6, circle().center().y() - 6, 13, 13);
    symbolIcon(qText(symbol(cut.effective.kind)), own ? accent : secondary).paint(&painter, glyph);
}

void TransitionChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && circle().contains(event->position().toPoint())) openPopover();
}

void TransitionChip::openPopover() {
    // A popover still around is closed before its pointer is replaced, since the chip could not
    // reach it afterwards.
    if (popover_) popover_->close();
    popover_ = new TransitionPopover(model_, index_, this);
    popover_->adjustSize();
    // The horizontal offset brings the two centres in line: 26 / 2 - 320 / 2 = -147. adjustSize
    // runs first so that the width read here is settled.
    placePopover(popover_, this, width() / 2 - popover_->width() / 2, 4);
    popover_->show();
}

} // namespace vexa::app
