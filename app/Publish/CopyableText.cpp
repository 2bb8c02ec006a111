#include "app/Publish/CopyableText.h"

#include "app/Inspect/InspectStyle.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostTexts.h"
#include "platform/format/UnicodeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vexa::app {

CopyableText::CopyableText(bool multiline, bool showText, QWidget* parent)
    : QWidget(parent), multiline_(multiline), box_(new QLabel(this)), count_(new QLabel(this)),
      warning_(new QLabel(tr("YouTube doesn't allow < or >"), this)), copy_(new CopyButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    box_->setObjectName(QStringLiteral("finishedText"));
    box_->setTextFormat(Qt::PlainText);
    box_->setWordWrap(true);
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box_->setStyleSheet(QStringLiteral("QLabel#finishedText { padding: 8px; border-radius: 6px; "
                                       "background: rgba(255, 255, 255, 13); }"));
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!multiline_) box_->setMaximumHeight(2 * box_->fontMetrics().lineSpacing() + 16);
    box_->setVisible(showText);
    column->addWidget(box_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    count_->setFont(InspectStyle::captionFont(this));
    warning_->setFont(InspectStyle::captionFont(this));
    InspectStyle::setTextColor(warning_, InspectStyle::warningColor());
    warning_->setVisible(false);
    row->addWidget(count_);
    row->addWidget(warning_);
    row->addStretch(1);
    row->addWidget(copy_);
    column->addLayout(row);
}

void CopyableText::setText(const std::string& text, std::optional<int> limit,
                           const std::vector<char>& forbidden) {
    const QString shown = QString::fromStdString(text);
    // An empty text keeps the box one line high.
    box_->setText(shown.isEmpty() ? QStringLiteral(" ") : shown);
    const std::size_t characters = format::graphemeCount(text);
    count_->setText(characterCount(characters, limit));
    over_ = overLimit(characters, limit);
    InspectStyle::setTextColor(count_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
    warning_->setVisible(hasForbidden(text, forbidden));
    copy_->setCopyText(shown);
}

} // namespace vexa::app
