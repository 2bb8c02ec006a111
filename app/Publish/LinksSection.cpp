#include "app/Publish/LinksSection.h"

#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "app/Core/ItemText.h"
#include "app/Core/ListLimit.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PostBinding.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/SymbolIcon.h"
#include "platform/format/UnicodeText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace vexa::app {

namespace {

bool sameURL(const std::vector<PublishLink>& links, const std::string& url) {
    return std::any_of(links.begin(), links.end(), [&](const PublishLink& link) { return link.url == url; });
}

template <class Change> void editLink(PostBinding& post, const UUID& id, Change change) {
    post.edit([&](PublishPost& p) {
        for (PublishLink& link : p.links)
            if (link.id == id) change(link);
    });
}

// Adds `link` to the post unless it holds all it may; what was not added, in words.
QString addLink(const PostBinding& post, PublishLink link) {
    if (post.get().links.size() >= mostPostEntries)
        return listLimitText(QStringLiteral("A post"), mostPostEntries, QStringLiteral("links"), 1,
                             QStringLiteral("added"));
    post.edit([&](PublishPost& p) { p.links.push_back(std::move(link)); });
    return {};
}

} // namespace

bool hasLinkToSave(const std::vector<PublishLink>& links) {
    return std::any_of(links.begin(), links.end(),
                       [](const PublishLink& link) { return !format::trimSpacesAndTabs(link.url).empty(); });
}

PublishLibrary withSavedLinks(PublishLibrary library, const std::vector<PublishLink>& links,
                              QString* leftOut) {
    std::size_t left = 0;
    for (const PublishLink& link : links)
        if (!format::trimSpacesAndTabs(link.url).empty() && !sameURL(library.links, link.url)) {
            if (library.links.size() < mostPostEntries)
                library.links.emplace_back(link.label, link.url);
            else
                ++left;
        }
    if (leftOut)
        *leftOut = left ? listLimitText(QStringLiteral("The Publish Library"), mostPostEntries,
                                        QStringLiteral("links"), left, QStringLiteral("added"))
                        : QString();
    return library;
}

LinksSection::LinksSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Links"), parent), list_(new QVBoxLayout),
      add_(new QPushButton(tr("Add Link"), this)), saved_(new QToolButton(this)), menu_(new QMenu(this)) {
    setFooter(tr("{links} lists them in the text. Saved links are there for every project's posts."));
    list_->setContentsMargins(0, 0, 0, 0);
    rows()->addLayout(list_);
    auto* row = new QHBoxLayout;
    row->addWidget(add_);
    row->addStretch(1);
    saved_->setText(tr("Saved Links"));
    saved_->setPopupMode(QToolButton::InstantPopup);
    saved_->setMenu(menu_);
    row->addWidget(saved_);
    rows()->addLayout(row);
    connect(add_, &QPushButton::clicked, this, [this] {
        showLimitNote(limitNote(), addLink(*binding(), PublishLink(std::string(), std::string())));
    });
    connect(menu_, &QMenu::aboutToShow, this, &LinksSection::fillMenu);
}

QMenu* LinksSection::savedLinksMenu() {
    fillMenu();
    return menu_;
}

void LinksSection::fillMenu() {
    menu_->clear();
    const std::vector<PublishLink>& saved = model().publishLibrary().links;
    for (const PublishLink& link : saved) {
        const QString url = QString::fromStdString(link.url);
        const QString title =
            link.label.empty() ? url : QString::fromStdString(link.label) + QStringLiteral(" – ") + url;
        menu_->addAction(menuText(title), this, [this, link] { addSaved(link); });
    }
    if (!saved.empty()) menu_->addSeparator();
    QAction* save = menu_->addAction(tr("Save These Links"), this, &LinksSection::saveTheseLinks);
    save->setEnabled(hasLinkToSave(binding()->get().links));
    if (saved.empty()) return;
    QMenu* remove = menu_->addMenu(tr("Delete a Saved Link"));
    for (const PublishLink& link : saved)
        remove->addAction(menuText(QString::fromStdString(link.label.empty() ? link.url : link.label)), this,
                          [this, url = link.url] { deleteSaved(url); });
}

void LinksSection::addSaved(const PublishLink& link) {
    if (sameURL(binding()->get().links, link.url)) return;
    showLimitNote(limitNote(), addLink(*binding(), PublishLink(link.label, link.url)));
}

void LinksSection::saveTheseLinks() {
    QString leftOut;
    model().setPublishLibrary(withSavedLinks(model().publishLibrary(), binding()->get().links, &leftOut));
    model().savePublishLibrary();
    showLimitNote(limitNote(), leftOut);
}

void LinksSection::deleteSaved(const std::string& url) {
    PublishLibrary library = model().publishLibrary();
    std::erase_if(library.links, [&](const PublishLink& link) { return link.url == url; });
    model().setPublishLibrary(std::move(library));
    model().savePublishLibrary();
}

void LinksSection::rebuildRows(const std::vector<PublishLink>& links) {
    // Later: the remove button that asked may still be in its click.
    for (Row& row : rows_) {
        row.widget->hide();
        list_->removeWidget(row.widget);
        row.widget->deleteLater();
    }
    rows_.clear();
    for (const PublishLink& link : links) {
        Row row{link.id};
        row.widget = new QWidget(this);
        auto* layout = new QHBoxLayout(row.widget);
        layout->setContentsMargins(0, 0, 0, 0);
        row.label = new ElidingLineEdit(row.widget);
        row.label->setAccessibleName(tr("Label"));
        row.label->setPlaceholderText(tr("Strava activity"));
        row.label->setMaximumWidth(150);
        limitCharacters(*row.label, longestLine);
        row.url = new ElidingLineEdit(row.widget);
        row.url->setAccessibleName(tr("Link"));
        row.url->setPlaceholderText(tr("https://"));
        limitCharacters(*row.url, longestLine);
        row.remove = new QToolButton(row.widget);
        row.remove->setAutoRaise(true);
        row.remove->setIcon(symbolIcon(QStringLiteral("minus.circle")));
        row.remove->setToolTip(tr("Remove this link"));
        layout->addWidget(row.label);
        layout->addWidget(row.url, 1);
        layout->addWidget(row.remove);
        list_->addWidget(row.widget);
        const UUID id = link.id;
        connect(row.label, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            editLink(*binding(), id, [&](PublishLink& l) { l.label = text.toStdString(); });
        });
        connect(row.url, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            editLink(*binding(), id, [&](PublishLink& l) { l.url = text.toStdString(); });
        });
        connect(row.remove, &QToolButton::clicked, this, [this, id] {
            binding()->edit([&](PublishPost& p) {
                std::erase_if(p.links, [&](const PublishLink& l) { return l.id == id; });
            });
        });
        rows_.push_back(row);
    }
}

void LinksSection::refresh(const PublishPost& post, const ResolvedPost&) {
    const bool same = std::equal(rows_.begin(), rows_.end(), post.links.begin(), post.links.end(),
                                 [](const Row& row, const PublishLink& link) { return row.id == link.id; });
    if (!same) rebuildRows(post.links);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QString label = QString::fromStdString(post.links[i].label);
        const QString url = QString::fromStdString(post.links[i].url);
        if (rows_[i].label->text() != label) rows_[i].label->setText(label);
        if (rows_[i].url->text() != url) rows_[i].url->setText(url);
    }
}

} // namespace vexa::app
