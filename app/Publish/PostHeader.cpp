/*
 * Shows a post's name, platform, date and status in one section and its notes in another. Both
 * work in a loop: typing edits the post through the binding, and refresh writes the post as it now
 * stands back into the widgets. Each direction is guarded so that a refresh neither disturbs the
 * field being typed in nor sends an edit of its own.
 */
#include "app/Publish/PostHeader.h"

#include "Core/TextCap.h"
#include "app/Core/PostsModel.h"
#include "app/Publish/PlatformText.h"
#include "app/Publish/PostBinding.h"
#include "app/Publish/PostTexts.h"
#include "app/Publish/StatusBadge.h"
#include "app/Style/ElidingLineEdit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/LongWordWrap.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/WholeTextEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vexa::app {

PostHeader::PostHeader(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), QString(), parent), icon_(new QLabel(this)),
      name_(new ElidingLineEdit(this)), caption_(new QLabel(this)),
      badge_(new StatusBadge(PublishPost::Status::draft, false, this)) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    name_->setObjectName(QStringLiteral("postName"));
    name_->setPlaceholderText(tr("Name"));
    limitCharacters(*name_, longestLine);
    name_->setFrame(false);
    QFont big = name_->font();
    big.setPointSizeF(big.pointSizeF() * 1.35);
    big.setWeight(QFont::DemiBold);
    name_->setFont(big);
    QPalette clear = name_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    name_->setPalette(clear);
    lines->addWidget(name_);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setFont(InspectStyle::captionFont(this));
    InspectStyle::setTextColor(caption_, InspectStyle::secondaryColor(this));
    lines->addWidget(caption_);
    row->addLayout(lines, 1);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    rows()->addLayout(row);
    // textEdited fires for typing but not for setText, so the name set by refresh makes no edit.
    // The lambda holds its own share of the binding.
    connect(name_, &QLineEdit::textEdited, this, [binding = binding()](const QString& text) {
        binding->edit([&](PublishPost& post) { post.name = text.toStdString(); });
    });
}

void PostHeader::refresh(const PublishPost& post, const ResolvedPost&) {
    // A pixmap set again lays the whole form out again: only another one is set.
    const QColor accent = InspectStyle::accentColor(this);
    // The key holds all that the drawing depends on: with the same platform and colour, a pixel
    // ratio going from 1 to 2 still draws the icon anew.
    const Icon icon{post.platform, accent.rgba(), qApp->devicePixelRatio()};
    if (shownIcon_ != icon) {
        shownIcon_ = icon;
        icon_->setPixmap(symbolIcon(platformSymbol(post.platform), accent).pixmap(28, 28));
    }
    const QString name = QString::fromStdString(post.name);
    // Each keystroke may come back here through the model, and setting the same text again would
    // move the cursor to the end.
    if (name_->text() != name) name_->setText(name);
    caption_->setText(platformTitle(post.platform) + QStringLiteral(" · made ") + postDateText(post.created));
    badge_->setStatus(post.status(), model().isOutOfDate(post));
}

NotesSection::NotesSection(std::shared_ptr<PostBinding> post, QWidget* parent)
    : PostSection(std::move(post), tr("Notes"), parent), field_(new WholeTextEdit(this)) {
    field_->setObjectName(QStringLiteral("notes"));
    field_->setPlaceholderText(tr("Anything to remember for this post"));
    field_->setTabChangesFocus(true);
    limitCharacters(*field_, longestText);
    keepWrapFitted(*field_);
    rows()->addWidget(field_);
    // textChanged also fires when code sets the text, so the notes are compared with the post's
    // first and only a real difference becomes an edit. The height is fitted in either case.
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        const std::string text = field_->wholeText().toStdString();
        if (binding()->get().notes != text) binding()->edit([&](PublishPost& post) { post.notes = text; });
    });
    // Gives the field its height before any text has changed.
    fitHeight();
}

void NotesSection::refresh(const PublishPost& post, const ResolvedPost&) {
    field_->showText(QString::fromStdString(post.notes));
}

void NotesSection::fitHeight() {
    // Two to six lines; beyond that it scrolls.
    const int lines = std::clamp(field_->document()->lineCount(), 2, 6);
    // With a line spacing of 16, one line counts as two and gives 2 * 16 + 14 = 46 pixels; nine
    // lines count as six and give 110.
    field_->setFixedHeight(lines * field_->fontMetrics().lineSpacing() + 14);
}

} // namespace vexa::app
