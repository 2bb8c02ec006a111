/*
 * Keeps the post's own record of being up: a date, and a link if one was given. Marking runs from
 * the button through askToMark's dialog to markPosted, which writes both into the post by way of
 * the binding; the button that takes it back clears them the same way. Neither path touches the
 * rows: refresh works out from the post it is handed which of them show and what they say.
 */
#include "app/Publish/PostedSection.h"

#include "Core/TextCap.h"
#include "app/Files/Desktop.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolLabel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

namespace vexa::app {

// linkRow_ has to be declared ahead of link_ and copyLink_ in the class, since both take it as
// their parent here.
PostedSection::PostedSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Posted"), parent), mark_(new QPushButton(tr("Mark as Posted…"), this)),
      posted_(new SymbolLabel(QStringLiteral("checkmark.circle.fill"), InspectStyle::successColor(), this)),
      linkRow_(new QWidget(this)), link_(new QPushButton(linkRow_)), copyLink_(new CopyButton(linkRow_)),
      notPosted_(new QPushButton(tr("Not Posted Yet"), this)) {
    mark_->setObjectName(QStringLiteral("markPosted"));
    mark_->setToolTip(tr("When it's up: keeps the date and its link with the post"));
    rows()->addWidget(mark_);
    rows()->addWidget(posted_);
    auto* linkLayout = new QHBoxLayout(linkRow_);
    linkLayout->setContentsMargins(0, 0, 0, 0);
    link_->setFlat(true);
    // Ignored keeps the text's width out of the layout, so a long address cannot widen the
    // section; the stretch below gives the button the room that is left.
    link_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; color: palette(highlight); border: none; }"));
    // Reads the address from the post at the click, since the button's own text may be shortened.
    connect(link_, &QPushButton::clicked, this, [this] {
        if (const auto& url = binding()->get().postURL)
            Desktop::current().openURL(QString::fromStdString(*url));
    });
    linkLayout->addWidget(link_, 1);
    linkLayout->addWidget(copyLink_);
    rows()->addWidget(linkRow_);
    rows()->addWidget(notPosted_);
    connect(mark_, &QPushButton::clicked, this, &PostedSection::askToMark);
    connect(notPosted_, &QPushButton::clicked, this, [this] {
        binding()->edit([](PublishPost& post) {
            post.postedAt.reset();
            post.postURL.reset();
        });
    });
}

void PostedSection::askToMark() {
    // Closing a dialog that is up emits finished at once, so its handler clears both pointers
    // before the new dialog is put in them.
    if (dialog_) dialog_->close();
    dialog_ = new QDialog(this);
    dialog_->setObjectName(QStringLiteral("markPostedDialog"));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowTitle(tr("Mark as Posted"));
    auto* column = new QVBoxLayout(dialog_);
    auto* title = InspectStyle::heading(tr("Mark as Posted"), dialog_);
    column->addWidget(title);
    column->addWidget(
        InspectStyle::note(tr("Paste the post's link if you have it, to find it again."), dialog_));
    linkField_ = new QLineEdit(dialog_);
    linkField_->setPlaceholderText(tr("Link to the post"));
    limitCharacters(*linkField_, longestLine);
    column->addWidget(linkField_);
    auto* buttons = new QDialogButtonBox(dialog_);
    QPushButton* mark = buttons->addButton(tr("Mark as Posted"), QDialogButtonBox::AcceptRole);
    mark->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog_, &QDialog::reject);
    // Needs linkField_ still set, so it relies on accepted coming before finished, whose handler
    // clears it.
    connect(dialog_, &QDialog::accepted, this, [this] { markPosted(linkField_->text()); });
    // Runs on Cancel too. The dialog deletes itself once closed, and the field with it, so neither
    // pointer may outlive this.
    connect(dialog_, &QDialog::finished, this, [this] {
        dialog_ = nullptr;
        linkField_ = nullptr;
    });
    // Returns at once; the answer arrives through the signals above.
    dialog_->open();
}

void PostedSection::markPosted(const QString& link) {
    const QString trimmed = link.trimmed();
    const Date now = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
    // One edit for both, so the date never goes in without its link. Marking with an empty field
    // also drops a link kept before.
    binding()->edit([&](PublishPost& post) {
        post.postedAt = now;
        post.postURL = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed.toStdString());
    });
}

void PostedSection::refresh(const PublishPost& post, const ResolvedPost&) {
    mark_->setVisible(!post.postedAt);
    posted_->setVisible(post.postedAt.has_value());
    notPosted_->setVisible(post.postedAt.has_value());
    if (post.postedAt) posted_->setText(tr("Posted ") + postDateText(*post.postedAt));
    const QString url = post.postURL ? QString::fromStdString(*post.postURL) : QString();
    const bool showLink = post.postedAt && isWebPage(url);
    linkRow_->setVisible(showLink);
    // Cut in the middle, so the site and the end of the address stay readable. A button 40 wide
    // still gets text for 80, one 240 wide gets 240.
    link_->setText(showLink
                       ? link_->fontMetrics().elidedText(url, Qt::ElideMiddle, std::max(80, link_->width()))
                       : QString());
    link_->setToolTip(url);
    copyLink_->setCopyText(showLink ? url : QString());
}

} // namespace vexa::app
