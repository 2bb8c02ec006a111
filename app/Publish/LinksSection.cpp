/*
 * Edits the post's links in a scrolling list and passes links to and from the library. refresh()
 * records the links' ids in order and sets the list's length; showRow() then ties a row widget to
 * an index and fills it. An edit goes the other way, from the row's index through ids_ to the link
 * with that id in the post. The saved links menu is rebuilt only when stale, and its entries hold
 * places in the library's list.
 */
#include "app/Publish/LinksSection.h"

#include "Core/TextCap.h"
#include "app/Core/ItemText.h"
#include "app/Core/ListLimit.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/EntryText.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/WindowedRows.h"
#include "platform/format/UnicodeText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace vexa::app {

namespace {

// Links shown at once; more scroll.
constexpr int shownLinks = 8;

// One link: its label, its address and a remove button.
struct LinkRow : QWidget {
    // The fields and the button come from the member initialisers below, which run before this
    // body, so they can be set up here.
    explicit LinkRow(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        label->setAccessibleName(LinksSection::tr("Label"));
        label->setPlaceholderText(LinksSection::tr("Strava activity"));
        label->setMaximumWidth(150);
        limitCharacters(*label, longestLine);
        url->setAccessibleName(LinksSection::tr("Link"));
        url->setPlaceholderText(LinksSection::tr("https://"));
        limitCharacters(*url, longestLine);
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("minus.circle")));
        remove->setToolTip(LinksSection::tr("Remove this link"));
        layout->addWidget(label);
        layout->addWidget(url, 1);
        layout->addWidget(remove);
    }
    QLineEdit* label = new ElidingLineEdit(this);
    QLineEdit* url = new ElidingLineEdit(this);
    QToolButton* remove = new QToolButton(this);
    // -1 stands for no link, and edits from such a row are ignored.
    int index = -1;
};

// setText() moves the cursor to the end and clears the undo history, so a field that already shows
// the text is left alone. Without the check, a refresh after each typed character would disturb
// the typing.
void showText(QLineEdit& field, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (field.text() != shown) field.setText(shown);
}

// Compares the addresses as plain strings: two that differ only in letter case or a closing slash
// count as different links.
bool sameURL(const std::vector<PublishLink>& links, const std::string& url) {
    return std::any_of(links.begin(), links.end(), [&](const PublishLink& link) { return link.url == url; });
}

// Finds the link by id in the post as it is at the time of the edit. If the link has gone, nothing
// in the post changes.
template <class Change> void editLink(PostBinding& post, const UUID& id, Change change) {
    post.edit([&](PublishPost& p) {
        for (PublishLink& link : p.links)
            if (link.id == id) change(link);
    });
}

// Adds `link` to the post; what the model did not add, in words.
QString addLink(const PostBinding& post, PublishLink link) {
    // The link is moved into the post, so the change is meant to run once.
    return leftOutText(post.edit([&](PublishPost& p) { p.links.push_back(std::move(link)); }));
}

} // namespace

bool hasLinkToSave(const std::vector<PublishLink>& links) {
    return std::any_of(links.begin(), links.end(),
                       [](const PublishLink& link) { return !format::trimSpacesAndTabs(link.url).empty(); });
}

// Each address is checked against the library as it grows. Two links in the post with the same new
// address are therefore saved once, with the first one's label.
PublishLibrary withSavedLinks(PublishLibrary library, const std::vector<PublishLink>& links) {
    for (const PublishLink& link : links)
        if (!format::trimSpacesAndTabs(link.url).empty() && !sameURL(library.links, link.url))
            library.links.emplace_back(link.label, link.url);
    return library;
}

