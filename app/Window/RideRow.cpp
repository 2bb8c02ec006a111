/*
 * Builds one ride's row and keeps it in step with its item. The constructor lays the thumbnail
 * beside a column of texts and badges and fills them once; after that the item's signals drive the
 * updates, the picture apart from the texts. A change of units comes in through setUnits and ends
 * in the same refresh as a changed ride.
 */
#include "app/Window/RideRow.h"

#include "app/Activity/DataBadge.h"
#include "app/Activity/RowText.h"
#include "app/Activity/SensorBadges.h"
#include "app/Core/RideItem.h"
#include "app/Window/EngineBadge.h"
#include "app/Window/ThumbnailBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vexa::app {

RideRow::RideRow(AppModel& model, RideItem& item, UnitSystem units, QWidget* parent)
    : QWidget(parent), item_(item), units_(units), thumbnail_(new ThumbnailBox(this)),
      name_(rowLabel(RowTextStyle::headline, false, true, this)),
      date_(rowLabel(RowTextStyle::caption, true, true, this)),
      summary_(rowLabel(RowTextStyle::caption2, true, true, this)), sensors_(new SensorBadges(this)) {
    setObjectName(QStringLiteral("rideRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(date_);
    texts->addWidget(summary_);
    // The line-up badge has a row of its own: beside the sensor badges it would not fit the sidebar.
    texts->addWidget(sensors_);
    texts->addWidget(new DataBadge(model, item, this), 0, Qt::AlignLeft);
    texts->addWidget(new EngineBadge(model, item, this), 0, Qt::AlignLeft);
    layout->addWidget(thumbnail_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    thumbnail_->setImage(item.thumbnail());
    updateTexts();
    connect(&item, &RideItem::thumbnailChanged, this, [this] { thumbnail_->setImage(item_.thumbnail()); });
    // One loop can connect all three because the signals share a signature, so the list has a
    // single pointer type. A signal with other arguments needs a connect of its own. As the row is
    // the receiver, the connections end with it.
    for (auto signal :
         {&RideItem::rideChanged, &RideItem::clockCorrectionChanged, &RideItem::alignedStartChanged})
        connect(&item, signal, this, &RideRow::updateTexts);
}

void RideRow::setUnits(UnitSystem units) {
    if (units == units_) return;
    units_ = units;
    updateTexts();
}

void RideRow::updateTexts() {
    const QString name = QString::fromStdString(item_.ride()->name());
    name_->setText(name);
    name_->setToolTip(name);
    date_->setText(item_.dateText());
    summary_->setText(item_.summary(units_));
    sensors_->setRide(*item_.ride());
}

} // namespace vexa::app
