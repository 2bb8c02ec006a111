/*
 * Shows the export dialog: preset cards grouped by platform, what the chosen preset means for a
 * movie of this length, and the progress, error or result of one export job. The job is started
 * through JobList; the sheet points at the one it shows and reads its state again when it reports
 * a change. The constructor builds the widgets once, and refresh then sets their texts and
 * visibility from presetID_ and job_, so code that changes either calls refresh afterwards. start
 * describes the export to the list, showJob connects the job it returns, and fitToRoom makes room
 * for rows that appear.
 */
#include "app/Inspect/ExportSheet.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ExportFileName.h"
#include "app/Core/JobList.h"
#include "app/Files/Desktop.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/FileRows.h"
#include "app/Inspect/ExportText.h"
#include "app/Inspect/PresetCard.h"
#include "app/Style/InspectStyle.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

// Sets the order of the groups in makePresetChoice; a preset for a platform not listed here gets
// no card.
constexpr std::array<const char*, 3> platforms = {"YouTube", "Facebook", "Instagram"};

const char* platformIcon(std::string_view platform) {
    if (platform == "YouTube") return "video-display";
    if (platform == "Facebook") return "system-users";
    return "camera-photo";
}

QStyle::StandardPixmap platformFallback(std::string_view platform) {
    if (platform == "YouTube") return QStyle::SP_MediaPlay;
    if (platform == "Facebook") return QStyle::SP_DirHomeIcon;
    return QStyle::SP_DesktopIcon;
}

// The layout of a plain box: no margins of its own, `spacing` between its children
// (-1: the style's).
template <class Layout> Layout* bareLayout(QWidget* box, int spacing = -1) {
    auto* layout = new Layout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

// A 16-pixel theme icon leading a row.
QLabel* rowSymbol(const char* iconName, QStyle::StandardPixmap fallback) {
    auto* symbol = new QLabel;
    symbol->setPixmap(InspectStyle::icon(iconName, fallback).pixmap(16, 16));
    return symbol;
}

// A row of an icon and a text, for the warning, error and result lines.
QWidget* iconRow(const char* iconName, QStyle::StandardPixmap fallback, QLabel*& text, const QColor& color) {
    // `text` is an out parameter: it receives the label made for the row, so the caller can change
    // its words later while the row owns it.
    auto* row = new QWidget;
    auto* layout = bareLayout<QHBoxLayout>(row, 6);
    layout->addWidget(rowSymbol(iconName, fallback), 0, Qt::AlignTop);
    text = new QLabel;
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    InspectStyle::setTextColor(text, color);
    layout->addWidget(text, 1);
    return row;
}

// The folder as a person reads it: the home folder as "~".
QString shownPath(const std::filesystem::path& folder) {
    const QString path = QDir::cleanPath(QString::fromStdString(folder.string()));
    const QString home = QDir::homePath();
    if (path == home) return QStringLiteral("~");
    // The slash keeps a neighbour such as /home/rider2 from matching the home folder /home/rider;
    // /home/rider/Videos becomes ~/Videos.
    if (path.startsWith(home + u'/')) return u'~' + path.mid(home.size());
    return path;
}

// The preset cards, scrolled when the sheet has less room than they ask for;
// with room, the whole choice shows.
class PresetScroll : public QScrollArea {
  public:
    PresetScroll() {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // QScrollArea limits its own hint to a size based on the font, which could scroll the cards
    // even when there is room. This one asks for the content in full, plus the width of a vertical
    // scroll bar.
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width() + verticalScrollBar()->sizeHint().width(), content.height()};
    }
    // The width does not shrink, because the horizontal scroll bar is off and cards cut at the
    // side would have none to reach them with. The height may drop to three text lines, so a low
    // window squeezes the cards before the rows below them.
    QSize minimumSizeHint() const override {
        return {sizeHint().width(), std::min(sizeHint().height(), 3 * fontMetrics().lineSpacing())};
    }
};

} // namespace

