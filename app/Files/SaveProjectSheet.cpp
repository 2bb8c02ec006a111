/*
 * Builds the save sheet, keeps its texts in step with the name and place typed, and carries on
 * with the request once it ends. A change of name or place goes through refresh(), which works out
 * the target again and decides the note, the warning and the button. Save, Cancel and "Don't Copy"
 * all end in finish(), which closes the sheet and then runs, drops or delays the waiting work.
 * presentRequests() ties this to the model: it opens a sheet when a request appears and clears the
 * request when the sheet finishes.
 */
#include "app/Files/SaveProjectSheet.h"

#include "app/Core/AppSettings.h"
#include "app/Core/RecentProjects.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/FileText.h"
#include "app/Files/ProjectFiles.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/SymbolIcon.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

// Time between the sheet's closing and the question about copying media.
constexpr int copyQuestionDelayMs = 400;

// A wrapping label in the placeholder colour; `smaller` is in points, and 0 keeps the font.
QLabel* secondaryLabel(const QString& text, QWidget* parent, int smaller = 0) {
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    if (smaller) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() - smaller);
        label->setFont(font);
    }
    label->setWordWrap(true);
    return label;
}

} // namespace

QString saveSheetTitle(const SaveSheetRequest& request) {
    return request.reason == SaveSheetRequest::Reason::saveAs ? QStringLiteral("Save Project As")
                                                              : QStringLiteral("Save Project");
}

// A count of 3 gives "These 3 files are copied into the project's folder, …"; 1 has wording of its
// own, and the number is written as the locale does.
QString saveSheetMessage(const SaveSheetRequest& request) {
    const QString ending =
        QStringLiteral(" copied into the project's folder, so the project needs a name first.");
    switch (request.reason) {
    case SaveSheetRequest::Reason::beforeImport:
        return (request.count == 1 ? QStringLiteral("This file is")
                                   : QStringLiteral("These ") + QLocale().toString(qlonglong(request.count)) +
                                         QStringLiteral(" files are")) +
               ending;
    case SaveSheetRequest::Reason::beforeCopyMedia:
        return QStringLiteral(
            "The media is copied into the project's folder, so the project needs a name first.");
    case SaveSheetRequest::Reason::save:
    case SaveSheetRequest::Reason::saveAs:
        return {};
    }
    return {};
}

// "Alps" in /home/a/Videos/ gives /home/a/Videos/Alps/Alps.json, if the safe name is unchanged.
// Folder and file share that one safe name.
QString saveSheetTarget(const QString& name, const QString& location) {
    const QString safe = AppSettings::safeName(name);
    return QDir::cleanPath(location) + QLatin1Char('/') + safe + QLatin1Char('/') + safe +
           QStringLiteral(".json");
}

