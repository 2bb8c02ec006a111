/*
 * Shows and edits the picture adjustments of either one item or all clips, as the model's scope
 * says. Sliders, looks, Reset and Paste write through set(), which picks the target and then calls
 * refresh() to bring the controls in line with the stored values. Auto and the look thumbnails are
 * answered through callbacks, so each checks on arrival that its request still counts. The source
 * token stands for the shown item and is replaced when another item is set, while the thumbnails
 * also use a request number. The list of shown looks and the tile grid share their indices and
 * have to be rebuilt together.
 */
#include "app/Inspect/AdjustPanel.h"

#include "Core/TextCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/QtText.h"
#include "app/Core/Task.h"
#include "app/Inspect/AdjustSlider.h"
#include "app/Inspect/AdjustText.h"
#include "app/Inspect/ExportText.h"
#include "app/Inspect/LookGrid.h"
#include "app/Inspect/LookPreview.h"
#include "app/Inspect/LookTile.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>
#include <string>

namespace vexa::app {
namespace {

// Stacks an optional heading, the content and an optional footer. The box is returned without a
// parent, and the layout it is added to gives it one.
QWidget* section(const QString& title, QWidget* content, QLabel* footer = nullptr) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!title.isEmpty()) layout->addWidget(InspectStyle::heading(title));
    layout->addWidget(content);
    if (footer) layout->addWidget(footer);
    return box;
}

} // namespace

AdjustPanel::AdjustPanel(AppModel& model, Binding own, QString noun, UUID sourceID, PosterAction poster,
                         AutoAction autoAction, QWidget* parent)
    : QWidget(parent), model_(model), noun_(std::move(noun)) {
    QVBoxLayout* layout = InspectStyle::scrollingColumn(this);
    layout->setSpacing(16);
    // The sections come first because refresh() and setNote() use their widgets without null
    // checks. buildLooks() then has to fill the grid before setSource() asks for thumbnails and
    // marks the selected tile.
    layout->addWidget(makeScopeSection());
    layout->addWidget(makeLooksSection());
    layout->addWidget(makeSliderSections());
    layout->addWidget(makeClipboardSection());
    layout->addStretch();

    connect(&model_, &AppModel::lookChanged, this, &AdjustPanel::refresh);
    connect(&model_, &AppModel::adjustScopeChanged, this, &AdjustPanel::refresh);
    connect(&model_, &AppModel::adjustClipboardChanged, this, &AdjustPanel::refresh);
    connect(&model_, &AppModel::beforeAfterChanged, this, &AdjustPanel::refresh);
    // The preset matters here because the zoom note is worked out from the export's width and
    // height.
    connect(&model_, &AppModel::presetIDChanged, this, &AdjustPanel::refresh);
    // The order counts: refresh() uses tile indices to look into the list that buildLooks() makes,
    // and makeThumbnails() compares the new look ids with its last key.
    connect(&model_.settings(), &AppSettings::savedLooksChanged, this, [this] {
        buildLooks();
        makeThumbnails();
        refresh();
    });
    buildLooks();
    setSource(std::move(own), sourceID, std::move(poster), std::move(autoAction));
}

// Setting the same item again swaps the callbacks but keeps the token, the note and a running
// Auto. Another item gets a fresh state.
void AdjustPanel::setSource(Binding own, UUID sourceID, PosterAction poster, AutoAction autoAction) {
    const bool sameSource = sourceToken_ && sourceID == sourceID_;
    own_ = std::move(own);
    poster_ = std::move(poster);
    auto_ = std::move(autoAction);
    if (!sameSource) {
        // Deleting the token clears the QPointer held by a pending Auto, so its late answer is
        // dropped. That answer can then no longer reset autoRunning_, which is why it is cleared
        // here.
        delete sourceToken_;
        sourceToken_ = new QObject(this);
        sourceID_ = sourceID;
        autoRunning_ = false;
        setNote(std::nullopt);
        thumbKey_.clear();
    }
    makeThumbnails();
    refresh();
}

// The key covers the item and the looks but not the poster, so it is emptied to force new
// thumbnails for the same item.
void AdjustPanel::setPoster(PosterAction poster) {
    poster_ = std::move(poster);
    thumbKey_.clear();
    makeThumbnails();
}