// These functions may outlive the model, since start copies `exported` into the job, so each
// checks the guarded pointer when it is called. Without a model the preset and the folder come
// back empty and the revision is left alone.
ExportTarget ExportTarget::of(AppModel& model) {
    QPointer<AppModel> guarded(&model);
    return {[guarded] { return guarded ? QString::fromStdString(guarded->presetID()) : QString(); },
            [guarded] {
                if (!guarded) return std::filesystem::path();
                const QString folder =
                    guarded->settings().exportsFolderOfProject(guarded->projectURL().value_or(QString()));
                return std::filesystem::path(folder.toStdString());
            },
            [guarded] {
                if (guarded) guarded->setExportsRevision(guarded->exportsRevision() + 1);
            }};
}

ExportSheet::ExportSheet(AppModel& model, QString source, QString title, double duration, QString baseName,
                         Make make, QWidget* parent)
    : ExportSheet(ExportTarget::of(model), model.jobs(), std::move(source), std::move(title), duration,
                  std::move(baseName), std::move(make), parent) {
    // The folder is worked out from the settings and the project's location, so a change to either
    // rewrites the "Saves to" line. With the sheet as receiver, these connections end when it is
    // deleted.
    AppSettings& settings = model.settings();
    connect(&settings, &AppSettings::exportsPerProjectChanged, this, &ExportSheet::refreshDestination);
    connect(&settings, &AppSettings::exportsFolderChanged, this, &ExportSheet::refreshDestination);
    connect(&settings, &AppSettings::projectsFolderChanged, this, &ExportSheet::refreshDestination);
    connect(&model, &AppModel::projectURLChanged, this, &ExportSheet::refreshDestination);
}

ExportSheet::ExportSheet(ExportTarget target, JobList& jobs, QString source, QString title, double duration,
                         QString baseName, Make make, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), jobs_(jobs), source_(std::move(source)), title_(title),
      duration_(duration), baseName_(std::move(baseName)), make_(std::move(make)) {
    setWindowTitle(QStringLiteral("Export"));
    setModal(true);
    setMinimumWidth(620);
    presetID_ = target_.presetID ? target_.presetID() : QString();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    auto* heading = new QWidget;
    auto* headingLayout = bareLayout<QVBoxLayout>(heading, 2);
    auto* exportTitle = new QLabel(QStringLiteral("Export"));
    QFont titleFont = exportTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setBold(true);
    exportTitle->setFont(titleFont);
    headingLayout->addWidget(exportTitle);
    auto* subtitle = new QLabel(title);
    subtitle->setWordWrap(true);
    InspectStyle::setTextColor(subtitle, InspectStyle::secondaryColor(this));
    headingLayout->addWidget(subtitle);
    layout->addWidget(heading);

    auto* presets = new PresetScroll;
    presets->setWidget(makePresetChoice());
    // The cards have the only stretch factor, so spare height goes to them and the details and
    // rows keep theirs.
    layout->addWidget(presets, 1);
    layout->addWidget(makeDetails());
    layout->addWidget(makeRows());

    // The elapsed time moves on even when the job reports nothing, so the text is renewed twice a
    // second while it runs. The timer has to exist before showJob below, which may start it.
    tick_ = new QTimer(this);
    tick_->setInterval(500);
    connect(tick_, &QTimer::timeout, this, &ExportSheet::refreshProgressText);
    export_->setFocus();
    // The export this view started before, if it still runs or ended unseen.
    if (Job* earlier = jobs_.latest(source_); earlier && (earlier->isRunning() || !earlier->seen())) {
        // The run's own preset replaces the one from the target, so the cards and details describe
        // the job being shown.
        presetID_ = QString::fromStdString(earlier->presetID());
        showJob(earlier);
    }
    // Comes last because refresh touches widgets from all the sections built above.
    refresh();
}

bool ExportSheet::isExporting() const {
    return job_ && job_->isRunning();
}

// A value here does not prove that the job runs: refreshProgressText has a case for a succeeded
// job that still has one. isExporting is the test for running work.
std::optional<double> ExportSheet::progress() const {
    return job_ ? job_->progress() : std::nullopt;
}

// Read from the job each time rather than stored, so no path of an earlier export is left over
// when a new job takes its place.
std::optional<QString> ExportSheet::outputPath() const {
    if (!job_ || job_->state() != Job::State::succeeded) return std::nullopt;
    return job_->result();
}