// The order matters: all widgets exist before the signals are connected, and the signals are
// connected before the first name is set, because setting it runs refresh(), which writes to the
// note, the warning and the Save button.
SaveProjectSheet::SaveProjectSheet(AppModel& model, SaveSheetRequest request, QWidget* parent)
    : QDialog(parent), model_(model), request_(request) {
    setObjectName(QStringLiteral("saveProjectSheet"));
    setWindowTitle(saveSheetTitle(request));
    setFixedWidth(470);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(saveSheetTitle(request), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() + 3);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    if (const QString message = saveSheetMessage(request); !message.isEmpty())
        column->addWidget(secondaryLabel(message, this));

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("Project name"));
    limitToFileStem(*name_);
    name_->setObjectName(QStringLiteral("projectName"));
    column->addWidget(name_);

    auto* placeRow = new QHBoxLayout;
    placeRow->setSpacing(8);
    placeRow->addWidget(secondaryLabel(QStringLiteral("In"), this));
    place_ = new ElidedLabel(this);
    placeRow->addWidget(place_, 1);
    auto* choose = new QPushButton(QStringLiteral("Choose…"), this);
    // Buttons in a dialog are auto-default otherwise, and one with the focus would take Enter away
    // from Save.
    choose->setAutoDefault(false);
    placeRow->addWidget(choose);
    column->addLayout(placeRow);

    note_ = secondaryLabel(QString(), this, 2);
    column->addWidget(note_);
    warning_ = new QLabel(this);
    warning_->setTextFormat(Qt::RichText);
    warning_->setText(
        QStringLiteral("<span style='color:#e5c07b'>⚠ A project with this name is already there. "
                       "Saving replaces it.</span>"));
    QFont warningFont = warning_->font();
    warningFont.setPointSizeF(warningFont.pointSizeF() - 2);
    warning_->setFont(warningFont);
    warning_->setWordWrap(true);
    column->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    if (request.reason == SaveSheetRequest::Reason::beforeImport) {
        auto* dontCopy = new QPushButton(QStringLiteral("Don't Copy"), this);
        dontCopy->setToolTip(QStringLiteral("Import the files from where they are"));
        dontCopy->setAutoDefault(false);
        // Not saved, but with an answer on copying: the waiting import goes ahead with the files
        // where they are. Cancel passes no answer, which drops it.
        connect(dontCopy, &QPushButton::clicked, this, [this] { finish(false, false); });
        buttons->addWidget(dontCopy);
    }
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setDefault(true);
    buttons->addWidget(saveButton_);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { finish(false, std::nullopt); });
    connect(saveButton_, &QPushButton::clicked, this, &SaveProjectSheet::save);
    connect(name_, &QLineEdit::returnPressed, this, &SaveProjectSheet::save);
    connect(name_, &QLineEdit::textChanged, this, &SaveProjectSheet::refresh);
    connect(choose, &QPushButton::clicked, this, &SaveProjectSheet::chooseLocation);

    // The name and place a save would take now.
    ProjectFiles& files = ProjectFiles::of(model);
    const AppSettings& settings = model.settings();
    const auto& file = model.projectURL();
    QString name = model.projectName().value_or(files.suggestedProjectName());
    QString location = settings.projectsFolder();
    // The suffix gives Save As a folder and file of its own: "Alps" is offered as "Alps copy",
    // beside the original.
    if (request.reason == SaveSheetRequest::Reason::saveAs) name += QStringLiteral(" copy");
    // Save As goes beside the project; so does a loose file whose save (or
    // copy of media) would land on another project, which this sheet then
    // offers to replace.
    if (file && request.reason != SaveSheetRequest::Reason::beforeImport)
        location = QFileInfo(settings.projectFolder(*file)).absolutePath();
    // Runs refresh() while the place is still empty; setLocation() runs it again with both known.
    name_->setText(name);
    setLocation(location);
}

// Call once for a window; the connection lasts as long as both the model and the window. `shown`
// is shared by the two handlers below, so each sees whether a sheet is open, and its QPointer
// turns null if the sheet is deleted in another way.
void SaveProjectSheet::presentRequests(AppModel& model, QWidget* window) {
    // The sheet shows the model's request: another request replaces it on screen.
    auto shown = std::make_shared<QPointer<SaveProjectSheet>>();
    QObject::connect(&model, &AppModel::saveSheetChanged, window, [&model, window, shown] {
        const auto& request = model.saveSheet();
        // An equal request leaves the open sheet, and what was typed in it, alone.
        if (*shown && (!request || *request != (*shown)->request_)) {
            // Closed for the model's sake: its end must not clear the new request.
            SaveProjectSheet* old = std::exchange(*shown, nullptr);
            QObject::disconnect(old, &QDialog::finished, &model, nullptr);
            old->close();
        }
        // Nothing asked for, or the sheet on screen already answers this request.
        if (!request || *shown) return;
        auto* sheet = new SaveProjectSheet(model, *request, window);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        *shown = sheet;
        QObject::connect(sheet, &QDialog::finished, &model, [&model, shown] {
            *shown = nullptr;
            // `shown` is emptied first, so a change signalled from here finds no sheet to close.
            model.setSaveSheet(std::nullopt);
        });
        sheet->open();
    });
}

void SaveProjectSheet::setProjectName(const QString& name) {
    name_->setText(name);
}

// The cleaned path is kept for the target and the shortened one only shown.
void SaveProjectSheet::setLocation(const QString& folder) {
    location_ = QDir::cleanPath(folder);
    place_->setFullText(tildePath(location_));
    refresh();
}

