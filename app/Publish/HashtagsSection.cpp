/*
 * Edits a post's hashtags as one line of text and offers the named sets kept in the library. Text
 * committed in the field and a set picked from the menu both go through
 * PublishPost::hashtagsFrom() into the post, and refresh() writes the post's list back into the
 * field and counts it. The saved sets menu, its delete submenu and titles_ form one cache: a
 * library change marks it stale, and fillMenu() rebuilds it when the menu next opens, or at once
 * if it is open. Entries remember a place in the library's list, so they must not outlive the list
 * they were built from.
 */
#include "app/Publish/HashtagsSection.h"

#include "Core/TextCap.h"
#include "Publish/PublishPost.h"
#include "app/Core/ItemText.h"
#include "app/Core/ListLimit.h"
#include "app/Core/PostsModel.h"
#include "app/Files/FileText.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/EntryText.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "platform/format/UnicodeText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace vexa::app {

namespace {

QString joined(const std::vector<std::string>& items, const char* separator) {
    QStringList all;
    for (const std::string& item : items)
        all << QString::fromStdString(item);
    return all.join(QLatin1String(separator));
}

// The post's hashtags made those of `text`; `note` says what a full post left out.
void setHashtags(const PostBinding& post, const QString& text, QLabel* note) {
    setPostEntries(post, &PublishPost::hashtags, PublishPost::hashtagsFrom(text.toStdString()), note);
}

} // namespace

// Counts with the same parser that setHashtags() uses, so the number held against the limit is the
// number a commit would produce. A comma, a "#" or white space ends an entry.
EntryLimit hashtagEntries() {
    // The "#" each hashtag is given takes one character of its line.
    return {mostOfAPostList, longestLine - 1,
            [](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('#') || c.isSpace(); },
            [](const QString& text) { return PublishPost::hashtagsFrom(text.toStdString()).size(); }};
}

// Works on its own copy of the library, so the caller's stays as it was until the result is handed
// to the model. With sets "Trail" and "Enduro", saving " Trail " gives "Enduro", "Trail". The
// match is case-sensitive, so saving "trail" would add a third set.
std::optional<PublishLibrary> withHashtagSet(PublishLibrary library, const QString& name,
                                             std::vector<std::string> hashtags) {
    const std::string trimmed(format::trimSpacesAndTabs(name.toStdString()));
    if (trimmed.empty()) return std::nullopt;
    std::erase_if(library.hashtagSets,
                  [&](const PublishLibrary::HashtagSet& set) { return set.name == trimmed; });
    library.hashtagSets.push_back({trimmed, std::move(hashtags)});
    return library;
}

// `post` is copied to the base rather than moved, because the commit callback captures it too and
// keeps the binding alive. The callback holds the note through a QPointer, which turns null if the
// label is destroyed first.
HashtagsSection::HashtagsSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, tr("Hashtags"), parent),
      field_(new CommitField(
          tr("#dirtbike #enduro"),
          [post, note = QPointer<QLabel>(limitNote())](const QString& draft) {
              setHashtags(*post, draft, note);
          },
          this)),
      note_(new QLabel(this)), sets_(new QToolButton(this)), menu_(new QMenu(this)) {
    setFooter(tr("{hashtags} puts them in the text. Press Return to tidy them up."));
    field_->setObjectName(QStringLiteral("hashtags"));
    limitPostEntries(*field_, limitNote(), QStringLiteral("hashtags"), QStringLiteral("A hashtag"),
                     hashtagEntries());
    rows()->addWidget(field_);
    auto* row = new QHBoxLayout;
    note_->setFont(InspectStyle::captionFont(this));
    row->addWidget(note_);
    row->addStretch(1);
    sets_->setText(tr("Saved Sets"));
    sets_->setPopupMode(QToolButton::InstantPopup);
    sets_->setMenu(menu_);
    row->addWidget(sets_);
    rows()->addLayout(row);
    connect(menu_, &QMenu::aboutToShow, this, &HashtagsSection::fillMenu);
    // Filled as it first opens, from the titles of the sets' entries.
    remove_ = new QMenu(tr("Delete a Set"), menu_);
    connect(remove_, &QMenu::aboutToShow, this, &HashtagsSection::fillRemoveMenu);
    // An open menu is rebuilt at once because its entries hold places in the old list. A closed
    // one waits for aboutToShow.
    connect(&model(), &PostsModel::publishLibraryChanged, this, [this] {
        menuStale_ = true;
        if (menu_->isVisible()) fillMenu();
    });
}

