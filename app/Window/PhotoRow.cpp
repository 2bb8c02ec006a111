#include "app/Window/PhotoRow.h"

#include "app/Core/PhotoItem.h"
#include "app/Window/PhotoBadge.h"
#include "app/Window/RowText.h"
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
    connect(&item, &PhotoItem::thumbnailChanged, thumbnail,
            [thumbnail, &item] { thumbnail->setImage(item.thumbnail()); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = rowLabel(RowTextStyle::headline, false, true, this);
    name->setText(QString::fromStdString(photo.name()));
    name->setToolTip(name->text());
    texts->addWidget(name);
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
    badges->addWidget(new PhotoBadge(tr("Photo"), QStringLiteral("photo"), this));
    if (photo.hasLocation())
        badges->addWidget(new PhotoBadge(tr("GPS"), QStringLiteral("location.fill"), this));
    badges->addStretch();
    texts->addLayout(badges);

    layout->addWidget(thumbnail, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
}

} // namespace vexa::app