QString SaveProjectSheet::target() const {
    return saveSheetTarget(name_->text(), location_);
}

// Saving over the open project's own file is no replacement. An unsaved project has no file of its
// own, so a file found at the target belongs to another.
bool SaveProjectSheet::replaces() const {
    const QString file = target();
    if (!QFileInfo(file).isFile()) return false;
    const auto& current = model_.projectURL();
    // Both paths are standardized first, so two spellings of one path don't raise the warning.
    return !current || standardizedPath(*current) != standardizedPath(file);
}

// Brings the note, warning and button in line with the present target. It also turns Save on again
// after a failed save.
void SaveProjectSheet::refresh() {
    const AppSettings& settings = model_.settings();
    // With both options on this reads "Creates the folder ~/Videos/Alps for the project file, its
    // exports and copied media."
    QString note = QStringLiteral("Creates the folder ") + tildePath(QFileInfo(target()).absolutePath()) +
                   QStringLiteral(" for the project file");
    if (settings.exportsPerProject()) note += QStringLiteral(", its exports");
    if (settings.importCopy() != ImportCopy::never) note += QStringLiteral(" and copied media");
    note_->setText(note + QLatin1Char('.'));
    const bool replacing = replaces();
    warning_->setVisible(replacing);
    saveButton_->setText(replacing ? QStringLiteral("Replace") : QStringLiteral("Save"));
    saveButton_->setEnabled(!name_->text().trimmed().isEmpty());
}

void SaveProjectSheet::chooseLocation() {
    auto* chooser = new QFileDialog(this, QStringLiteral("Choose a Folder"), location_);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& folder) {
        if (!folder.isEmpty()) setLocation(folder);
    });
    // Returns at once; the choice arrives later through fileSelected, and closing without one
    // leaves the place as it was.
    chooser->open();
}

void SaveProjectSheet::save() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) return;
    // Must come before the button is disabled: a name that loses its spaces here signals a change,
    // and refresh() would enable the button again.
    name_->setText(name);
    // One save at a time from the sheet: it closes once the file is written.
    saveButton_->setEnabled(false);
    // The sheet may be closed and deleted before the save reports back.
    QPointer<SaveProjectSheet> self(this);
    ProjectFiles::of(model_).saveProject(target(), [self](bool saved) {
        if (!self) return;
        if (saved)
            self->finish(true, true);
        else
            self->refresh();
    });
}

// QDialog sends Escape and closing here, so both pass through finish() and don't leave an import
// waiting.
void SaveProjectSheet::reject() {
    finish(false, std::nullopt);
}

// `copy` matters only to a waiting import: true copies the files into the project's folder, false
// imports them in place, none gives the import up. `saved` decides whether the question about
// media follows.
void SaveProjectSheet::finish(bool saved, std::optional<bool> copy) {
    // Taken before done(), so that the steps after it don't lean on the closing sheet.
    AppModel& model = model_;
    const SaveSheetRequest request = request_;
    done(saved ? QDialog::Accepted : QDialog::Rejected);
    switch (request.reason) {
    case SaveSheetRequest::Reason::save:
    case SaveSheetRequest::Reason::saveAs:
        return;
    case SaveSheetRequest::Reason::beforeCopyMedia:
        if (saved) {
            QPointer<ProjectFiles> files(&ProjectFiles::of(model));
            // The timer belongs to the project files, not to the sheet, which is deleted on
            // closing.
            QTimer::singleShot(copyQuestionDelayMs, files, [files] {
                if (files) files->askToCopyMedia();
            });
        }
        return;
    case SaveSheetRequest::Reason::beforeImport:
        if (!copy) {
            if (model.pendingImport()) model.setPendingImport(std::nullopt);
            return;
        }
        if (const auto waiting = model.pendingImport()) {
            // Cleared before the import starts, so the same files can't be taken up twice;
            // `waiting` holds its own copy of them.
            model.setPendingImport(std::nullopt);
            model.importURLs(*waiting, *copy);
        }
        return;
    }
}

} // namespace vexa::app
