/*
 * Shows the montage's music in one of three states: nothing chosen, loading, or a song with its
 * waveform, cuts and levels. Control runs in a loop: a widget changes one field through
 * changeSettings, the model stores the settings, and its signals lead to refresh, which rewrites
 * the widgets from the model. The waveform follows the same path, reporting a dragged start
 * through a callback and getting its new position back through setInputs. Since refresh also sets
 * the sliders, it blocks their signals so that showing a value doesn't store it.
 */
#include "app/Timeline/MusicSection.h"

#include "Core/TimeFormat.h"
#include "app/Core/AppModel.h"
#include "app/Core/Notifications.h"
#include "app/Core/QtText.h"
#include "app/Core/SymbolIcon.h"
#include "app/Files/ElidedLabel.h"
#include "app/Inspect/InspectStyle.h"
#include "app/Timeline/MusicLayout.h"
#include "app/Timeline/TimelinePlayback.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

constexpr int stripHeight = 36;

QString cutsText(BeatSnap snap) {
    if (snap == BeatSnap::off) return QObject::tr("Where I trimmed");
    return QObject::tr("On ") + qText(title(snap)).toLower();
}

// Stays on one line, so a changing text doesn't alter the height of the rows.
QLabel* tabularNote(const QString& text, QWidget* parent) {
    QLabel* label = InspectStyle::note(text, parent);
    label->setWordWrap(false);
    label->setFont(InspectStyle::tabularDigits(label->font()));
    return label;
}

// The inverse of the sliders' write handlers, so the scale has to match theirs: 0.75 at 1000 gives
// 750, and 1.5 s at 2 gives 3 half seconds. A value that isn't finite gives 0.
int sliderValue(double fraction, double scale) {
    return std::isfinite(fraction) ? static_cast<int>(std::lround(fraction * scale)) : 0;
}

} // namespace

MusicWaveform::MusicWaveform(std::function<void(double)> onSetStart, QWidget* parent)
    : QWidget(parent), onSetStart_(std::move(onSetStart)) {
    setFixedHeight(stripHeight);
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("Drag to choose which part of the song plays"));
}

QSize MusicWaveform::sizeHint() const {
    return {240, stripHeight};
}

// May be called in the middle of a drag, as the new start comes back from the model. It leaves
// pressX_ and dragOrigin_ alone, so the drag goes on from where it began.
void MusicWaveform::setInputs(std::vector<float> envelope, double duration, double start, double length) {
    envelope_ = std::move(envelope);
    duration_ = duration;
    start_ = start;
    length_ = length;
    update();
}

QRect MusicWaveform::strip() const {
    return rect();
}

void MusicWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = InspectStyle::accentColor(this);
    QColor idle = InspectStyle::secondaryColor(this);
    idle.setAlphaF(0.4);
    for (const timeline::WaveBar& bar :
         timeline::waveBars(envelope_, width(), height(), duration_, start_, length_))
        painter.fillRect(QRectF(bar.x, bar.top, 1.5, bar.height), bar.played ? accent : idle);
    // The positions below divide by the duration.
    if (!(duration_ > 0)) return;
    const double w = std::max(double(width()), 1.0);
    const double x0 = start_ / duration_ * w;
    const double x1 = std::min((start_ + length_) / duration_ * w, w);
    // At least 4 points wide, so a short part stays visible: 0.5 s of a 300 s song on 240 points
    // would be only 0.4 wide.
    const QRectF frame(x0, 0, std::max(x1 - x0, 4.0), height());
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the stroke isn't cut off at the widget's edge.
    painter.drawRoundedRect(frame.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
}

// Reports a start at once, before any movement. A press outside the played part moves the start
// under the pointer; one inside it reports the current start, held to at most the duration minus
// 1.
void MusicWaveform::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressX_ = event->position().x();
    dragOrigin_ = timeline::dragOrigin(pressX_, width(), duration_, start_, length_);
    dragTo(pressX_);
}

void MusicWaveform::mouseMoveEvent(QMouseEvent* event) {
    if (dragOrigin_) dragTo(event->position().x());
}

void MusicWaveform::mouseReleaseEvent(QMouseEvent* event) {
    // An empty origin means no drag, and mouseMoveEvent then does nothing.
    if (event->button() == Qt::LeftButton) dragOrigin_.reset();
}

// Measures from the press and not from the last movement, so beat snapping of the shown start
// can't add up along the way. On 240 points for a 240 s song, 10 points to the right of the press
// is 10 s after the origin, and going back to the press restores the origin.
void MusicWaveform::dragTo(double x) {
    if (!dragOrigin_ || !(duration_ > 0) || !onSetStart_) return;
    onSetStart_(timeline::dragValue(*dragOrigin_, x - pressX_, width(), duration_));
}

