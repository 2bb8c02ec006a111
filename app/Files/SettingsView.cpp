/*
 * Builds the settings window and keeps it in step with the app's settings and the open project.
 * Controls write straight to the settings, whose change signals lead back to refresh(), so the
 * view keeps no values of its own and also follows changes made elsewhere. Folder choices take the
 * same path through an asynchronous dialog. The window's size is fixed by code: a layout request
 * from the scrolled content leads to fitToContent(), which measures it anew. The example and note
 * texts are free functions of the settings and the project file, usable without a window.
 */
#include "app/Files/SettingsView.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Files/Desktop.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/FileText.h"
#include "app/Files/MapTilesSection.h"
#include "app/Style/SymbolIcon.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

// A wrapping note, two points smaller than normal and in the placeholder colour.
QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() - 2);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// A titled group of rows, as a grouped form draws it.
QVBoxLayout* addSection(QVBoxLayout* form, QWidget* parent, const QString& title) {
    // An empty title adds the box without a header. The caller fills the layout returned, which
    // lies inside the box.
    if (!title.isEmpty()) {
        auto* header = new QLabel(title, parent);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        form->addWidget(header);
    }
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("settingsSection"));
    box->setStyleSheet(QStringLiteral("#settingsSection { background: palette(base); border-radius: 8px; }"));
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(10);
    form->addWidget(box);
    return rows;
}

// The title and note on the left, the folder, "Choose…" and "Show" on the right.
QWidget* folderRow(const QString& title, const QString& note, ElidedLabel** path, QWidget* parent,
                   std::function<void()> choose, std::function<QString()> folder) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QVBoxLayout;
    label->setSpacing(2);
    label->addWidget(new QLabel(title, row));
    label->addWidget(captionLabel(note, row));
    layout->addLayout(label, 1);
    *path = new ElidedLabel(row);
    (*path)->setForegroundRole(QPalette::PlaceholderText);
    (*path)->setMinimumWidth(120);
    layout->addWidget(*path, 1);
    auto* button = new QPushButton(QStringLiteral("Choose…"), row);
    // The row is the context, so the connection ends with it.
    QObject::connect(button, &QPushButton::clicked, row, std::move(choose));
    layout->addWidget(button);
    auto* show = new QToolButton(row);
    show->setAutoRaise(true);
    show->setIcon(symbolIcon(QStringLiteral("folder")));
    show->setToolTip(QStringLiteral("Show in File Manager"));
    // The folder is asked for at the click, not when the row is built, so the button opens the one
    // set by then.
    QObject::connect(show, &QToolButton::clicked, row,
                     [folder] { Desktop::current().openFolder(AppSettings::prepare(folder())); });
    layout->addWidget(show);
    return row;
}

// An unsaved project has no folder yet, so the text names a placeholder.
QString mediaPlace(const AppSettings& settings, const std::optional<QString>& projectFile) {
    if (!projectFile) return QStringLiteral("PROJECT_NAME/media");
    return tildePath(settings.projectFolder(*projectFile) + QStringLiteral("/media"));
}

} // namespace

// Gives one of three texts: the common exports folder; for an unsaved project something like
// ~/Videos/PROJECT_NAME/exports; for a saved one the exports folder inside its own. The result is
// for showing, with the home folder shortened, not for opening.
QString exampleExportsFolder(const AppSettings& settings, const std::optional<QString>& projectFile) {
    if (!settings.exportsPerProject()) return tildePath(settings.exportsFolder());
    if (!projectFile) return tildePath(settings.projectsFolder()) + QStringLiteral("/PROJECT_NAME/exports");
    return tildePath(settings.projectFolder(*projectFile) + QStringLiteral("/exports"));
}

// Describes the policy now set; the two that copy also name the folder the files would land in.
QString importNote(const AppSettings& settings, const std::optional<QString>& projectFile) {
    switch (settings.importCopy()) {
    case ImportCopy::never:
        return QStringLiteral(
            "Projects point at files where they are, so keep the card or drive connected while you "
            "edit.");
    case ImportCopy::removable:
        return QStringLiteral("Files on a memory card or external drive are copied into ") +
               mediaPlace(settings, projectFile) +
               QStringLiteral(
                   ", so the card can go back in the camera. Files already on this computer stay put. 4K "
                   "clips take a few minutes to copy.");
    case ImportCopy::always:
        return QStringLiteral("Every imported file is copied into ") + mediaPlace(settings, projectFile) +
               QStringLiteral(
                   ", so the project folder holds everything it uses. On the same disk the copy is quick, "
                   "though it takes space of its own.");
    }
    return {};
}

