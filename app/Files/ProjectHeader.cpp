/*
 * Builds the strip with the open project's name, saved state and folder, and keeps it in step with
 * the model. The constructor lays the widgets out once and ties the model's signals to
 * scheduleRefresh, which folds the changes of one event loop turn into a single refresh. That
 * refresh reads everything anew from the model and its ProjectFiles, so no copy of the project's
 * state is kept here. The copy question takes its own path: a summary set as the model's prompt
 * opens an alert, and its Copy button starts the copy through ProjectFiles.
 */
#include "app/Files/ProjectHeader.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ItemText.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/FileText.h"
#include "app/Files/ProjectFiles.h"
#include "app/Files/ProjectMenu.h"
#include "app/Style/AlertBox.h"
#include "app/Style/SymbolIcon.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

// Shared by the dot and the status text, so the two marks of an edited project match.
const QColor edited(0xf0, 0x9a, 0x3e);

// The delta adds to the widget's present font, so a second call on the same widget adds up. The
// font has to be sized in points, as one sized in pixels reports -1 here. Leaving out bold also
// clears it.
void setFontDelta(QWidget* widget, double delta, bool bold = false) {
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() + delta);
    font.setBold(bold);
    widget->setFont(font);
}

// A button of the small control size: as wide as its text and the style's own
// margins, where Fusion would ask 80 px of any text button, so the project name
// beside it keeps the room and no layout squeezes it below what it asks for.
class SmallButton final : public QPushButton {
  public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override {
        const QStyle* style = this->style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this));
        // With a button margin of 6 and a frame of 1, margins is 2 * (6 + 1) = 14, so a text 30 px
        // wide asks for 30 + 14 + 4 = 48 px. The height stays the style's own.
        return {fontMetrics().horizontalAdvance(text()) + margins + 4, QPushButton::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

void setColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace

// The count and size speak of the found files alone: with 3 found and 2 missing, the first
// sentence says 3 and the next paragraph names the missing ones.
QString copyMediaMessage(const MediaSummary& summary, const QString& projectFolder) {
    QString text = QStringLiteral("Copies ") + countText(summary.files.size(), QStringLiteral("file")) +
                   QStringLiteral(" (") + byteCountText(summary.bytes) + QStringLiteral(") into ") +
                   tildePath(projectFolder + QStringLiteral("/media")) +
                   QStringLiteral(". The originals stay where they are, and the project is saved pointing at "
                                  "the copies.");
    if (!summary.missing.isEmpty()) {
        QStringList names;
        for (const QString& file : summary.missing)
            names << QFileInfo(file).fileName();
        text += QStringLiteral("\n\nNot found, so left as they are: ") +
                joinedFirst(names, QStringLiteral(", ")) +
                QStringLiteral(". Is the card or drive connected?");
    }
    // Reading available below needs no check of its own: copyFits is false only when the free
    // space is known.
    if (!copyFits(summary))
        text += QStringLiteral("\n\nNot enough space: this needs ") + byteCountText(summary.bytesNeeded) +
                QStringLiteral(" and ") + byteCountText(*summary.available) + QStringLiteral(" is free.");
    return text;
}

// Unknown free space counts as enough, so the copy is still offered. The comparison is strict: 500
// bytes needed with 500 free is refused.
bool copyFits(const MediaSummary& summary) {
    return !summary.available || summary.bytesNeeded < *summary.available;
}

ProjectHeader::ProjectHeader(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("projectHeader"));
    auto* outer = new QHBoxLayout(this);
    // The first number of each sum is the gap around the strip that paintEvent fills, the second
    // the padding inside it. A change to the first ones has to be made in paintEvent's
    // adjusted(10, 4, -10, -6) as well.
    outer->setContentsMargins(10 + 12, 4 + 9, 10 + 12, 6 + 9);
    outer->setSpacing(6);

    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(QStringLiteral("film"), palette().color(QPalette::Highlight)).pixmap(22, 22));
    outer->addWidget(icon, 0, Qt::AlignVCenter);
    outer->addSpacing(4);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(5);
    name_ = new ElidedLabel(this, Qt::ElideRight);
    name_->setObjectName(QStringLiteral("projectName"));
    setFontDelta(name_, 0, true);
    nameRow->addWidget(name_);
    dot_ = new QLabel(this);
    dot_->setFixedSize(6, 6);
    // A radius of 3 is half the fixed size of 6, which makes the square label a circle.
    dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(edited.name()));
    dot_->setToolTip(QStringLiteral("Edited since it was saved"));
    nameRow->addWidget(dot_, 0, Qt::AlignVCenter);
    // No place kept while hidden: it shows only beside a saved project's name,
    // and an untitled one needs the room.
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    // Shortened rather than widened: the sidebar keeps its width whatever the state says.
    status_ = new ElidedLabel(this, Qt::ElideRight);
    status_->setObjectName(QStringLiteral("projectStatus"));
    setFontDelta(status_, -2);
    lines->addWidget(status_);
    folder_ = new ElidedLabel(this);
    setFontDelta(folder_, -3);
    setColor(folder_, palette().color(QPalette::PlaceholderText));
    lines->addWidget(folder_);
    outer->addLayout(lines, 1);

    save_ = new SmallButton(QStringLiteral("Save"), this);
    save_->setToolTip(QStringLiteral("Save the project (Ctrl+S)"));
    setFontDelta(save_, -1);
    save_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(save_, &QPushButton::clicked, this, [this] { ProjectFiles::of(model_).saveCurrent(); });
    // Its place goes to the name while it is hidden; the header's narrowest
    // width, and so the sidebar's, does not depend on it.
    outer->addWidget(save_, 0, Qt::AlignVCenter);

    options_ = new QToolButton(this);
    // Drawn as text: the theme's symbolic icons are dark on this dark strip.
    options_->setText(QStringLiteral("⋯"));
    setFontDelta(options_, 4, true);
    options_->setAutoRaise(true);
    options_->setToolTip(
        QStringLiteral("Project options: copy media into the project, show in file manager, settings"));
    options_->setPopupMode(QToolButton::InstantPopup);
    options_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(options_);
    // Filled at each opening, so the items follow the model as it is then. Without the clear they
    // would pile up from one opening to the next.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        addProjectMenuItems(*menu, model_);
    });
    options_->setMenu(menu);
    outer->addWidget(options_, 0, Qt::AlignVCenter);

    // Every change of the model can change the saved state: redraw once per turn.
    const QMetaObject* meta = model.metaObject();
    // Looked up by its text, which the compiler does not check: scheduleRefresh has to stay a
    // declared slot without parameters under this very name, or the connections below fail at run
    // time.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("scheduleRefresh()"));
    // Progress of running work changes nothing saved; it is left out, so the
    // document is not encoded again at every report.
    static const QStringList progress = {QStringLiteral("Progress"),     QStringLiteral("toast"),
                                         QStringLiteral("Loading"),      QStringLiteral("engineJobs"),
                                         QStringLiteral("importing"),    QStringLiteral("aligning"),
                                         QStringLiteral("photosCopying")};
    // Starting at methodOffset leaves out inherited signals such as QObject's destroyed(). Signals
    // with parameters are passed over too, so one that matters to the header needs its own
    // connection below.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal || signal.parameterCount() != 0) continue;
        const QString name = QString::fromLatin1(signal.name());
        // The match is by part of the name and minds case: exportProgressChanged would be left
        // out, progressChanged would not. A new signal whose name holds one of these words does
        // not refresh the header.
        if (std::any_of(progress.begin(), progress.end(),
                        [&](const QString& word) { return name.contains(word); }))
            continue;
        connect(&model, signal, this, slot);
    }
    // Changes inside the rides and photos reach the saved state through this one.
    connect(&model, &AppModel::editedChanged, this, &ProjectHeader::scheduleRefresh);
    connect(&model.settings(), &AppSettings::projectsFolderChanged, this, &ProjectHeader::scheduleRefresh);
    connect(&model, &AppModel::copyMediaPromptChanged, this, &ProjectHeader::showCopyAlert);
    // Writing stops the moment an open starts, not an event later.
    connect(&model, &AppModel::openingChanged, this, [this] { save_->setEnabled(!model_.isOpening()); });
    // Run directly rather than queued, so the labels are filled before the header is first shown.
    refresh();
}