// Has two parts: the entries are rebuilt only when stale, but the save entry's state is set on
// each opening, since the post's hashtags change without the library changing.
void HashtagsSection::fillMenu() {
    if (menuStale_) {
        menuStale_ = false;
        menu_->clear();
        // Emptying the submenu is also the signal for fillRemoveMenu() to fill it again. The
        // submenu itself survives the clear() above, as its action belongs to it and not to menu_.
        remove_->clear();
        titles_.clear();
        const PublishLibrary& library = model().publishLibrary();
        const QFontMetrics metrics = menu_->fontMetrics();
        for (const PublishLibrary::HashtagSet& set : library.hashtagSets)
            titles_ << menuEntry(set.name, metrics);
        // An entry stands for the set at its place: the menu is made anew as the library changes.
        for (qsizetype i = 0; i < titles_.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            menu_->addAction(
                titles_[i] + QStringLiteral(" · ") +
                    countText(qsizetype(library.hashtagSets[at].hashtags.size()), QStringLiteral("hashtag")),
                this, [this, at] {
                    // The place is checked again when the entry is picked, so a list that has
                    // become shorter makes the pick do nothing.
                    if (at < model().publishLibrary().hashtagSets.size())
                        addSet(model().publishLibrary().hashtagSets[at].name);
                });
        }
        if (!library.hashtagSets.empty()) menu_->addSeparator();
        // clear() deletes the previous save action, so save_ has to be set again in each rebuild.
        // menuStale_ starts out true, which gives save_ a value before its first use below.
        save_ = menu_->addAction(tr("Save These as a Set…"), this, &HashtagsSection::askToSaveSet);
        if (!library.hashtagSets.empty()) menu_->addMenu(remove_);
    }
    // Saved before the library is read, a set would stand in for those it holds.
    save_->setEnabled(!binding()->get().hashtags.empty() && !model().publishLibraryLoading());
}

void HashtagsSection::fillRemoveMenu() {
    // Entries left from an earlier opening still match titles_, because fillMenu() empties this
    // menu whenever it rebuilds the titles.
    if (!remove_->isEmpty()) return;
    for (qsizetype i = 0; i < titles_.size(); ++i)
        remove_->addAction(titles_[i], this, [this, at = static_cast<std::size_t>(i)] {
            if (at < model().publishLibrary().hashtagSets.size())
                deleteSet(model().publishLibrary().hashtagSets[at].name);
        });
}

// Puts the set's hashtags after the post's own and parses the lot again, relying on the parser to
// drop repeats. With "a b" in the post and "b c" in the set, the text parsed is "a b b c". If the
// result equals what the post had, the set brought nothing new and a note says so instead of an
// edit. A name no set has does nothing.
void HashtagsSection::addSet(const std::string& name) {
    for (const PublishLibrary::HashtagSet& set : model().publishLibrary().hashtagSets)
        if (set.name == name) {
            const std::vector<std::string>& had = binding()->get().hashtags;
            std::vector<std::string> all = had;
            all.insert(all.end(), set.hashtags.begin(), set.hashtags.end());
            const QString text = joined(all, " ");
            if (PublishPost::hashtagsFrom(text.toStdString()) == had)
                showLimitNote(limitNote(), tr("The post has every hashtag of that set already."));
            else
                setHashtags(*binding(), text, limitNote());
            return;
        }
}

// `name` may refer to a string inside the model's own library, as it does when called from the
// menu. Erasing from a copy keeps it valid during the comparison, and it is not read after the
// change.
void HashtagsSection::deleteSet(const std::string& name) {
    PublishLibrary library = model().publishLibrary();
    std::erase_if(library.hashtagSets,
                  [&](const PublishLibrary::HashtagSet& set) { return set.name == name; });
    model().changePublishLibrary(std::move(library));
}

void HashtagsSection::askToSaveSet() {
    // Closing a visible dialog emits finished before close() returns, so both pointers are cleared
    // before the new dialog is stored. A later clearing would wipe out the new one.
    if (dialog_) dialog_->close();
    dialog_ = new QDialog(this);
    dialog_->setObjectName(QStringLiteral("saveHashtagSet"));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowTitle(tr("Save Hashtag Set"));
    auto* column = new QVBoxLayout(dialog_);
    column->addWidget(InspectStyle::heading(tr("Save Hashtag Set"), dialog_));
    column->addWidget(InspectStyle::note(tr("Keeps these hashtags to use in any project's posts."), dialog_));
    setName_ = new QLineEdit(dialog_);
    setName_->setPlaceholderText(tr("Name"));
    limitCharacters(*setName_, longestLine);
    column->addWidget(setName_);
    auto* buttons = new QDialogButtonBox(dialog_);
    buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog_, &QDialog::reject);
    // The hashtags are read when the dialog is accepted, not when it opened. A blank name saves
    // nothing and leaves the note's text empty. This handler needs setName_, so it has to run
    // before the finished handler clears it.
    connect(dialog_, &QDialog::accepted, this, [this] {
        QString leftOut;
        if (auto library =
                withHashtagSet(model().publishLibrary(), setName_->text(), binding()->get().hashtags))
            if (const auto left = model().changePublishLibrary(std::move(*library)))
                leftOut = leftOutText(*left);
        showLimitNote(limitNote(), leftOut);
    });
    connect(dialog_, &QDialog::finished, this, [this] {
        dialog_ = nullptr;
        setName_ = nullptr;
    });
    // open() returns at once, so the outcome arrives through the signals connected above.
    dialog_->open();
}

void HashtagsSection::refresh(const PublishPost& post, const ResolvedPost&) {
    field_->setText(joined(post.hashtags, " "));
    note_->setText(hashtagNote(post.platform, post.hashtags.size()));
    // Being over the platform's limit blocks nothing here: it changes the note's colour and what
    // noteIsOver() answers. The colour is set on both outcomes so that it returns to normal when
    // the count drops.
    over_ = tooManyHashtags(post.platform, post.hashtags.size());
    InspectStyle::setTextColor(note_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
}

} // namespace vexa::app