bool AdjustPanel::allClips() const {
    return model_.adjustScope() == AdjustScope::all;
}

// Without a getter the item reads as unadjusted, so the controls still have values to show.
ImageAdjustments AdjustPanel::values() const {
    if (allClips()) return model_.look();
    return own_.get ? own_.get() : ImageAdjustments{};
}

// Writes the whole set of values to the current scope. If the item has no setter the write is
// dropped, and refresh() returns the controls to what values() still reports.
void AdjustPanel::set(const ImageAdjustments& values) {
    if (allClips()) {
        model_.setLook(values);
    } else if (own_.set) {
        own_.set(values);
    }
    refresh();
}

// Built-in looks come first, then the saved ones in their stored order. The tiles follow this
// order, one place later because of "Original".
std::vector<ImageLook> AdjustPanel::looks() const {
    std::vector<ImageLook> all(ImageLook::builtIn().begin(), ImageLook::builtIn().end());
    const auto& saved = model_.settings().savedLooks();
    all.insert(all.end(), saved.begin(), saved.end());
    return all;
}

// An empty optional hides the label, so that it takes no room in the column.
void AdjustPanel::setNote(std::optional<QString> note) {
    note_ = std::move(note);
    noteLabel_->setText(note_.value_or(QString()));
    noteLabel_->setVisible(note_.has_value());
}

QWidget* AdjustPanel::makeScopeSection() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    auto* scopes = new QButtonGroup(box);
    thisItem_ = new QToolButton;
    thisItem_->setText(QStringLiteral("This ") + noun_);
    allItems_ = new QToolButton;
    allItems_->setText(QStringLiteral("All clips"));
    for (QAbstractButton* button : {thisItem_, allItems_}) {
        InspectStyle::makeSegment(button);
        static_cast<QToolButton*>(button)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        scopes->addButton(button);
        picker->addWidget(button);
    }
    // The scope buttons listen to clicked, which setChecked() doesn't emit. refresh() can
    // therefore set them without writing the scope back to the model.
    connect(thisItem_, &QAbstractButton::clicked, this, [this] { model_.setAdjustScope(AdjustScope::clip); });
    connect(allItems_, &QAbstractButton::clicked, this, [this] { model_.setAdjustScope(AdjustScope::all); });
    layout->addLayout(picker);
    scopeNote_ = InspectStyle::note(QString(), this);
    layout->addWidget(scopeNote_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The kit's symbols: the theme has no wizard or split icon by those names, and
    // the style's fallbacks (a green tick, a window button) misread.
    autoButton_ = new QPushButton(symbolIcon(QStringLiteral("wand.and.stars")), QStringLiteral("Auto"));
    autoButton_->setToolTip(
        noun_ == QStringLiteral("clip")
            ? QStringLiteral("Set exposure and colour from this clip's frames, and Straighten from "
                             "the camera's gravity sensor")
            : QStringLiteral("Set exposure and colour from this photo"));
    connect(autoButton_, &QPushButton::clicked, this, &AdjustPanel::runAuto);
    actions->addWidget(autoButton_);
    autoSpinner_ = InspectStyle::note(QStringLiteral("Working…"), this);
    autoSpinner_->setWordWrap(false);
    actions->addWidget(autoSpinner_);
    actions->addStretch();
    beforeAfter_ = new QToolButton;
    beforeAfter_->setCheckable(true);
    beforeAfter_->setIcon(symbolIcon(QStringLiteral("rectangle.split.2x1")));
    beforeAfter_->setText(QStringLiteral("Before/After"));
    beforeAfter_->setAccessibleName(QStringLiteral("Before/After"));
    beforeAfter_->setToolTip(
        QStringLiteral("Before/after: the original left of a divider you can drag (\\)"));
    // Unlike clicked, toggled also fires when code changes the state, so refresh() blocks this
    // button's signals while it sets it.
    connect(beforeAfter_, &QToolButton::toggled, this, [this](bool on) { model_.setBeforeAfter(on); });
    actions->addWidget(beforeAfter_);
    reset_ = new QPushButton(QStringLiteral("Reset"));
    connect(reset_, &QPushButton::clicked, this, [this] {
        set(ImageAdjustments::identity());
        setNote(std::nullopt);
    });
    actions->addWidget(reset_);
    layout->addLayout(actions);

    noteLabel_ = InspectStyle::note(QString(), this);
    noteLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    noteLabel_->hide();
    layout->addWidget(noteLabel_);
    return box;
}