QString ProjectHeader::nameText() const {
    return name_->fullText();
}
QString ProjectHeader::statusText() const {
    return status_->fullText();
}
// isVisibleTo asks whether the label would show if the header did, so the answer also holds before
// the window is on screen. The check matters as refresh hides the label of an unsaved project but
// leaves its old text in it.
QString ProjectHeader::folderText() const {
    return folder_->isVisibleTo(this) ? folder_->fullText() : QString();
}
bool ProjectHeader::editedDotShown() const {
    return dot_->isVisibleTo(this);
}

// Five signals in one turn queue one refresh. The flag falls before refresh runs, so a change
// signaled during it queues another rather than being lost. The timer is bound to this header and
// does not fire once it is gone.
void ProjectHeader::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        refresh();
    });
}

void ProjectHeader::refresh() {
    const ProjectFiles& files = ProjectFiles::of(model_);
    const auto& file = model_.projectURL();
    const bool isEdited = files.isEdited();
    // A project without a file can be edited too, but gets neither dot nor color: there is no
    // saved state it differs from.
    const bool editedWithFile = isEdited && file;
    name_->setFullText(model_.projectName().value_or(QStringLiteral("Untitled Project")));
    dot_->setVisible(editedWithFile);
    status_->setFullText(files.projectStatus());
    setColor(status_, editedWithFile ? edited : palette().color(QPalette::PlaceholderText));
    folder_->setVisible(file.has_value());
    if (file) folder_->setFullText(tildePath(model_.settings().projectFolder(*file)));
    // A project without content has no Save button. One with content shows it until it has a file,
    // and after that only while it is edited.
    save_->setVisible(files.hasContent() && (!file || isEdited));
    save_->setEnabled(!model_.isOpening());
}

