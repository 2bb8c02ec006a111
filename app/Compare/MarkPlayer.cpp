/*
 * Shows one ride's video above a row with the rider's dot and title, the step and play buttons and
 * a time readout. The buttons act on a PreviewPlayer held by reference, which must stay alive
 * while the widget uses it. Nothing here listens to the player's clock: the readout changes when
 * setTime is called, while a step by seconds starts from the player's own time.
 */
#include "app/Compare/MarkPlayer.h"

#include "Core/TimeFormat.h"
#include "app/Compare/CompareRules.h"
#include "app/Compare/RiderDot.h"
#include "app/Files/ElidedLabel.h"
#include "app/Preview/PreviewArea.h"
#include "app/Preview/PreviewPlayer.h"
#include "app/Style/SymbolIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {

MarkPlayer::MarkPlayer(PreviewPlayer& player, QWidget* parent) : QWidget(parent), player_(player) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    area_ = new PreviewArea(&player_, this);
    area_->setAspect({16, 9});
    column->addWidget(area_, 1);

    transport_ = new QWidget(this);
    auto* row = new QHBoxLayout(transport_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot_ = new RiderDot(9, this);
    row->addWidget(dot_);
    // A long rider name gives way to the transport, shortened with "…".
    title_ = new ElidedLabel(this, Qt::ElideRight);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    // Plain text shows a name with characters such as < or & as it is written, not as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    struct Control {
        const char* symbol;
        const char* help;
        std::function<void()> run;
    };
    // The order must match the Button enum, whose value button() uses as an index: playPause is 2
    // and finds the third entry here.
    const Control controls[] = {
        {"gobackward", QT_TR_NOOP("Back 1 s"), [this] { stepSeconds(-1); }},
        {"backward.frame.fill", QT_TR_NOOP("Previous frame"), [this] { stepFrames(-1); }},
        {"playpause.fill", nullptr, [this] { togglePlay(); }},
        {"forward.frame.fill", QT_TR_NOOP("Next frame"), [this] { stepFrames(1); }},
        {"goforward", QT_TR_NOOP("Forward 1 s"), [this] { stepSeconds(1); }},
    };
    for (const Control& control : controls) {
        auto* button = new QToolButton(this);
        button->setIcon(symbolIcon(QString::fromLatin1(control.symbol)));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        if (control.help) {
            button->setToolTip(tr(control.help));
            button->setAccessibleName(tr(control.help));
        } else {
            button->setAccessibleName(tr("Play or pause"));
        }
        // The connection keeps its own copy of the function, so the handler still works after this
        // local array is gone.
        connect(button, &QToolButton::clicked, this, control.run);
        buttons_.push_back(button);
        row->addWidget(button);
    }
    time_ = new QLabel(this);
    QFont digits = time_->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    time_->setFont(digits);
    // A fixed size: the time changes every frame while playing, and a label that may
    // change size has the whole window laid out again for each new text.
    const QFontMetrics metrics(digits);
    time_->setFixedSize(std::max(64, metrics.horizontalAdvance(QStringLiteral("00:00:00.0")) + 4),
                        metrics.height());
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(time_);
    column->addWidget(transport_);
    setTime(0);
}

// Adds up the column from the constructor: the picture at 16:9, the spacing of 6 and the transport
// row. A width of 640 gives 360 + 6 plus the row's height; the integer division drops fractions,
// so 500 gives a picture of 281.
int MarkPlayer::fittedHeight(int width) const {
    return width * 9 / 16 + 6 + transport_->sizeHint().height();
}

void MarkPlayer::setTitle(const QString& title) {
    title_->setFullText(title);
}

void MarkPlayer::setColor(const QColor& color) {
    dot_->setColor(color);
}

void MarkPlayer::setTime(double seconds) {
    time_->setText(QString::fromStdString(TimeFormat::clock(seconds, true)));
}

QString MarkPlayer::timeText() const {
    return time_->text();
}

void MarkPlayer::stepSeconds(double delta) {
    // Paused before the position is read, so that playback does not carry the video past the
    // target.
    player_.pause();
    // From the player's own time: the observed one may lag a seek still landing.
    player_.seek(compare::secondsStepTarget(player_.player().currentTime().seconds(), delta));
}

void MarkPlayer::stepFrames(int count) {
    player_.pause();
    // Without an item there is no frame to step to, and the pause alone takes effect.
    if (player_.hasItem()) player_.player().step(count);
}

void MarkPlayer::togglePlay() {
    // Any rate other than 0 counts as playing, so the toggle follows the player's state rather
    // than a flag kept here.
    if (player_.rate() != 0)
        player_.pause();
    else
        player_.play();
}

QToolButton* MarkPlayer::button(Button which) const {
    return buttons_.at(static_cast<size_t>(which));
}

} // namespace vexa::app