QWidget* AdjustPanel::makeLooksSection() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    lookGrid_ = new LookGrid(content);
    layout->addWidget(lookGrid_);
    saveLook_ = new QPushButton(QStringLiteral("Save as Look…"));
    saveLook_->setToolTip(
        QStringLiteral("Keep these colour settings (not Straighten) as a look for any project"));
    connect(saveLook_, &QPushButton::clicked, this, &AdjustPanel::askLookName);
    layout->addWidget(saveLook_, 0, Qt::AlignLeft);
    return section(QStringLiteral("Looks"), content);
}

// Puts "Original" at index 0 and the looks after it, so the first built-in look is at index 1. The
// selected flags start false and are filled in by refresh().
void AdjustPanel::buildLooks() {
    shownLooks_ = {{QStringLiteral("original"), QStringLiteral("Original"), false, false}};
    std::set<std::string> saved;
    // The ids of the user's own looks decide which tiles get the Delete menu.
    for (const ImageLook& look : model_.settings().savedLooks())
        saved.insert(look.id);
    for (const ImageLook& look : looks())
        shownLooks_.push_back({QString::fromStdString(look.id), QString::fromStdString(look.name),
                               saved.contains(look.id), false});
    // The callback reads shownLooks_ by index, so the list has to be complete before the grid
    // receives its count.
    lookGrid_->setLooks(shownLooks_.size(),
                        [this](std::size_t index, QWidget* parent) { return makeTile(index, parent); });
}

LookTile* AdjustPanel::makeTile(std::size_t index, QWidget* parent) {
    const ShownLook& look = shownLooks_[index];
    auto* tile = new LookTile(look.id, look.name, parent);
    // A tile made after the thumbnails arrived takes its picture from the stored set. One made
    // earlier gets it when makeThumbnails() finishes.
    if (thumbs_.contains(look.id)) tile->setImage(thumbs_.value(look.id));
    tile->setSelected(look.selected);
    // The id is captured by value because look refers into shownLooks_, which buildLooks()
    // replaces.
    connect(tile, &LookTile::clicked, this, [this, id = look.id] { applyLook(id); });
    if (!look.saved) return tile;
    tile->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tile, &QWidget::customContextMenuRequested, this, [this, tile, id = look.id](const QPoint& at) {
        auto* menu = new QMenu(tile);
        // popup() returns at once, so the menu has to outlive this handler and deletes itself on
        // closing.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        connect(menu->addAction(QStringLiteral("Delete Look")), &QAction::triggered, this,
                [this, id] { deleteLook(id); });
        menu->popup(tile->mapToGlobal(at));
    });
    return tile;
}

QWidget* AdjustPanel::makeSliderSections() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    for (const auto group : ImageAdjustments::allGroups) {
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        for (const auto key : ImageAdjustments::keys(group)) {
            auto* slider = new AdjustSlider(key);
            connect(slider, &AdjustSlider::edited, this, [this, key](double value) {
                // The current values are read again at each edit and only this key is changed. The
                // other adjustments are kept, and the edit goes to the scope active at that
                // moment.
                ImageAdjustments changed = values();
                changed.set(key, value);
                set(changed);
            });
            sliders_.push_back(slider);
            rows->addWidget(slider);
        }
        // refresh() uses zoomNote_ unconditionally, so the level group has to stay among
        // allGroups.
        if (group == ImageAdjustments::Group::level) {
            zoomNote_ = InspectStyle::note(QString(), this);
            rows->addWidget(zoomNote_);
        }
        layout->addWidget(section(qText(ImageAdjustments::rawValue(group)), content));
    }
    return box;
}

