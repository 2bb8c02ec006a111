/*
 * Lays out the playback controls and keeps them in step with a player. A click on play or mute
 * changes only the player; its signals then lead to refresh, which updates icons, tooltips and
 * volume. Skips and scrubbing go out through the host's seek callback instead. Frame changes take
 * the shorter path through refreshTime, which moves only the clocks and the scrubber. Sliders are
 * set with their signals blocked, so that showing a state is never mistaken for user input.
 */
#include "app/Preview/PlayerControls.h"

#include "Core/TimeFormat.h"
#include "app/Preview/JumpSlider.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Style/EditIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vexa::app {

namespace {

// The scrubber counts milliseconds.
constexpr double ticksPerSecond = 1000;
constexpr int sideWidth = 104;

// A negative time is shown as zero.
QString clockText(double seconds) {
    return QString::fromStdString(TimeFormat::clock(std::max(seconds, 0.0), false));
}

} // namespace

PlayerControls::PlayerControls(Seek seek, QWidget* parent)
    : QWidget(parent), seek_(std::move(seek)), icons_{editIcon(QStringLiteral("media-playback-start")),
                                                      editIcon(QStringLiteral("media-playback-pause")),
                                                      editIcon(QStringLiteral("audio-volume-high")),
                                                      editIcon(QStringLiteral("audio-volume-muted"))} {
    // Qt leaves the background unpainted, so the picture can show through the translucent panel
    // that paintEvent draws.
    setAttribute(Qt::WA_NoSystemBackground);
    // White on the dark glass, whatever the window's palette.
    QPalette glass = palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        glass.setColor(role, Qt::white);
    setPalette(glass);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(2);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // The groups either side of the play buttons are as wide as each other, so those stay centred.
    auto side = [this, buttons] {
        auto* group = new QWidget(this);
        // The width is fixed, so hiding the mute button and volume slider for a silent player
        // doesn't shift the play buttons.
        group->setFixedWidth(sideWidth);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        buttons->addWidget(group);
        return row;
    };
    QHBoxLayout* soundRow = side();
    mute_ = button(QStringLiteral("audio-volume-high"), tr("Mute"));
    volume_ = new JumpSlider(Qt::Horizontal, this);
    volume_->setRange(0, 100);
    volume_->setFocusPolicy(Qt::NoFocus);
    volume_->setToolTip(tr("Volume"));
    soundRow->addWidget(mute_);
    soundRow->addWidget(volume_, 1);
    buttons->addStretch();
    back_ = button(QStringLiteral("media-seek-backward"), tr("Back 10 seconds"));
    play_ = button(QStringLiteral("media-playback-start"), tr("Play"));
    play_->setIconSize({22, 22});
    forward_ = button(QStringLiteral("media-seek-forward"), tr("Forward 10 seconds"));
    for (QToolButton* b : {back_, play_, forward_})
        buttons->addWidget(b);
    buttons->addStretch();
    QHBoxLayout* trailingRow = side();
    trailingRow->addStretch();
    fullScreen_ = button(QStringLiteral("view-fullscreen"), tr("Full Screen"));
    trailingRow->addWidget(fullScreen_);
    column->addLayout(buttons);

    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    played_ = new QLabel(this);
    left_ = new QLabel(this);
    QFont digits = font();
    digits.setPointSizeF(digits.pointSizeF() * 0.85);
    for (QLabel* label : {played_, left_}) {
        label->setFont(digits);
        // Room for a long time is reserved from the start, so the scrubber doesn't change width as
        // the clocks gain digits.
        label->setMinimumWidth(QFontMetrics(digits).horizontalAdvance(QStringLiteral("-0:00:00")));
    }
    played_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    left_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    scrubber_ = new JumpSlider(Qt::Horizontal, this);
    scrubber_->setObjectName(QStringLiteral("scrubber"));
    scrubber_->setFocusPolicy(Qt::NoFocus);
    timeRow->addWidget(played_);
    timeRow->addWidget(scrubber_, 1);
    timeRow->addWidget(left_);
    column->addLayout(timeRow);

    connect(play_, &QToolButton::clicked, this, [this] {
        if (!player_) return;
        if (player_->isPlaying()) {
            player_->pause();
        } else {
            player_->play();
        }
    });
    // Starts from the host's playhead if one is set, otherwise from the player's time, and stays
    // within the item. Going back 10 seconds from 4 lands on 0.
    auto skip = [this](double by) {
        if (!player_ || !player_->hasItem()) return;
        const double now = playhead_ ? playhead_() : player_->player().currentTime().seconds();
        seek_(std::clamp(now + by, 0.0, player_->duration()));
    };
    connect(back_, &QToolButton::clicked, this, [skip] { skip(-skipSeconds); });
    connect(forward_, &QToolButton::clicked, this, [skip] { skip(skipSeconds); });
    // Only the user moves these: the refresh below sets them with signals blocked.
    connect(scrubber_, &QSlider::valueChanged, this, [this](int value) {
        // Slider steps are milliseconds, and ticksPerSecond is a double, so the division keeps
        // fractions: 2500 becomes 2.5 seconds.
        if (player_ && player_->hasItem()) seek_(value / ticksPerSecond);
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        if (!player_) return;
        // Moving the slider lifts the mute first, so the chosen volume is heard at once.
        player_->setMuted(false);
        player_->setVolume(value / 100.0);
    });
    connect(mute_, &QToolButton::clicked, this, [this] {
        if (player_) player_->setMuted(!player_->isMuted());
    });
    connect(fullScreen_, &QToolButton::clicked, this, &PlayerControls::fullScreenToggled);
    // Puts the controls into their state without a player: sound hidden, transport disabled,
    // clocks at zero.
    refresh();
}

