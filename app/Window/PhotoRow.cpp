/*
 * Builds a photo's row once, in the constructor: the thumbnail on the left, the text lines and
 * badges on the right. Just the thumbnail follows later changes of the item; the name, date,
 * summary and badges stay as first read. The item is held by reference and must outlive the use of
 * item().
 */
#include "app/Window/PhotoRow.h"

#include "app/Activity/RowText.h"
#include "app/Core/PhotoItem.h"
#include "app/Style/CapsuleBadge.h"
#include "app/Window/ThumbnailBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vexa::app {

PhotoRow::PhotoRow(PhotoItem& item, QWidget* parent) : QWidget(parent), item_(item) {
    setObjectName(QStringLiteral("photoRow"));
    const Photo& photo = *item.photo();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* thumbnail = new ThumbnailBox(this);
    thumbnail->setImage(item.thumbnail());
    // The thumbnail box is the connection's context, so the connection ends when the box is
    // deleted.
    connect(&item, &PhotoItem::thumbnailChanged, thumbnail,
            [thumbnail, &item] { thumbnail->setImage(item.thumbnail()); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = rowLabel(RowTextStyle::headline, false, true, this);
    name->setText(QString::fromStdString(photo.name()));
    name->setToolTip(name->text());
    texts->addWidget(name);
    // Without a date the line is left out, not left blank, which makes the row lower; PhotoColumn
    // measures dated and undated photos apart.
    if (const QString date = item.dateText(); !date.isEmpty()) {
        QLabel* dateLine = rowLabel(RowTextStyle::caption, true, true, this);
        dateLine->setText(date);
        texts->addWidget(dateLine);
    }
    QLabel* summary = rowLabel(RowTextStyle::caption2, true, true, this);
    summary->setText(item.summary());
    texts->addWidget(summary);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(4);
    const auto badge = [this, badges](const QString& text, const QString& symbol) {
        auto* capsule = new CapsuleBadge(text, symbol, {}, this);
        capsule->setToolTip(text);
        badges->addWidget(capsule);
    };
    badge(tr("Photo"), QStringLiteral("photo"));
    if (photo.hasLocation()) badge(tr("GPS"), QStringLiteral("location.fill"));
    // Takes up the spare width, so the badges stay together at the left.
    badges->addStretch();
    texts->addLayout(badges);

    layout->addWidget(thumbnail, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
}

} // namespace vexa::app
