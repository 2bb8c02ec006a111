/*
 * Shows the saved bikes as a scrolling list in the settings and opens the sheet that adds or edits
 * one. The settings own the bikes: a click changes them through the model or settings, and
 * bikesChanged brings the new count back to the list. Row widgets are reused, so each remembers
 * the id of the bike it shows and its buttons work by that id. A guarded pointer to the sheet
 * keeps a second one from opening beside it.
 */
#include "app/Engine/BikesSection.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Engine/BikeEditorSheet.h"
#include "app/Engine/BikeGearing.h"
#include "app/Files/ElidedLabel.h"
#include "app/Files/SettingsView.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SymbolIcon.h"
#include "app/Style/WindowedRows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa::app {
namespace {

// Rows seen at once; more scroll.
constexpr int visibleBikeRows = 6;

// One bike: its name and details, "Edit…" and a remove button.
struct BikeRow : QWidget {
    explicit BikeRow(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("bikeRow"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        name->setObjectName(QStringLiteral("name"));
        texts->addWidget(name);
        details->setObjectName(QStringLiteral("details"));
        details->setForegroundRole(QPalette::PlaceholderText);
        QFont small = details->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        details->setFont(small);
        texts->addWidget(details);
        line->addLayout(texts, 1);
        edit->setObjectName(QStringLiteral("edit"));
        remove->setObjectName(QStringLiteral("remove"));
        remove->setAutoRaise(true);
        remove->setIcon(symbolIcon(QStringLiteral("trash"), InspectStyle::errorColor()));
        // BikeRow has no Q_OBJECT and so no translation context of its own; its texts are looked
        // up under BikesSection.
        remove->setText(BikesSection::tr("Remove"));
        remove->setToolTip(BikesSection::tr("Remove this bike (readings made with it keep their settings)"));
        line->addWidget(edit, 0, Qt::AlignVCenter);
        line->addWidget(remove, 0, Qt::AlignVCenter);
    }
    // These initializers run before the constructor's body, which can therefore style the widgets
    // and lay them out straight away.
    ElidedLabel* name = new ElidedLabel(this, Qt::ElideRight);
    QLabel* details = new QLabel(this);
    QPushButton* edit = new QPushButton(BikesSection::tr("Edit…"), this);
    QToolButton* remove = new QToolButton(this);
    // Written by showRow() each time the row gets a bike, and read by the button handlers at the
    // moment of a click.
    UUID id;
};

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
    // The list gets two callbacks: the first builds an empty row and wires its buttons once, the
    // second fills a row for a given index.
    list_ = new WindowedRows(
        visibleBikeRows, 10,
        [this](QWidget* parent) {
            auto* row = new BikeRow(parent);
            // A row stands for another bike as the list scrolls: it acts on the one it shows now.
            connect(row->edit, &QPushButton::clicked, this, [this, row] {
                // The bike is looked up at click time, so the sheet starts from the saved values
                // of that moment; when the id is no longer among them, nothing opens.
                for (const EngineProfile& bike : model_.settings().bikes())
                    if (bike.id == row->id) return edit(bike, false);
            });
            connect(row->remove, &QToolButton::clicked, this,
                    [this, row] { model_.settings().removeBike(row->id); });
            return row;
        },
        [this](QWidget* row, int index) { showRow(row, index); }, box);
    content->addWidget(list_);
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
    // Only the count goes to the list; the content of a row is fetched by index in showRow().
    list_->setCount(static_cast<int>(model_.settings().bikes().size()));
}

void BikesSection::showRow(QWidget* row, int index) {
    // The cast holds because the list's row factory creates nothing but BikeRow. The index must
    // lie within the current bikes, since at() throws beyond them.
    auto* shown = static_cast<BikeRow*>(row);
    const EngineProfile& bike = model_.settings().bikes().at(static_cast<std::size_t>(index));
    shown->id = bike.id;
    shown->name->setFullText(QString::fromStdString(bike.name));
    shown->details->setText(BikeGearing::details(bike));
}

void BikesSection::edit(const EngineProfile& bike, bool isNew) {
    // A sheet still open makes this call do nothing. The pointer clears itself when the closed
    // sheet is deleted, which allows the next one.
    if (sheet_) return;
    // The sheet's parent is the window, not this section, so the sheet may outlive the section.
    // The guarded pointer lets the callback notice that and return empty text without touching a
    // deleted object.
    QPointer<BikesSection> self(this);
    sheet_ = new BikeEditorSheet(
        bike, model_.overlay().units, isNew,
        [self](const EngineProfile& saved) { return self ? self->model_.saveBike(saved) : QString(); },
        window());
    // open() returns at once instead of waiting for the user; the result arrives later through the
    // callback.
    sheet_->open();
}

} // namespace vexa::app
