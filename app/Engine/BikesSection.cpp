#include "app/Engine/BikesSection.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Engine/BikeEditorSheet.h"
#include "app/Engine/BikeGearing.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/SettingsView.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {
namespace {

// Rows made at most: a damaged file's thousands of bikes would take the window
// minutes to lay out.
constexpr int shownBikes = 100;
// Rows seen at once; more scroll.
constexpr int visibleBikeRows = 6;

} // namespace

BikesSection::BikesSection(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("bikesSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(tr("Bikes"), this);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    column->addWidget(header);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("settingsSection"));
    box->setStyleSheet(QStringLiteral("#settingsSection { background: palette(base); border-radius: 8px; }"));
    auto* content = new QVBoxLayout(box);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(10);
    scroll_ = new QScrollArea(box);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll_);
    list->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(10);
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    content->addWidget(scroll_);
    more_ = new QLabel(box);
    more_->setObjectName(QStringLiteral("moreBikes"));
    more_->setForegroundRole(QPalette::PlaceholderText);
    content->addWidget(more_);
    auto* add = new QPushButton(tr("Add Bike…"), box);
    add->setObjectName(QStringLiteral("addBike"));
    content->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(box);
    auto* footer =
        new QLabel(tr("For reading engine RPM and the gear from a ride's sound: right-click a ride ▸ "
                      "Analyze Engine Sound…"),
                   this);
    footer->setWordWrap(true);
    footer->setForegroundRole(QPalette::PlaceholderText);
    QFont small = footer->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    footer->setFont(small);
    column->addWidget(footer);
    connect(add, &QPushButton::clicked, this, [this] { edit(BikeGearing::newBike(), true); });
    connect(&model.settings(), &AppSettings::bikesChanged, this, &BikesSection::refresh);
    refresh();
}

void BikesSection::refresh() {
    // A row may be the sender of the click that changed the list: it goes later.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setObjectName(QString());
            row->deleteLater();
        }
        delete item;
    }
    const auto& bikes = model_.settings().bikes();
    const size_t shown = std::min(bikes.size(), size_t(shownBikes));
    for (size_t i = 0; i < shown; ++i) {
        const EngineProfile& bike = bikes[i];
        auto* row = new QWidget(rows_->parentWidget());
        row->setObjectName(QStringLiteral("bikeRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new ElidedLabel(row, Qt::ElideRight);
        name->setObjectName(QStringLiteral("name"));
        name->setFullText(QString::fromStdString(bike.name));
        texts->addWidget(name);
        auto* details = new QLabel(BikeGearing::details(bike), row);
        details->setObjectName(QStringLiteral("details"));
        details->setForegroundRole(QPalette::PlaceholderText);
        QFont small = details->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        details->setFont(small);
        texts->addWidget(details);
        line->addLayout(texts, 1);
        auto* editButton = new QPushButton(tr("Edit…"), row);
        editButton->setObjectName(QStringLiteral("edit"));
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("trash"), InspectStyle::errorColor()));
        remove->setText(tr("Remove"));
        remove->setToolTip(tr("Remove this bike (readings made with it keep their settings)"));
        line->addWidget(editButton, 0, Qt::AlignVCenter);
        line->addWidget(remove, 0, Qt::AlignVCenter);
        rows_->addWidget(row);
        const UUID id = bike.id;
        connect(editButton, &QPushButton::clicked, this, [this, bike] { edit(bike, false); });
        connect(remove, &QToolButton::clicked, this, [this, id] { model_.settings().removeBike(id); });
    }
    more_->setVisible(shown < bikes.size());
    more_->setText(
        tr("Showing the first %1 of %2 bikes.").arg(QString::number(shown), QString::number(bikes.size())));
    // As tall as the rows, up to a few of them; more scroll.
    int height = 0;
    for (int i = 0; i < std::min(rows_->count(), visibleBikeRows); ++i)
        height += rows_->itemAt(i)->sizeHint().height() + (i > 0 ? rows_->spacing() : 0);
    scroll_->setFixedHeight(height);
    scroll_->setVisible(height > 0);
}

void BikesSection::edit(const EngineProfile& bike, bool isNew) {
    if (sheet_) return;
    QPointer<BikesSection> self(this);
    sheet_ = new BikeEditorSheet(
        bike, model_.overlay().units, isNew,
        [self](const EngineProfile& saved) { return self ? self->model_.saveBike(saved) : QString(); },
        window());
    sheet_->open();
}

} // namespace vexa::app