std::optional<QString> ExportSheet::error() const {
    if (!job_ || job_->state() != Job::State::failed) return std::nullopt;
    return job_->error();
}

void ExportSheet::showJob(Job* job) {
    // The job shown before may still report changes, and those must no longer refresh this sheet.
    if (job_) disconnect(job_, nullptr, this, nullptr);
    job_ = job;
    connect(job, &Job::changed, this, &ExportSheet::refresh);
    if (job->isRunning()) tick_->start();
    connect(job, &Job::finished, tick_, &QTimer::stop);
}

QWidget* ExportSheet::makePresetChoice() {
    auto* choice = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(choice, 10);
    for (const char* platform : platforms) {
        auto* group = new QWidget;
        auto* groupLayout = bareLayout<QVBoxLayout>(group, 8);
        auto* label = new QWidget;
        auto* labelLayout = bareLayout<QHBoxLayout>(label, 6);
        labelLayout->addWidget(rowSymbol(platformIcon(platform), platformFallback(platform)));
        labelLayout->addWidget(InspectStyle::heading(QString::fromLatin1(platform)));
        labelLayout->addStretch();
        groupLayout->addWidget(label);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (const ExportPreset& preset : ExportPreset::all()) {
            if (preset.platform != platform) continue;
            auto* card = new PresetCard(preset);
            connect(card, &PresetCard::clicked, this,
                    [this, id = QString::fromStdString(preset.id)] { choose(id); });
            cards_.push_back(card);
            row->addWidget(card);
        }
        row->addStretch();
        groupLayout->addLayout(row);
        layout->addWidget(group);
    }
    return choice;
}

// The labels stay empty here; refresh fills them for the current preset and hides the warning row
// when there is no warning.
QWidget* ExportSheet::makeDetails() {
    auto* box = new QGroupBox;
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(6);
    formatLine_ = new QLabel;
    lengthLine_ = new QLabel;
    InspectStyle::setTextColor(lengthLine_, InspectStyle::secondaryColor(this));
    notes_ = new QLabel;
    notes_->setWordWrap(true);
    InspectStyle::setTextColor(notes_, InspectStyle::secondaryColor(this));
    warningRow_ =
        iconRow("dialog-warning", QStyle::SP_MessageBoxWarning, warning_, InspectStyle::warningColor());
    layout->addWidget(formatLine_);
    layout->addWidget(lengthLine_);
    layout->addWidget(notes_);
    layout->addWidget(warningRow_);
    return box;
}

