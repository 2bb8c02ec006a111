#include "app/Publish/CopyableText.h"

#include "app/Inspect/InspectStyle.h"
#include "app/Publish/CopyButton.h"
#include "app/Publish/PostTexts.h"
#include "platform/format/UnicodeText.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vexa::app {

CopyableText::CopyableText(bool multiline, bool showText, QWidget* parent)
    : QWidget(parent), multiline_(multiline), box_(new QPlainTextEdit(this)), count_(new QLabel(this)),
      warning_(new QLabel(tr("YouTube doesn't allow < or >"), this)), copy_(new CopyButton(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    box_->setReadOnly(true);
    box_->setFrameShape(QFrame::NoFrame);
    box_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette light = box_->palette();
    light.setColor(QPalette::Base, QColor(255, 255, 255, 13));
    box_->setPalette(light);
    box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(box_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CopyableText::fitBox);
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
    if (box_->toPlainText() != shown) box_->setPlainText(shown);
    fitBox();
    const std::size_t characters = format::graphemeCount(text);
    count_->setText(characterCount(characters, limit));
    over_ = overLimit(characters, limit);
    InspectStyle::setTextColor(count_,
                               over_ ? InspectStyle::warningColor() : InspectStyle::secondaryColor(this));
    warning_->setVisible(hasForbidden(text, forbidden));
    copy_->setCopyText(shown);
}

QString CopyableText::boxText() const {
    return box_->toPlainText();
}

void CopyableText::fitBox() {
    // Lines as laid out so far (a block not yet laid out counts one); a title
    // shows two at most, a text fourteen and scrolls beyond.
    const double laidOut = box_->document()->documentLayout()->documentSize().height();
    const int lines = std::clamp(static_cast<int>(laidOut), 1, multiline_ ? 14 : 2);
    box_->setFixedHeight(lines * box_->fontMetrics().lineSpacing() + 18);
}

} // namespace vexa::app
