/*
 * Shows the playhead's time and frame, and turns buttons, keys and the zoom slider into calls.
 * Playback state comes in through setState() and is only displayed; transport buttons and keys
 * call the given actions and wait for the next setState() to show the outcome. Zooming goes to the
 * viewport instead, whose change signal leads back to refresh(), which updates the slider and the
 * enabled buttons. The actions are called without a check, so all four must be set.
 */
#include "app/Edit/TransportBar.h"

#include "Core/TimeFormat.h"
#include "app/Edit/EditIcons.h"
#include "app/Edit/TrimViewport.h"
#include "app/Preview/JumpSlider.h"
#include "app/Preview/Transport.h"
#include "app/Preview/WorkspaceKeys.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace vexa::app {

namespace {
// The slider counts whole steps, so a zoom position between 0 and 1 is multiplied by this on the
// way in and divided on the way out: 0.25 is step 250.
constexpr int sliderSteps = 1000;
// Below this width the bar drops its zoom slider.
constexpr int narrowWidth = 760;
} // namespace

TransportBar::TransportBar(TrimViewport& viewport, Actions actions, QWidget* parent)
    : QWidget(parent), viewport_(&viewport), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 2);
    row->setSpacing(16);

    auto* readout = new QHBoxLayout;
    readout->setSpacing(6);
    timeLabel_ = new QLabel(this);
    QFont big = timeLabel_->font();
    // Scaled from the widget's own point size, so the readout follows the user's font setting.
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::Medium);
    big.setStyleHint(QFont::Monospace);
    timeLabel_->setFont(big);
    frameLabel_ = new QLabel(this);
    frameLabel_->setForegroundRole(QPalette::PlaceholderText);
    readout->addWidget(timeLabel_, 0, Qt::AlignBaseline);
    readout->addWidget(frameLabel_, 0, Qt::AlignBaseline);
    row->addLayout(readout);
    row->addStretch(1);

    auto* transport = new QHBoxLayout;
    transport->setSpacing(2);
    // These read clip_ when the button is clicked, not now: the clip is still empty during
    // construction and changes with each setState().
    auto clipStart = [this] { return clip_.lower; };
    auto clipEnd = [this] { return clip_.upper; };
    transport->addWidget(button(QStringLiteral("media-skip-backward"), tr("Go to the clip's In point (⇧I)"),
                                [this, clipStart] { actions_.goTo(clipStart()); }));
    transport->addWidget(button(QStringLiteral("media-seek-backward"),
                                tr("Back 1 second (⇧←); Alt+← for 10 seconds"),
                                [this] { actions_.nudge(-1); }));
    transport->addWidget(
        button(QStringLiteral("go-previous"), tr("Previous frame (←)"), [this] { actions_.step(-1); }));
    playButton_ = button(QStringLiteral("media-playback-start"), tr("Play / pause (Space)"),
                         [this] { actions_.togglePlay(); });
    playButton_->setFixedWidth(34);
    transport->addWidget(playButton_);
    transport->addWidget(
        button(QStringLiteral("go-next"), tr("Next frame (→)"), [this] { actions_.step(1); }));
    transport->addWidget(button(QStringLiteral("media-seek-forward"),
                                tr("Forward 1 second (⇧→); Alt+→ for 10 seconds"),
                                [this] { actions_.nudge(1); }));
    transport->addWidget(button(QStringLiteral("media-skip-forward"), tr("Go to the clip's Out point (⇧O)"),
                                [this, clipEnd] { actions_.goTo(clipEnd()); }));
    row->addLayout(transport);
    row->addStretch(1);

    auto* zoom = new QHBoxLayout;
    zoom->setSpacing(4);
    // The span and duration are read at click time, so repeated clicks each zoom on from the last
    // result.
    zoomOut_ = button(QStringLiteral("zoom-out"), tr("Zoom out (Ctrl+−)"),
                      [this] { zoomTo(Transport::zoomedOutSpan(viewport_->span(), duration_)); });
    slider_ = new JumpSlider(Qt::Horizontal, this);
    slider_->setRange(0, sliderSteps);
    slider_->setFixedWidth(110);
    slider_->setFocusPolicy(Qt::NoFocus);
    slider_->setToolTip(tr("Zoom the filmstrip — from the whole ride down to a few seconds"));
    // Dragging the knob and clicking the track (straight to that zoom) both zoom; the bar's
    // own updates are blocked.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // Guards against a ride for which the slider has no zoom range, such as before the first
        // setState(), when the duration is 0.
        if (!Transport::sliderZooms(duration_)) return;
        zoomTo(Transport::zoomSliderSpan(static_cast<double>(value) / sliderSteps, duration_));
    });
    zoomIn_ = button(QStringLiteral("zoom-in"), tr("Zoom in (Ctrl+=)"),
                     [this] { zoomTo(Transport::zoomedInSpan(viewport_->span(), duration_)); });
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    fit_ = button(QStringLiteral("zoom-fit-best"), tr("Zoom to the clip (Z)"),
                  [this] { viewport_->fit(clip_, duration_); });
    // An empty span stands for the whole ride, here as in refresh().
    wholeRide_ = button(QStringLiteral("zoom-original"), tr("Show the whole ride (⇧Z)"),
                        [this] { zoomTo(std::nullopt); });
    for (QWidget* w :
         std::initializer_list<QWidget*>{zoomOut_, slider_, zoomIn_, divider, fit_, wholeRide_}) {
        zoom->addWidget(w);
    }
    row->addLayout(zoom);

    // Zooms made elsewhere, for example on the trim strip sharing this viewport, reach the slider
    // and buttons this way.
    connect(viewport_, &TrimViewport::changed, this, &TransportBar::refresh);
    // Comes last because refresh() writes to the labels, buttons and slider made above.
    refresh();
}

