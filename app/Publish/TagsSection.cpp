/*
 * Edits a post's tags as one comma-separated line. A committed draft is split by
 * PublishPost::tagsFrom and handed to setPostEntries, while refresh goes the other way, joining
 * the stored tags for the field and the copy button and colouring the length line.
 */
#include "app/Publish/TagsSection.h"

#include "Core/TextCap.h"
#include "Publish/PublishPost.h"
#include "app/Publish/CommitField.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostTexts.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace vexa::app {

TagsSection::TagsSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(post, tr("Tags"), parent),
      field_(new CommitField(
          tr("dirt bike, enduro, colorado"),
          [post, note = QPointer<QLabel>(limitNote())](const QString& draft) {
              // The note is held through a QPointer, which turns null if the label is destroyed
              // before the callback runs.
              setPostEntries(*post, &PublishPost::tags, PublishPost::tagsFrom(draft.toStdString()), note);
          },
          this)),
      length_(new QLabel(this)), copy_(new CopyButton(this)) {
    setFooter(
        tr("YouTube's tags field, separated by commas. They matter less than the title and description."));
    field_->setObjectName(QStringLiteral("tags"));
    // Entries are counted with the same tagsFrom that splits a committed draft, so the limit and
    // the saved list agree on what one tag is.
    limitPostEntries(*field_, limitNote(), QStringLiteral("tags"), QStringLiteral("A tag"),
                     {mostOfAPostList, longestLine, [](QChar c) { return c == QLatin1Char(','); },
                      [](const QString& text) { return PublishPost::tagsFrom(text.toStdString()).size(); }});
    rows()->addWidget(field_);
    auto* row = new QHBoxLayout;
    length_->setFont(InspectStyle::captionFont(this));
    row->addWidget(length_);
    row->addStretch(1);
    row->addWidget(copy_);
    rows()->addLayout(row);
}

void TagsSection::refresh(const PublishPost& post, const ResolvedPost&) {
    QStringList tags;
    for (const std::string& tag : post.tags)
        tags << QString::fromStdString(tag);
    const QString text = tags.join(QStringLiteral(", "));
    field_->setText(text);
    copy_->setCopyText(text);
    length_->setText(tagsLengthText(post.tags));
    // A length equal to the limit is not over; the warning colour starts one character later.
    over_ = PublishPost::tagsLength(post.tags) > static_cast<std::size_t>(publishTagsLimit);
    InspectStyle::setTextColor(length_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
}

} // namespace vexa::app