// Creates all three states at once and leaves it to refresh to show the right one. The song rows
// have to exist before refresh runs, since it writes into their labels and sliders.
MusicSection::MusicSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(InspectStyle::heading(tr("Music"), this));

    empty_ = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    add_ = new QPushButton(symbolIcon(QStringLiteral("music.note")), tr("Add Music…"), empty_);
    // Only posts a request, the same one as Replace in the song's menu; the song arrives later
    // through the model's signals.
    connect(add_, &QPushButton::clicked, this, [] { NotificationCenter::post(Notification::chooseMusic); });
    emptyColumn->addWidget(add_, 0, Qt::AlignLeft);
    emptyColumn->addWidget(
        InspectStyle::note(tr("MP3, M4A, WAV or AIFF (not Apple Music downloads). The engine "
                              "is turned down under it, and cuts can follow the beat."),
                           empty_));
    column->addWidget(empty_);

    loading_ = new QWidget(this);
    auto* loadingRow = new QHBoxLayout(loading_);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    auto* spinner = new QProgressBar(loading_);
    // An empty range makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 8);
    spinner->setTextVisible(false);
    loadingRow->addWidget(spinner);
    loadingRow->addWidget(InspectStyle::note(tr("Finding the beat…"), loading_), 1);
    column->addWidget(loading_);

    song_ = makeSongRows();
    column->addWidget(song_);

    // The timeline and the default transition are included because refresh takes the montage's
    // length from the model, and that length decides how much of the song plays and whether it
    // runs out. The list needs signals of one and the same type.
    for (auto signal :
         {&AppModel::musicChanged, &AppModel::musicLoadingChanged, &AppModel::musicSettingsChanged,
          &AppModel::timelineChanged, &AppModel::defaultTransitionChanged})
        connect(&model_, signal, this, &MusicSection::refresh);
    refresh();
}

// Changes a fresh copy of the model's settings and writes it back whole, so the fields `change`
// leaves alone keep their current values. It touches no widget: refresh is connected to the
// model's signals.
template <class Change> void MusicSection::changeSettings(Change change) {
    MusicSettings settings = model_.musicSettings();
    change(settings);
    model_.setMusicSettings(settings);
}

// Builds the rows without values and stores the widgets that refresh fills. They have to be
// complete before the first refresh with a song.
QWidget* MusicSection::makeSongRows() {
    auto* rows = new QWidget(this);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* icon = new QLabel(rows);
    icon->setPixmap(symbolIcon(QStringLiteral("music.note"), InspectStyle::accentColor(this)).pixmap(16, 16));
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_ = new ElidedLabel(rows);
    details_ = tabularNote(QString(), rows);
    names->addWidget(name_);
    names->addWidget(details_);
    auto* menuButton = new QToolButton(rows);
    menuButton->setIcon(symbolIcon(QStringLiteral("ellipsis.circle")));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(menuButton);
    menu->addAction(tr("Replace…"), this, [] { NotificationCenter::post(Notification::chooseMusic); });
    menu->addAction(symbolIcon(QStringLiteral("trash"), InspectStyle::errorColor()), tr("Remove"), this,
                    [this] { model_.removeMusic(); });
    menuButton->setMenu(menu);
    header->addWidget(icon);
    header->addLayout(names, 1);
    header->addSpacing(4);
    header->addWidget(menuButton);
    column->addLayout(header);

    auto* wave = new QVBoxLayout;
    wave->setSpacing(3);
    // Stores the start as dragged. The start shown is the one playedPart works out from the
    // settings, so the two can differ.
    waveform_ = new MusicWaveform(
        [this](double start) { changeSettings([start](MusicSettings& s) { s.offset = start; }); }, rows);
    wave->addWidget(waveform_);
    auto* caption = new QHBoxLayout;
    startsAt_ = tabularNote(QString(), rows);
    songLength_ = tabularNote(QString(), rows);
    caption->addWidget(startsAt_);
    caption->addStretch(1);
    caption->addWidget(songLength_);
    wave->addLayout(caption);
    column->addLayout(wave);

    auto* cutsRow = new QHBoxLayout;
    cutsRow->addWidget(new QLabel(tr("Cuts"), rows));
    cuts_ = new QComboBox(rows);
    // Each item carries its enum value, and both reading and selecting go by that, so the order of
    // the list doesn't matter.
    for (BeatSnap snap : allBeatSnaps)
        cuts_->addItem(cutsText(snap), static_cast<int>(snap));
    // The activated signal comes only from the user's choice, not from refresh setting the index.
    connect(cuts_, &QComboBox::activated, this, [this](int index) {
        const auto snap = static_cast<BeatSnap>(cuts_->itemData(index).toInt());
        changeSettings([snap](MusicSettings& s) { s.snap = snap; });
    });
    cutsRow->addWidget(cuts_, 1);
    column->addLayout(cutsRow);

    // Fills the member pointers passed by reference. It captures this function's locals by
    // reference too, so it must not be kept beyond the function; `write` is copied into the
    // connection and does outlive it.
    auto sliderRow = [&](QLabel*& label, QSlider*& slider, int maximum, auto write) {
        auto* row = new QHBoxLayout;
        label = new QLabel(rows);
        // One minimum width for the three labels, so their sliders start at the same place and
        // don't shift as the numbers change.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Ride audio 100%")) + 6);
        slider = new QSlider(Qt::Horizontal, rows);
        // Set before connecting. The slider starts at 0, so building the row writes nothing to the
        // model.
        slider->setRange(0, maximum);
        connect(slider, &QSlider::valueChanged, this, write);
        row->addWidget(label);
        row->addWidget(slider, 1);
        column->addLayout(row);
    };
    // Thousandths of full volume: 750 is stored as 0.75.
    sliderRow(volumeLabel_, volume_, 1000,
              [this](int v) { changeSettings([v](MusicSettings& s) { s.volume = v / 1000.0; }); });
    sliderRow(rideVolumeLabel_, rideVolume_, 1000,
              [this](int v) { changeSettings([v](MusicSettings& s) { s.rideVolume = v / 1000.0; }); });
    rideVolume_->setToolTip(tr("Camera audio (engine, wind) while the song plays"));
    rideVolumeLabel_->setToolTip(rideVolume_->toolTip());
    // Half-second steps from 0 to 6 s.
    sliderRow(fadeOutLabel_, fadeOut_, 12, [this](int halves) {
        changeSettings([halves](MusicSettings& s) { s.fadeOut = halves * 0.5; });
    });

    runOutRow_ = new QWidget(rows);
    auto* runOut = new QHBoxLayout(runOutRow_);
    runOut->setContentsMargins(0, 0, 0, 0);
    auto* info = new QLabel(runOutRow_);
    info->setPixmap(
        symbolIcon(QStringLiteral("info.circle"), InspectStyle::secondaryColor(this)).pixmap(12, 12));
    info->setAlignment(Qt::AlignTop);
    runOut_ = InspectStyle::note(QString(), runOutRow_);
    runOut->addWidget(info);
    runOut->addWidget(runOut_, 1);
    column->addWidget(runOutRow_);
    return rows;
}