void TransportBar::addKeys(QWidget& workspace) {
    // Zoom keys go through their buttons, so key and click share one action and one enabled state,
    // the one refresh() keeps. The lambda copies the button pointer, which requires the
    // constructor to have made the buttons.
    auto clickIfEnabled = [](QToolButton* button) {
        return [button] {
            if (button->isEnabled()) button->click();
        };
    };
    addWorkspaceKey(workspace, tr("Play / Pause"), Qt::Key_Space, [this] { actions_.togglePlay(); });
    addWorkspaceKey(workspace, tr("Previous Frame"), Qt::Key_Left, [this] { actions_.step(-1); });
    addWorkspaceKey(workspace, tr("Next Frame"), Qt::Key_Right, [this] { actions_.step(1); });
    addWorkspaceKey(workspace, tr("Back 1 Second"), Qt::SHIFT | Qt::Key_Left, [this] { actions_.nudge(-1); });
    addWorkspaceKey(workspace, tr("Forward 1 Second"), Qt::SHIFT | Qt::Key_Right,
                    [this] { actions_.nudge(1); });
    // The 10 second jumps exist as keys only; the buttons mention them in their tooltips.
    addWorkspaceKey(workspace, tr("Back 10 Seconds"), Qt::ALT | Qt::Key_Left,
                    [this] { actions_.nudge(-10); });
    addWorkspaceKey(workspace, tr("Forward 10 Seconds"), Qt::ALT | Qt::Key_Right,
                    [this] { actions_.nudge(10); });
    addWorkspaceKey(workspace, tr("Go to In"), Qt::SHIFT | Qt::Key_I, [this] { actions_.goTo(clip_.lower); });
    addWorkspaceKey(workspace, tr("Go to Out"), Qt::SHIFT | Qt::Key_O,
                    [this] { actions_.goTo(clip_.upper); });
    addWorkspaceKey(workspace, tr("Zoom Out"), Qt::CTRL | Qt::Key_Minus, clickIfEnabled(zoomOut_));
    addWorkspaceKey(workspace, tr("Zoom In"), Qt::CTRL | Qt::Key_Equal, clickIfEnabled(zoomIn_));
    addWorkspaceKey(workspace, tr("Zoom to the Clip"), Qt::Key_Z, clickIfEnabled(fit_));
    addWorkspaceKey(workspace, tr("Show the Whole Ride"), Qt::SHIFT | Qt::Key_Z, clickIfEnabled(wholeRide_));
}