// Lays out the sections from top to bottom, then connects the settings' signals, and only then
// fills in the values. `bikes` supplies the last section and must be callable; it is called once,
// here.
SettingsView::SettingsView(AppModel& model, const Section& bikes, QWidget* parent)
    : QWidget(parent), model_(model) {
    Q_ASSERT(bikes);
    setObjectName(QStringLiteral("settingsView"));
    setWindowTitle(QStringLiteral("Settings"));
    auto* closing = new QAction(QStringLiteral("Close"), this);
    closing->setObjectName(QStringLiteral("closeSettings"));
    closing->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // The shortcuts work while the focus is in this window or its children, and leave other
    // windows' Escape alone.
    closing->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
    AppSettings& settings = model.settings();
    // A fixed width; the height follows the rows shown up to the screen's
    // room, and a long list of bikes scrolls beyond it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("settingsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    scroll_->setWidget(content);
    outer->addWidget(scroll_);
    // The content grows and shrinks as rows and wrapped texts change; the filter sees its layout
    // requests. It needs scroll_ and its widget in place, as they are by now.
    content->installEventFilter(this);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(20, 20, 20, 20);
    form->setSpacing(8);
    // An invisible strip without height that holds the form open: 540 plus the two margins of 20
    // makes the content at least 580 wide.
    auto* strut = new QWidget(this);
    strut->setFixedSize(580 - 40, 0);
    form->addWidget(strut);

    QVBoxLayout* projects = addSection(form, this, QStringLiteral("Projects"));
    projects->addWidget(folderRow(
        QStringLiteral("New projects go in"),
        QStringLiteral("Each project gets its own folder here. Open Project starts here too."),
        &projectsPath_, this, [this] { choose(Target::projects); },
        [&settings] { return settings.projectsFolder(); }));

    form->addSpacing(8);
    QVBoxLayout* exports = addSection(form, this, QStringLiteral("Exports"));
    perProject_ = new QCheckBox(QStringLiteral("Save exports in the project's folder"), this);
    // Connected straight to the setter, which is why refresh() has to silence the box while
    // setting it.
    connect(perProject_, &QCheckBox::toggled, &settings, &AppSettings::setExportsPerProject);
    exports->addWidget(perProject_);
    exportsRow_ = folderRow(
        QStringLiteral("Save all exports in"), QStringLiteral("Every export goes straight in here."),
        &exportsPath_, this, [this] { choose(Target::exports); },
        [&settings] { return settings.exportsFolder(); });
    exports->addWidget(exportsRow_);
    auto* exampleRow = new QHBoxLayout;
    exampleRow->addWidget(new QLabel(QStringLiteral("Exports go to"), this));
    example_ = new QLabel(this);
    example_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    example_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    example_->setWordWrap(true);
    example_->setForegroundRole(QPalette::PlaceholderText);
    exampleRow->addWidget(example_, 1);
    exports->addLayout(exampleRow);
    untitledNote_ =
        captionLabel(QStringLiteral("PROJECT_NAME is the project's name. Until the project is saved, its "
                                    "exports go in “Untitled”."),
                     this);
    exports->addWidget(untitledNote_);

    form->addSpacing(8);
    QVBoxLayout* importing = addSection(form, this, QStringLiteral("Importing"));
    importing->addWidget(new QLabel(QStringLiteral("When importing files"), this));
    policies_ = new QButtonGroup(this);
    // In the order of allImportCopies: the index serves as title, button id and policy at once, so
    // a new policy needs its title at the same place.
    const QString titles[] = {QStringLiteral("Leave them where they are"),
                              QStringLiteral("Copy from cards and external drives"),
                              QStringLiteral("Always copy")};
    for (int i = 0; i < int(allImportCopies.size()); ++i) {
        auto* choice = new QRadioButton(titles[i], this);
        policies_->addButton(choice, i);
        importing->addWidget(choice);
    }
    // idClicked comes from the user's click and not from setChecked(), so refresh() can select a
    // button without writing the setting back.
    connect(policies_, &QButtonGroup::idClicked, &settings,
            [&settings](int id) { settings.setImportCopy(allImportCopies[size_t(id)]); });
    importNote_ = captionLabel(QString(), this);
    form->addWidget(importNote_);

    // Under the folders and the import choice it puts back, before the sections it leaves alone.
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addStretch(1);
    restore_ = new QPushButton(QStringLiteral("Restore Defaults"), this);
    connect(restore_, &QPushButton::clicked, &settings, &AppSettings::resetLocations);
    restoreRow->addWidget(restore_);
    form->addLayout(restoreRow);

    form->addSpacing(8);
    addSection(form, this, QStringLiteral("Map Pictures"))->addWidget(new MapTilesSection(settings, this));

    form->addSpacing(8);
    form->addWidget(bikes(model, this));

    // One loop can take the four signals because they share a type. "Restore Defaults" reaches the
    // view by this way too.
    for (auto signal : {&AppSettings::projectsFolderChanged, &AppSettings::exportsFolderChanged,
                        &AppSettings::exportsPerProjectChanged, &AppSettings::importCopyChanged})
        connect(&settings, signal, this, &SettingsView::refresh);
    // The example, the note and the untitled hint depend on where the project is saved.
    connect(&model, &AppModel::projectURLChanged, this, &SettingsView::refresh);
    // Filled before it is measured, since hidden rows and the length of the notes change the
    // height.
    refresh();
    fitToContent();
}