void ProjectHeader::showCopyAlert() {
    const auto& summary = model_.copyMediaPrompt();
    // A cleared prompt ends here, as does a second request while the first alert still exists.
    if (!summary || copyAlert_) return;
    QMessageBox* alert =
        makeAlert(QMessageBox::Question, QStringLiteral("Copy Media into Project?"),
                  copyMediaMessage(*summary, ProjectFiles::of(model_).projectFolder()), window());
    alert->setObjectName(QStringLiteral("copyMediaAlert"));
    QPushButton* copy = alert->addButton(QStringLiteral("Copy"), QMessageBox::AcceptRole);
    copy->setEnabled(copyFits(*summary));
    alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(copyFits(*summary) ? copy : nullptr);
    QPointer<ProjectFiles> files(&ProjectFiles::of(model_));
    // The prompt is cleared whatever the answer, so the same question can be asked again. The
    // summary is not handed on: copyMediaIntoProject looks at the files anew, so what it copies
    // can differ from what the alert told.
    connect(alert, &QMessageBox::finished, this, [this, alert, copy, files] {
        const bool confirmed = alert->clickedButton() == copy;
        model_.setCopyMediaPrompt(std::nullopt);
        if (confirmed && files) files->copyMediaIntoProject();
    });
    copyAlert_ = alert;
    // Returns at once; the answer arrives through the finished signal above.
    alert->open();
}

void ProjectHeader::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // popup does not wait for a choice, so the menu has to outlive this call and delete itself
    // when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addProjectMenuItems(*menu, model_);
    menu->popup(event->globalPos());
}

void ProjectHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    QPainterPath strip;
    // In a header of 260 by 80 the strip is 240 by 70, starting at (10, 4).
    strip.addRoundedRect(QRectF(rect()).adjusted(10, 4, -10, -6), 9, 9);
    painter.fillPath(strip, fill);
}

} // namespace vexa::app