QToolButton* TransportBar::button(const QString& icon, const QString& help, std::function<void()> action) {
    auto* b = new QToolButton(this);
    b->setIcon(editIcon(icon));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(26, 24);
    b->setAutoRaise(true);
    b->setToolTip(help);
    b->setFocusPolicy(Qt::NoFocus); // transport buttons never take the keys from the strip or fields
    connect(b, &QToolButton::clicked, this, std::move(action));
    return b;
}

// Zooms about the playhead while it is in view and about the middle of the window otherwise, so
// the strip does not leap to a playhead elsewhere. With 100 to 200 s on show, a playhead at 120
// anchors at 120, and one at 50 anchors at 150.
void TransportBar::zoomTo(std::optional<double> span) {
    const ClosedRange w = viewport_->window(duration_);
    const double anchor = (w.lower <= time_ && time_ <= w.upper) ? time_ : (w.lower + w.upper) / 2;
    viewport_->setSpan(span, anchor, duration_);
}

void TransportBar::setState(double time, double frameRate, double duration, bool isPlaying,
                            ClosedRange clip) {
    // All values are stored before the single refresh(), so the readout never mixes a new time
    // with an old frame rate or clip.
    time_ = time;
    frameRate_ = frameRate;
    duration_ = duration;
    isPlaying_ = isPlaying;
    clip_ = clip;
    refresh();
}

QString TransportBar::readoutText() const {
    return QString::fromStdString(TimeFormat::clock(time_, true));
}

QString TransportBar::frameText() const {
    return tr("frame %1").arg(Transport::frameInSecond(time_, frameRate_));
}

void TransportBar::refresh() {
    timeLabel_->setText(readoutText());
    frameLabel_->setText(frameText());
    const double fps = Transport::framesPerSecond(frameRate_);
    // The visible label counts frames within the second, while this tooltip gives the index from
    // the start of the ride.
    const QString help = tr("Frame %1 of the ride at %2 fps")
                             .arg(Transport::frameIndex(time_, frameRate_))
                             .arg(QString::number(fps, 'f', 2));
    timeLabel_->setToolTip(help);
    frameLabel_->setToolTip(help);
    playButton_->setIcon(editIcon(isPlaying_ ? QStringLiteral("media-playback-pause")
                                             : QStringLiteral("media-playback-start")));
    const auto span = viewport_->span();
    // Without a span the whole ride is already on show, so there is nothing to zoom out to.
    zoomOut_->setEnabled(span.has_value());
    wholeRide_->setEnabled(span.has_value());
    zoomIn_->setEnabled(Transport::canZoomIn(span, duration_));
    // A knob held by the user is left alone: the drag itself changes the viewport and lands here,
    // and setting the value back would pull the knob from under the pointer.
    if (!slider_->isSliderDown()) {
        // Rounding to a whole step moves the value slightly. Unblocked, that would emit
        // valueChanged and zoom the viewport to the rounded position, altering a span that was set
        // exactly.
        const QSignalBlocker block(slider_);
        slider_->setValue(
            static_cast<int>(std::lround(Transport::zoomSliderValue(span, duration_) * sliderSteps)));
    }
}

void TransportBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= narrowWidth;
    // The zoom buttons stay when the slider goes, so zooming by mouse still works in a narrow bar.
    slider_->setVisible(wide);
    layout()->setSpacing(wide ? 16 : 12);
}

} // namespace vexa::app