QWidget* ExportSheet::makeRows() {
    auto* rows = new QWidget;
    auto* layout = bareLayout<QVBoxLayout>(rows, 12);

    progressRow_ = new QWidget;
    auto* progressLayout = bareLayout<QVBoxLayout>(progressRow_, 4);
    progressBar_ = new QProgressBar;
    // Thousandths, so the bar can move by a tenth of a percent; refresh scales the fraction to
    // match.
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progressText_ = InspectStyle::note(ExportText::progressText(0, std::nullopt), this);
    progressLayout->addWidget(progressBar_);
    progressLayout->addWidget(progressText_);
    // A cancel hides the bar; its room stays so the buttons under it keep their place.
    QSizePolicy keepRoom = progressRow_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    progressRow_->setSizePolicy(keepRoom);
    layout->addWidget(progressRow_);

    errorRow_ =
        iconRow("dialog-error", QStyle::SP_MessageBoxCritical, errorText_, InspectStyle::errorColor());
    layout->addWidget(errorRow_);

    resultRow_ = new QWidget;
    auto* resultLayout = bareLayout<QHBoxLayout>(resultRow_);
    resultLayout->addWidget(rowSymbol("emblem-ok-symbolic", QStyle::SP_DialogApplyButton));
    // Shortened in the middle beside the buttons: both the ride and the preset stay readable.
    resultName_ = new ElidedLabel;
    InspectStyle::setTextColor(resultName_, InspectStyle::successColor());
    resultLayout->addWidget(resultName_, 1);
    auto* open = new QPushButton(InspectStyle::icon("media-playback-start", QStyle::SP_MediaPlay),
                                 QStringLiteral("Open"));
    open->setToolTip(QStringLiteral("Play the movie in its usual application"));
    auto* reveal = new QPushButton(InspectStyle::icon("folder-open", QStyle::SP_DirOpenIcon),
                                   QStringLiteral("Show in File Manager"));
    reveal->setToolTip(QStringLiteral("Show the movie in the file manager"));
    auto* copy =
        new QPushButton(InspectStyle::icon("edit-copy", QStyle::SP_FileIcon), QStringLiteral("Share…"));
    copy->setToolTip(QStringLiteral("Copy the movie or its path to paste into another application"));
    auto* share = new QMenu(copy);
    // Filled each time it opens, since the output differs from one export to the next; clearing
    // first keeps old actions from piling up.
    connect(share, &QMenu::aboutToShow, this, [this, share] {
        share->clear();
        if (const auto output = outputPath()) addShareActions(*share, *output);
    });
    copy->setMenu(share);
    for (auto* button : {open, reveal, copy}) {
        // Push buttons in a dialog are auto-default, so one with the focus would take Enter away
        // from Export.
        button->setAutoDefault(false);
        resultLayout->addWidget(button);
    }
    // The path is asked for at the click and not captured here, where the row is built before
    // there may be any output.
    connect(open, &QPushButton::clicked, this, [this] {
        if (const auto output = outputPath()) Desktop::current().open(*output);
    });
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (const auto output = outputPath()) Desktop::current().showInFileManager(*output);
    });
    layout->addWidget(resultRow_);

    auto* bottom = new QHBoxLayout;
    destinationText_ = InspectStyle::note(QString(), this);
    destinationText_->setWordWrap(false);
    destinationText_->setToolTip(QStringLiteral("Change in Settings ▸ Locations"));
    bottom->addWidget(destinationText_, 1);
    cancelExport_ = new QPushButton(QStringLiteral("Cancel export"));
    close_ = new QPushButton(QStringLiteral("Cancel"));
    export_ = new QPushButton(QStringLiteral("Export"));
    cancelExport_->setAutoDefault(false);
    close_->setAutoDefault(false);
    export_->setDefault(true);
    // Export and Cancel export share one place, and Cancel keeps its room while
    // hidden: no button moves when an export starts or is cancelled.
    QSizePolicy closeRoom = close_->sizePolicy();
    closeRoom.setRetainSizeWhenHidden(true);
    close_->setSizePolicy(closeRoom);
    auto* primary = new QWidget;
    // The stack gives its buttons all its height: it keeps theirs.
    primary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    primary_ = new QStackedLayout(primary);
    primary_->setContentsMargins(0, 0, 0, 0);
    primary_->addWidget(export_);
    primary_->addWidget(cancelExport_);
    bottom->addWidget(close_);
    bottom->addWidget(primary);
    connect(cancelExport_, &QPushButton::clicked, this, &ExportSheet::cancelExport);
    connect(close_, &QPushButton::clicked, this, &ExportSheet::reject);
    connect(export_, &QPushButton::clicked, this, &ExportSheet::start);
    layout->addLayout(bottom);
    return rows;
}

ExportPreset ExportSheet::currentPreset() const {
    return ExportText::presetOrDefault(presetID_);
}

void ExportSheet::choose(const QString& id) {
    // Held by progress() and not by isExporting(), so the preset stays put for as long as the
    // shown job has a fraction.
    if (progress()) return;
    presetID_ = id;
    refresh();
}

void ExportSheet::start() {
    if (isExporting()) return;
    const ExportPreset preset = currentPreset();
    // The job gets its own copies and not the sheet: `exported` is captured alone, without `this`,
    // so it can still be called after the sheet is deleted. Folder and file stem are fixed at this
    // point, so a later change in Settings applies to the next export.
    showJob(jobs_.startExport({.title = title_,
                               .source = source_,
                               .preset = preset,
                               .folder = destination(),
                               .stem = ExportFileName::stem(baseName_, preset),
                               .make = make_,
                               .write = write_,
                               .exported = [exported = target_.exported](const QString&) {
                                   if (exported) exported();
                               }}));
    // Switches the buttons and rows now, without waiting for the job's first change signal.
    refresh();
}

void ExportSheet::cancelExport() {
    // Nothing more is shown of this run; the work removes its file.
    if (job_) job_->cancel();
}

