#include "app/Window/MissingRow.h"

#include "app/Activity/RowText.h"
#include "app/Files/FileText.h"
#include "app/Window/ThumbnailBox.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vexa::app {

MissingRow::MissingRow(const QString& expectedFile, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("missingRow"));
    auto* layout = new QHBoxLayout(this);
    // Lined up with the item rows' thumbnails, past their chevron.
    layout->setContentsMargins(20, 2, 6, 2);
    layout->setSpacing(10);
    // Left empty, the box stays the quiet grey of a picture not there.
    layout->addWidget(new ThumbnailBox(this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = rowLabel(RowTextStyle::headline, true, true, this);
    name->setText(QFileInfo(expectedFile).fileName());
    texts->addWidget(name);
    detail_ = rowLabel(RowTextStyle::caption2, true, true, this);
    detail_->setText(tr("Missing · ") + tildePath(expectedFile));
    texts->addWidget(detail_);
    layout->addLayout(texts, 1);
    setToolTip(expectedFile +
               tr("\nNot found. Import this file again to bring the entry back with its edits."));
}

QString MissingRow::detailText() const {
    return detail_->text();
}

} // namespace vexa::app