// Only watches: the event goes on to the content as usual. The measuring waits for the next turn
// of the event loop, when the layout has dealt with the request.
bool SettingsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->widget() && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &SettingsView::fitToContent);
    return QWidget::eventFilter(watched, event);
}

// Takes the height the content needs, within limits. With 1040 pixels available the room is 992:
// content of 600 gets 600, content of 1200 gets 992 and scrolls, content of 150 gets 200. Without
// a screen the wanted height stands.
void SettingsView::fitToContent() {
    const QWidget* content = scroll_->widget();
    const int width = content->sizeHint().width();
    // Wrapped labels make the height depend on the width, so it is asked for at the width used.
    const int wanted =
        content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    const QScreen* shownOn = screen();
    const int room = shownOn ? shownOn->availableGeometry().height() - 48 : wanted;
    const bool scrolls = wanted > room;
    // The vertical bar gets width of its own, as it would otherwise take it from the content.
    const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) : 0;
    setFixedSize(width + bar, std::max(200, std::min(wanted, room)));
}

// Keeps a single window: a second call brings the open one forward and uses neither argument.
// Closing deletes it, which empties the pointer, and the next call builds a new one.
SettingsView& SettingsView::showWindow(AppModel& model, const Section& bikes) {
    static QPointer<SettingsView> window;
    if (!window) {
        window = new SettingsView(model, bikes);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The view holds a reference to the model, so it closes when the model goes.
        QObject::connect(&model, &QObject::destroyed, window, &QWidget::close);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

void SettingsView::choose(Target target) {
    const AppSettings& settings = model_.settings();
    const QString start = target == Target::exports ? settings.exportsFolder() : settings.projectsFolder();
    auto* chooser = new QFileDialog(this, QStringLiteral("Choose a Folder"), start);
    chooser->setObjectName(QStringLiteral("folderChooser"));
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly);
    chooser->setOption(QFileDialog::DontUseNativeDialog, QGuiApplication::platformName() == "offscreen");
    // The dialog stays open after this method returns, so the settings are watched rather than
    // assumed to be there.
    QPointer<AppSettings> owner(&model_.settings());
    connect(chooser, &QFileDialog::fileSelected, this, [owner, target](const QString& folder) {
        if (!owner || folder.isEmpty()) return;
        // Only the setting is changed here; its signal updates the path on show.
        if (target == Target::exports)
            owner->setExportsFolder(folder);
        else
            owner->setProjectsFolder(folder);
    });
    chooser->open();
}

QString SettingsView::exampleText() const {
    return example_->text();
}
QString SettingsView::importNoteText() const {
    return importNote_->text();
}
// Asks whether the row would show within this view, so the answer doesn't need the window to be on
// screen.
bool SettingsView::exportsFolderRowShown() const {
    return exportsRow_->isVisibleTo(this);
}
bool SettingsView::untitledNoteShown() const {
    return untitledNote_->isVisibleTo(this);
}

// Reads everything anew, whichever setting changed, so it may be called at any time once the
// widgets exist.
void SettingsView::refresh() {
    const AppSettings& settings = model_.settings();
    const auto& file = model_.projectURL();
    projectsPath_->setFullText(tildePath(settings.projectsFolder()));
    exportsPath_->setFullText(tildePath(settings.exportsFolder()));
    // Without this, setChecked() would send toggled and call the setter from within its own change
    // signal.
    const QSignalBlocker quiet(perProject_);
    perProject_->setChecked(settings.exportsPerProject());
    exportsRow_->setVisible(!settings.exportsPerProject());
    example_->setText(exampleExportsFolder(settings, file));
    // The hint concerns only exports kept per project while the project has no file.
    untitledNote_->setVisible(settings.exportsPerProject() && !file);
    const auto position = std::find(allImportCopies.begin(), allImportCopies.end(), settings.importCopy());
    // The position doubles as the button's id. The policy set must be in allImportCopies, or there
    // is no button to check.
    policies_->button(int(position - allImportCopies.begin()))->setChecked(true);
    importNote_->setText(importNote(settings, file));
    restore_->setEnabled(!settings.isDefault());
}

} // namespace vexa::app