void ExportSheet::refreshProgressText() {
    const std::optional<double> fraction = progress();
    if (!fraction) return;
    progressText_->setText(job_->state() == Job::State::succeeded
                               ? ExportText::finishedText(job_->elapsed())
                               : ExportText::progressText(*fraction, job_->elapsed()));
}

void ExportSheet::refreshDestination() {
    const QString text = QStringLiteral("Saves to ") + shownPath(destination());
    // Before the first layout the label has no useful width; the floor of 200 pixels keeps the
    // path from shrinking to little more than an ellipsis.
    const int room = std::max(200, destinationText_->width());
    destinationText_->setText(destinationText_->fontMetrics().elidedText(text, Qt::ElideMiddle, room));
}

void ExportSheet::refresh() {
    const ExportPreset preset = currentPreset();
    for (PresetCard* card : cards_)
        card->setSelected(QString::fromStdString(card->preset().id) == presetID_);
    formatLine_->setText(ExportText::formatLine(preset));
    lengthLine_->setText(ExportText::lengthLine(preset, duration_));
    notes_->setText(QString::fromStdString(preset.notes));
    const auto warning = ExportText::lengthWarning(preset, duration_);
    warning_->setText(warning.value_or(QString()));
    warningRow_->setVisible(warning.has_value());

    const bool exporting = isExporting();
    const std::optional<double> fraction = progress();
    const std::optional<QString> failure = error();
    const std::optional<QString> output = outputPath();
    progressRow_->setVisible(fraction.has_value());
    if (fraction) {
        // Clamped before scaling, then truncated: 0.4567 becomes 456 of 1000.
        progressBar_->setValue(static_cast<int>(std::clamp(*fraction, 0.0, 1.0) * 1000));
        refreshProgressText();
    }
    errorRow_->setVisible(failure.has_value());
    errorText_->setText(failure.value_or(QString()));
    resultRow_->setVisible(output.has_value());
    if (output) resultName_->setFullText(QFileInfo(*output).fileName());
    // refresh also runs in the constructor, before the sheet is on screen. A result marked there
    // would count as seen although nobody saw it, and the next sheet for this source would not
    // pick it up.
    if (job_ && isVisible()) job_->markSeen();

    primary_->setCurrentWidget(exporting ? cancelExport_ : export_);
    close_->setVisible(!exporting);
    close_->setText(output ? QStringLiteral("Done") : QStringLiteral("Cancel"));
    refreshDestination();
    // A row shown in an open sheet asks for more height.
    if (isVisible()) fitToRoom();
}

// The limit is the height of the window the sheet belongs to, else the free height of its screen,
// else none. If the lines want 820 pixels and the room is 700, the sheet becomes 700 high and the
// cards scroll.
void ExportSheet::fitToRoom() {
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shownOn = screen();
    const int room = owner     ? owner->height()
                     : shownOn ? shownOn->availableGeometry().height()
                               : QWIDGETSIZE_MAX;
    setMaximumHeight(room);
    // Rows shown or hidden just before count in the size hints only once the layout has been
    // worked out again.
    layout()->activate();
    // The height the lines want at the sheet's width, as wrapped titles ask for.
    const int wanted = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
    // An open sheet is enlarged when it is too low but not made smaller to fit its lines, so a
    // greater height chosen by the user, within the limit, survives a refresh.
    if (!isVisible() || height() < wanted) resize(width(), std::min(wanted, room));
}

void ExportSheet::reject() {
    // Escape and the Cancel button both end up here. While the export runs the sheet stays open,
    // and Cancel export is the way out.
    if (isExporting()) return;
    QDialog::reject();
}

void ExportSheet::showEvent(QShowEvent* event) {
    // The target's preset may have changed since the constructor read it. While the shown job has
    // a fraction, the preset already set is kept.
    if (target_.presetID && !progress()) presetID_ = target_.presetID();
    refresh();
    fitToRoom();
    QDialog::showEvent(event);
}

void ExportSheet::closeEvent(QCloseEvent* event) {
    // A close request from the window manager arrives here and not through the Cancel button;
    // ignoring it keeps the sheet open, as reject does.
    if (isExporting()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vexa::app