void PlayerControls::setPlayhead(Playhead playhead) {
    playhead_ = std::move(playhead);
}

// Buttons take no focus, so a click leaves the keyboard with whatever widget had it. The tooltip
// doubles as the accessible name.
QToolButton* PlayerControls::button(const QString& icon, const QString& help) {
    auto* b = new QToolButton(this);
    b->setIcon(editIcon(icon));
    b->setIconSize({18, 18});
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(help);
    b->setAccessibleName(help);
    return b;
}

void PlayerControls::setPlayer(PreviewPlayer* player) {
    // Drops every connection from the old player to this widget; otherwise its frames and state
    // changes would go on refreshing controls that now belong to another player.
    if (player_) disconnect(player_, nullptr, this, nullptr);
    player_ = player;
    if (player_) {
        // Hidden controls skip the frames; showing them reads the player again.
        connect(player_, &PreviewPlayer::frameChanged, this, [this] {
            if (isVisible()) refreshTime();
        });
        connect(player_, &PreviewPlayer::playingChanged, this, &PlayerControls::refresh);
        connect(player_, &PreviewPlayer::volumeChanged, this, &PlayerControls::refresh);
    }
    refresh();
}

// Changes only the button's look. Entering and leaving full screen is up to whoever receives
// fullScreenToggled.
void PlayerControls::setFullScreen(bool on) {
    fullScreen_->setIcon(editIcon(on ? QStringLiteral("view-restore") : QStringLiteral("view-fullscreen")));
    fullScreen_->setToolTip(on ? tr("Exit Full Screen (Esc)") : tr("Full Screen"));
    fullScreen_->setAccessibleName(fullScreen_->toolTip());
}

void PlayerControls::refresh() {
    const bool playing = player_ && player_->isPlaying();
    play_->setIcon(playing ? icons_.pause : icons_.play);
    play_->setToolTip(playing ? tr("Pause") : tr("Play"));
    play_->setAccessibleName(play_->toolTip());

    const bool sound = player_ && player_->hasSound();
    mute_->setVisible(sound);
    volume_->setVisible(sound);
    if (sound) {
        const bool muted = player_->isMuted();
        mute_->setIcon(muted ? icons_.muted : icons_.sound);
        mute_->setToolTip(muted ? tr("Unmute") : tr("Mute"));
        mute_->setAccessibleName(mute_->toolTip());
        // Without the block, showing 0 for a muted player would run the slider's handler, which
        // would unmute the player and set its volume to 0.
        const QSignalBlocker block(volume_);
        // Rounding matters: 0.29 * 100 comes out just under 29 and a plain cast would show 28.
        volume_->setValue(muted ? 0 : static_cast<int>(std::lround(player_->volume() * 100)));
    }
    refreshTime();
}

void PlayerControls::refreshTime() {
    const auto current = player_ ? player_->player().currentItem() : nullptr;
    const bool item = current != nullptr;
    // Shown over an empty player, the controls come alive with its first frame.
    for (QWidget* control : {static_cast<QWidget*>(back_), static_cast<QWidget*>(play_),
                             static_cast<QWidget*>(forward_), static_cast<QWidget*>(scrubber_)})
        control->setEnabled(item);
    const double length = item ? player_->duration() : 0;
    // The player's time is held within the item, so neither clock nor scrubber can run past its
    // ends.
    const double now = item ? std::clamp(player_->player().currentTime().seconds(), 0.0, length) : 0;
    played_->setText(clockText(now));
    // The player stands a hair into the frame it shows (an exact seek aims half a tick
    // past its start): what is left counts whole frames from that one's start.
    const auto video = item ? current->videoComposition : nullptr;
    const double left = video ? TimeFormat::frameFrom(length - now, video->frameDuration()) : length - now;
    left_->setText(QStringLiteral("-") + clockText(left));
    // While the user holds the handle, playback leaves the scrubber alone, or each new frame would
    // pull the handle away. The clocks still update.
    if (!scrubber_->isSliderDown()) {
        // An unblocked change here would reach the seek handler, so playback would keep seeking to
        // its own position.
        const QSignalBlocker block(scrubber_);
        // The range must be set before the value, because a slider clamps its value to the range
        // it has. A length of 90.5 seconds gives 0 to 90500.
        scrubber_->setRange(0, static_cast<int>(std::lround(length * ticksPerSecond)));
        scrubber_->setValue(static_cast<int>(std::lround(now * ticksPerSecond)));
    }
}

void PlayerControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Frames that came while the controls were hidden were skipped, so the time is brought up to
    // date here.
    refresh();
}

void PlayerControls::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    painter.setBrush(QColor(24, 24, 26, 210));
    // The half-point inset puts the centre of the 1-point outline inside the widget, so its edges
    // aren't cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace vexa::app