QWidget* AdjustPanel::makeClipboardSection() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    copy_ = new QPushButton(InspectStyle::icon("edit-copy", QStyle::SP_FileIcon), QStringLiteral("Copy"));
    paste_ = new QPushButton(InspectStyle::icon("edit-paste", QStyle::SP_FileDialogContentsView),
                             QStringLiteral("Paste"));
    row->addWidget(copy_);
    row->addWidget(paste_);
    row->addStretch();
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Copies from the scope on show: the shared look under "All clips", otherwise the item's
        // own values. Paste likewise writes to whichever scope is active by then.
        model_.setAdjustClipboard(values());
        setNote(QStringLiteral("Copied. Select another clip or photo and paste."));
    });
    connect(paste_, &QPushButton::clicked, this, [this] {
        const auto copied = model_.adjustClipboard();
        if (!copied) return;
        set(*copied);
        setNote(QStringLiteral("Pasted."));
    });
    return section(
        QString(), content,
        InspectStyle::note(QStringLiteral("Adjustments change the picture only: widgets and the logo keep "
                                          "their colours. Double-click a slider's name to reset it."),
                           this));
}

// Rebuilds the state of every control from the model and the item's binding. It runs after each
// write made through set() and on the model's signals, so no control has to keep a value of its
// own in step.
void AdjustPanel::refresh() {
    const ImageAdjustments shown = values();
    thisItem_->setChecked(!allClips());
    allItems_->setChecked(allClips());
    scopeNote_->setText(AdjustText::scopeNote(allClips(), noun_, model_.look().isIdentity()));
    autoButton_->setVisible(!allClips() && static_cast<bool>(auto_));
    autoButton_->setEnabled(!autoRunning_);
    autoSpinner_->setVisible(!allClips() && autoRunning_);
    {
        // Without the blocker, setChecked() would emit toggled and send the value just read back
        // to the model.
        const QSignalBlocker blocker(beforeAfter_);
        beforeAfter_->setChecked(model_.beforeAfter());
    }
    reset_->setEnabled(!shown.isIdentity());
    copy_->setEnabled(!shown.isIdentity());
    paste_->setEnabled(model_.adjustClipboard().has_value());
    saveLook_->setEnabled(shown.changesColor());
    for (AdjustSlider* slider : sliders_)
        slider->setValue(shown[slider->key()]);
    const ExportPreset preset = ExportText::presetOrDefault(QString::fromStdString(model_.presetID()));
    const auto zoom = AdjustText::zoomNote(shown.straighten, static_cast<double>(preset.width),
                                           static_cast<double>(preset.height));
    zoomNote_->setText(zoom.value_or(QString()));
    zoomNote_->setVisible(zoom.has_value());

    // byID holds pointers into this local copy, so it has to live until the loop over shownLooks_
    // is done.
    const auto all = looks();
    QHash<QString, const ImageAdjustments*> byID;
    for (const ImageLook& look : all)
        byID.insert(QString::fromStdString(look.id), &look.adjustments);
    for (ShownLook& look : shownLooks_) {
        if (look.id == QStringLiteral("original")) {
            look.selected = AdjustText::showsLook(shown, ImageAdjustments::identity());
            continue;
        }
        // An id missing from the current looks gives a null pointer, and its tile is shown as not
        // selected.
        const ImageAdjustments* adjustments = byID.value(look.id);
        look.selected = adjustments && AdjustText::showsLook(shown, *adjustments);
    }
    for (const auto& [index, tile] : lookGrid_->tiles())
        tile->setSelected(shownLooks_[index].selected);
}

void AdjustPanel::runAuto() {
    // A second request is refused while one is running. The flag is cleared by the answer or by a
    // change of item.
    if (!auto_ || autoRunning_) return;
    autoRunning_ = true;
    setNote(std::nullopt);
    refresh();
    // The result belongs to the item it was asked for: it is dropped once
    // the panel or that item's token is gone.
    QPointer<AdjustPanel> self(this);
    QPointer<QObject> token(sourceToken_);
    // The binding is copied into the callback, and the result is written through it instead of
    // set(). If the user switches to "All clips" while Auto runs, the values still go to the item
    // that was analysed and not to the shared look.
    auto_(sourceToken_, [self, token, own = own_](std::optional<ImageAdjustments> result) {
        // The token check drops an answer for an earlier item: if Auto starts on A and the panel
        // moves to B, A's token is already deleted and B keeps its values and note.
        if (!self || !token || token != self->sourceToken_) return;
        self->autoRunning_ = false;
        if (!result) {
            self->setNote(AdjustText::autoFailedNote(self->noun_));
        } else {
            if (own.set) own.set(*result);
            self->setNote(AdjustText::autoNote(*result, self->noun_));
        }
        self->refresh();
    });
}