// `post` is moved into the base, so anything after that has to reach the post through binding().
LinksSection::LinksSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Links"), parent),
      list_(new WindowedRows(
          shownLinks, 6, [this](QWidget* parent) { return makeRow(parent); },
          [this](QWidget* row, int index) { showRow(row, index); }, this)),
      add_(new QPushButton(tr("Add Link"), this)), saved_(new QToolButton(this)), menu_(new QMenu(this)) {
    setFooter(tr("{links} lists them in the text. Saved links are there for every project's posts."));
    rows()->addWidget(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(add_);
    row->addStretch(1);
    saved_->setText(tr("Saved Links"));
    saved_->setPopupMode(QToolButton::InstantPopup);
    saved_->setMenu(menu_);
    row->addWidget(saved_);
    rows()->addLayout(row);
    // The new link starts out blank and is filled in through its row. A post may hold a blank
    // address, but withSavedLinks() passes over it.
    connect(add_, &QPushButton::clicked, this, [this] {
        showLimitNote(limitNote(), addLink(*binding(), PublishLink(std::string(), std::string())));
    });
    connect(menu_, &QMenu::aboutToShow, this, &LinksSection::fillMenu);
    // Filled as it first opens: most openings of the menu never show it.
    remove_ = new QMenu(tr("Delete a Saved Link"), menu_);
    connect(remove_, &QMenu::aboutToShow, this, &LinksSection::fillRemoveMenu);
    connect(&model(), &PostsModel::publishLibraryChanged, this, [this] {
        menuStale_ = true;
        if (menu_->isVisible()) fillMenu();
    });
}

// Fills the menu without opening it. The delete submenu still waits for its own aboutToShow.
QMenu* LinksSection::savedLinksMenu() {
    fillMenu();
    return menu_;
}

// Rebuilds the entries when the library has changed, then sets the save entry's state every time,
// because the post's links change independently of the library.
void LinksSection::fillMenu() {
    if (menuStale_) {
        menuStale_ = false;
        menu_->clear();
        // An empty submenu is what makes fillRemoveMenu() fill it again on its next opening.
        remove_->clear();
        const std::vector<PublishLink>& saved = model().publishLibrary().links;
        const QFontMetrics metrics = menu_->fontMetrics();
        // An entry stands for the link at its place: the menu is made anew as the library changes.
        for (std::size_t i = 0; i < saved.size(); ++i) {
            const PublishLink& link = saved[i];
            menu_->addAction(link.label.empty() ? menuEntry(link.url, metrics)
                                                : menuEntry({link.label, " – ", link.url}, metrics),
                             this, [this, i] {
                                 // Checked at the time of the pick, so a place past the end of a
                                 // shorter list does nothing.
                                 if (i < model().publishLibrary().links.size())
                                     addSaved(model().publishLibrary().links[i]);
                             });
        }
        if (!saved.empty()) menu_->addSeparator();
        save_ = menu_->addAction(tr("Save These Links"), this, &LinksSection::saveTheseLinks);
        if (!saved.empty()) menu_->addMenu(remove_);
    }
    // save_ is set by the rebuild above, which the first call is sure to reach because menuStale_
    // starts out true.
    save_->setEnabled(hasLinkToSave(binding()->get().links) && !model().publishLibraryLoading());
}

void LinksSection::fillRemoveMenu() {
    if (!remove_->isEmpty()) return;
    const QFontMetrics metrics = remove_->fontMetrics();
    const std::vector<PublishLink>& saved = model().publishLibrary().links;
    for (std::size_t i = 0; i < saved.size(); ++i)
        remove_->addAction(menuEntry(saved[i].label.empty() ? saved[i].url : saved[i].label, metrics), this,
                           [this, i] {
                               if (i < model().publishLibrary().links.size())
                                   deleteSaved(model().publishLibrary().links[i].url);
                           });
}

// A post that already has the address is left as it is, even if the saved label differs. The new
// link is made from the label and address alone, so the saved link's id is not passed on to the
// post, where edits find links by id.
void LinksSection::addSaved(const PublishLink& link) {
    if (sameURL(binding()->get().links, link.url)) return;
    showLimitNote(limitNote(), addLink(*binding(), PublishLink(link.label, link.url)));
}

void LinksSection::saveTheseLinks() {
    const auto left =
        model().changePublishLibrary(withSavedLinks(model().publishLibrary(), binding()->get().links));
    // An empty text is passed when the model reports nothing left out, so the note doesn't keep an
    // earlier message.
    showLimitNote(limitNote(), left ? leftOutText(*left) : QString());
}

// Removes all saved links with this address, whatever their labels. `url` may refer into the
// model's library, so the erasing is done on a copy and `url` is not read after the change.
void LinksSection::deleteSaved(const std::string& url) {
    PublishLibrary library = model().publishLibrary();
    std::erase_if(library.links, [&](const PublishLink& link) { return link.url == url; });
    model().changePublishLibrary(std::move(library));
}

int LinksSection::rowCount() const {
    return list_->count();
}

// The cast relies on makeRow() being the source of the list's rows, and it passes a null row
// through as null.
QLineEdit* LinksSection::labelField(int row) const {
    auto* shown = static_cast<LinkRow*>(list_->row(row));
    return shown ? shown->label : nullptr;
}

QLineEdit* LinksSection::urlField(int row) const {
    auto* shown = static_cast<LinkRow*>(list_->row(row));
    return shown ? shown->url : nullptr;
}

QToolButton* LinksSection::removeButton(int row) const {
    auto* shown = static_cast<LinkRow*>(list_->row(row));
    return shown ? shown->remove : nullptr;
}

// Connects a row once for its whole life. The handlers look up the id when a signal arrives rather
// than capturing it, since showRow() may since have given the row another index. An index outside
// ids_ yields no id and the signal is ignored.
QWidget* LinksSection::makeRow(QWidget* parent) {
    auto* row = new LinkRow(parent);
    // A row stands for another link as the list scrolls: it edits the one it shows now.
    const auto idOf = [this, row] {
        return row->index >= 0 && row->index < static_cast<int>(ids_.size())
                   ? std::optional(ids_[static_cast<std::size_t>(row->index)])
                   : std::nullopt;
    };
    // textEdited is emitted for the user's typing but not for setText(), so filling a row in
    // showRow() does not write back to the post.
    connect(row->label, &QLineEdit::textEdited, this, [this, idOf](const QString& text) {
        if (const auto id = idOf())
            editLink(*binding(), *id, [&](PublishLink& l) { l.label = text.toStdString(); });
    });
    connect(row->url, &QLineEdit::textEdited, this, [this, idOf](const QString& text) {
        if (const auto id = idOf())
            editLink(*binding(), *id, [&](PublishLink& l) { l.url = text.toStdString(); });
    });
    connect(row->remove, &QToolButton::clicked, this, [this, idOf] {
        if (const auto id = idOf())
            binding()->edit([&](PublishPost& p) {
                std::erase_if(p.links, [&](const PublishLink& l) { return l.id == *id; });
            });
    });
    return row;
}

// Stores the index even when it is out of range; the text is then left alone. The text comes from
// the binding's post and the ids from the post given to refresh(), so both must list the same
// links in the same order for an edit to reach the link on show.
void LinksSection::showRow(QWidget* row, int index) {
    auto* link = static_cast<LinkRow*>(row);
    link->index = index;
    const std::vector<PublishLink>& links = binding()->get().links;
    if (index < 0 || index >= static_cast<int>(links.size())) return;
    showText(*link->label, links[static_cast<std::size_t>(index)].label);
    showText(*link->url, links[static_cast<std::size_t>(index)].url);
}

void LinksSection::refresh(const PublishPost& post, const ResolvedPost&) {
    ids_.clear();
    for (const PublishLink& link : post.links)
        ids_.push_back(link.id);
    // The ids are complete before the count is set, because the list may ask for rows as soon as
    // its length changes.
    list_->setCount(static_cast<int>(ids_.size()));
}

} // namespace vexa::app