QLabel* MusicSection::nameLabel() const {
    return name_;
}

// Shows exactly one of the three states. A song that is present wins over loading, so while
// another one loads the present one stays on view.
void MusicSection::refresh() {
    const auto& music = model_.music();
    empty_->setVisible(!music && !model_.musicLoading());
    loading_->setVisible(!music && model_.musicLoading());
    song_->setVisible(music.has_value());
    // All that follows reads from the song.
    if (!music) return;

    const MusicSettings settings = model_.musicSettings();
    const double total = timeline::clipTiming(model_).duration;
    const timeline::PlayedPart part = timeline::playedPart(*music, settings, total);
    const QString name = QString::fromStdString(music->name());
    name_->setFullText(name);
    name_->setToolTip(name);
    details_->setText(
        timeline::musicDetails(music->duration, music->analysis.hasBeat(), music->analysis.bpm));
    // Takes the drawn length, which is at least half a second; the note on running out below takes
    // the length that really plays.
    waveform_->setInputs(music->analysis.envelope, music->duration, part.start, part.length);
    startsAt_->setText(timeline::startsAtText(part.start));
    songLength_->setText(QString::fromStdString(TimeFormat::clock(music->duration, false)));

    const bool hasBeat = music->analysis.hasBeat();
    {
        const QSignalBlocker block(cuts_);
        // A snap missing from the list gives index -1, which leaves the box without a selection.
        cuts_->setCurrentIndex(cuts_->findData(static_cast<int>(settings.snap)));
    }
    // Without a beat the box can't be used, but it still shows the stored choice.
    cuts_->setEnabled(hasBeat);
    cuts_->setToolTip(hasBeat ? tr("Move each cut (and the song start) to the nearest beat or bar")
                              : tr("No steady beat found in this song"));
    volumeLabel_->setText(tr("Music ") + timeline::percent(settings.volume));
    rideVolumeLabel_->setText(tr("Ride audio ") + timeline::percent(settings.rideVolume));
    fadeOutLabel_->setText(timeline::fadeOutLabel(settings.fadeOut));
    for (auto [slider, value] : {std::pair{volume_, sliderValue(settings.volume, 1000)},
                                 std::pair{rideVolume_, sliderValue(settings.rideVolume, 1000)},
                                 std::pair{fadeOut_, sliderValue(settings.fadeOut, 2)}}) {
        // Unblocked, setValue would write the rounded position back: a stored fade of 1.3 s shows
        // as 3 half seconds and would become 1.5 s just by being displayed.
        const QSignalBlocker block(slider);
        slider->setValue(value);
    }
    runOutRow_->setVisible(part.runsOut);
    runOut_->setText(timeline::runOutNote(part.playLength));
}

} // namespace vexa::app