// Both branches pass the current values to applying() along with the look, with a null look
// standing for "Original". An id that matches no look changes nothing.
void AdjustPanel::applyLook(const QString& id) {
    if (id == QStringLiteral("original")) {
        set(AdjustText::applying(nullptr, values()));
        setNote(std::nullopt);
        return;
    }
    for (const ImageLook& look : looks()) {
        if (QString::fromStdString(look.id) != id) continue;
        set(AdjustText::applying(&look, values()));
        setNote(AdjustText::lookAppliedNote(QString::fromStdString(look.name)));
        return;
    }
}

void AdjustPanel::askLookName() {
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Save Look"));
    dialog->setLabelText(QStringLiteral("Keeps these colour settings (not Straighten) for any project."));
    dialog->setOkButtonText(QStringLiteral("Save"));
    dialog->setTextValue(QString());
    // QInputDialog has no accessor for its line edit, so it is searched for among the children,
    // once the calls above have set the dialog up.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        field->setPlaceholderText(QStringLiteral("Name"));
        limitCharacters(*field, longestName);
    }
    // textValueSelected is emitted only when the dialog is accepted, so cancelling saves nothing.
    connect(dialog, &QInputDialog::textValueSelected, this, &AdjustPanel::saveLook);
    dialog->open();
}

// The values are read when the name is accepted, not when the dialog opens. A name that lookName()
// turns down ends the save without a note.
void AdjustPanel::saveLook(const QString& typed) {
    const auto name = AdjustText::lookName(typed);
    if (!name) return;
    const QString refused =
        model_.settings().addLook({UUID::random().text(), name->toStdString(), values().with(0)});
    // addLook() returns the reason for a refusal, and an empty text means the look was stored.
    setNote(refused.isEmpty() ? AdjustText::lookSavedNote(*name) : refused);
}

// Edits a copy of the list and hands it back whole. Only saved looks get here, since makeTile()
// gives the Delete menu to no others.
void AdjustPanel::deleteLook(const QString& id) {
    auto saved = model_.settings().savedLooks();
    std::erase_if(saved, [&](const ImageLook& look) { return QString::fromStdString(look.id) == id; });
    model_.settings().setSavedLooks(std::move(saved));
}

void AdjustPanel::makeThumbnails() {
    // Made again only for another item or another list of looks, never for a slider.
    std::vector<QString> key = {QString::fromStdString(sourceID_.text())};
    const auto all = looks();
    for (const ImageLook& look : all)
        key.push_back(QString::fromStdString(look.id));
    if (key == thumbKey_) return;
    thumbKey_ = std::move(key);
    // Counted up before the poster check, so that older requests are outdated even when there is
    // no poster to ask for. If request 1 is still pending when request 2 starts, the answer to 1
    // is ignored.
    const int request = ++thumbRequest_;
    if (!poster_) return;
    QPointer<AdjustPanel> self(this);
    poster_(sourceToken_, [self, request, all](std::optional<QImage> poster) {
        if (!self || request != self->thumbRequest_ || !poster) return;
        // The task works on its own copies of the poster and the looks, so it doesn't depend on
        // the panel or the settings while it runs.
        runTask(
            self, [all, poster = *poster] { return LookPreview::thumbnails(poster, all); },
            [self, request](TaskOutcome<QHash<QString, QImage>> made) {
                // The number is checked a second time because another item or list of looks may
                // have been set while the thumbnails were being made.
                if (request != self->thumbRequest_ || !made.value) return;
                // The whole set is replaced and kept, for the tiles present now and for those
                // makeTile() creates later.
                self->thumbs_ = *made.value;
                for (const auto& [index, tile] : self->lookGrid_->tiles())
                    tile->setImage(self->thumbs_.value(tile->id()));
            });
    });
}

} // namespace vexa::app
