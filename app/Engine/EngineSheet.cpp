/*
 * Lets the user pick a bike for the requested rides and queues their analysis. The constructor
 * builds the widgets once and picks a starting bike; after that, refresh rewrites the contents
 * from the request, the model and the chosen bike's id. Changes in the model, a pick in the list
 * and a saved bike all lead to refresh. The sheet keeps only the id and looks the bike up when
 * needed, so edits show at once. A static method ties the sheet's life to the request held by the
 * model.
 */
#include "app/Engine/EngineSheet.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/SheetPresenters.h"
#include "app/Engine/BikeEditorSheet.h"
#include "app/Engine/BikeGearing.h"
#include "app/Engine/EngineTexts.h"
#include "app/Style/ElidingComboBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

QLabel* secondary(QWidget* parent, double scale = 1.0) {
    auto* label = new QLabel(parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (scale != 1.0) {
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        label->setFont(font);
    }
    return label;
}

} // namespace

EngineSheet::EngineSheet(AppModel& model, EngineSheetRequest request, QWidget* parent)
    : QDialog(parent), model_(model), request_(std::move(request)) {
    setObjectName(QStringLiteral("engineSheet"));
    setWindowTitle(tr("Analyze Engine Sound"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    // The sheet takes its size from its contents, so it grows and shrinks when the bike's details
    // appear, vanish or wrap.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(3);
    auto* title = new QLabel(tr("Analyze Engine Sound"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    rides_ = secondary(this);
    rides_->setObjectName(QStringLiteral("rides"));
    heading->addWidget(title);
    heading->addWidget(rides_);
    column->addLayout(heading);

    // The pages are chosen by index in refresh: 0 without bikes, 1 with some. Their order of
    // adding therefore matters.
    bikeArea_ = new QStackedWidget(this);
    auto* none = new QWidget(bikeArea_);
    auto* noneColumn = new QVBoxLayout(none);
    noneColumn->setContentsMargins(0, 0, 0, 0);
    noneColumn->setSpacing(8);
    auto* first = new QLabel(
        tr("Add your bike first: its engine type and rev range tell the app what the sound means."), none);
    first->setWordWrap(true);
    auto* add = new QPushButton(tr("Add Bike…"), none);
    add->setObjectName(QStringLiteral("addBike"));
    // Buttons in a dialog are auto-default, so Return would press this one while it has the focus.
    // Turning that off here and on the other side buttons leaves Return to Analyze.
    add->setAutoDefault(false);
    noneColumn->addWidget(first);
    noneColumn->addWidget(add, 0, Qt::AlignLeft);
    bikeArea_->addWidget(none);

    auto* chosen = new QWidget(bikeArea_);
    auto* chosenColumn = new QVBoxLayout(chosen);
    chosenColumn->setContentsMargins(0, 0, 0, 0);
    chosenColumn->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Bike"), chosen));
    // A long bike name is shortened: the sheet keeps its width.
    bikes_ = new ElidingComboBox(14, chosen);
    bikes_->setObjectName(QStringLiteral("bikes"));
    edit_ = new QPushButton(tr("Edit…"), chosen);
    edit_->setObjectName(QStringLiteral("editBike"));
    edit_->setAutoDefault(false);
    auto* create = new QPushButton(tr("New…"), chosen);
    create->setObjectName(QStringLiteral("newBike"));
    create->setAutoDefault(false);
    row->addWidget(bikes_, 1);
    row->addWidget(edit_);
    row->addWidget(create);
    chosenColumn->addLayout(row);
    grid_ = new QWidget(chosen);
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    engine_ = new QLabel(grid_);
    gears_ = new QLabel(grid_);
    gps_ = new QLabel(grid_);
    int line = 0;
    // Fills one grid row per pass, the name in column 0 and the value in column 1. The value
    // labels must exist before the loop; their texts come from refresh.
    for (auto [label, value] : {std::pair{tr("Engine"), engine_}, {tr("Gears"), gears_}, {tr("GPS"), gps_}}) {
        auto* name = secondary(grid_);
        name->setText(label);
        // Wrapped at the column's whole width, however wide the text alone would
        // ask to be: the sheet's width sets the lines, and its height follows them.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        grid->addWidget(name, line, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, line++, 1);
    }
    grid->setColumnStretch(1, 1);
    chosenColumn->addWidget(grid_);
    bikeArea_->addWidget(chosen);
    column->addWidget(bikeArea_);

    note_ = secondary(this, 0.85);
    note_->setWordWrap(true);
    // 440 and the two side margins of 20 make the sheet's 480 px. The label holds that width
    // because the layout sizes the sheet by its contents.
    note_->setMinimumWidth(440);
    column->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setAutoDefault(false);
    analyze_ = new QPushButton(tr("Analyze"), this);
    analyze_->setObjectName(QStringLiteral("analyze"));
    analyze_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(analyze_);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(analyze_, &QPushButton::clicked, this, &EngineSheet::analyze);
    connect(add, &QPushButton::clicked, this, [this] { editBike(BikeGearing::newBike(), true); });
    connect(create, &QPushButton::clicked, this, [this] { editBike(BikeGearing::newBike(), true); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        if (const auto chosen = bike()) editBike(*chosen, false);
    });
    // Sent only for a choice by the user, not when refresh sets the index. If the stored text is
    // not an id, the choice stays and refresh puts the list back on it.
    connect(bikes_, &QComboBox::activated, this, [this](int index) {
        if (const auto id = UUID::parse(bikes_->itemData(index).toString().toStdString())) bikeID_ = *id;
        refresh();
    });
    // Rides and bikes can change while the sheet is open.
    connect(&model, &AppModel::ridesChanged, this, &EngineSheet::refresh);
    connect(&model, &AppModel::projectBikeChanged, this, &EngineSheet::refresh);
    connect(&model.settings(), &AppSettings::bikesChanged, this, &EngineSheet::refresh);

    // Takes the first requested ride the model still has. Only that ride's reading counts: if it
    // has none, later rides are not asked.
    const RideItem* firstRide = nullptr;
    for (const UUID& id : request_.rides)
        if ((firstRide = model.item(id))) break;
    std::optional<EngineProfile> lastBike;
    if (firstRide && firstRide->engine()) lastBike = firstRide->engine()->profile;
    bikeID_ = EngineTexts::initialBike(lastBike, model.projectBike(), model.bikeChoices());
    refresh();
}

void EngineSheet::presentRequests(AppModel& model, QWidget* window) {
    SheetPresenters::of(model).add(SheetPresenters::Sheet::engine);
    // Shared by all runs of the handler and kept alive by it. The pointer inside turns null once
    // the closed sheet is deleted.
    auto sheet = std::make_shared<QPointer<EngineSheet>>();
    QObject::connect(&model, &AppModel::engineSheetChanged, window, [&model, window, sheet] {
        const auto& request = model.engineSheet();
        // The shown request was withdrawn or replaced, so its sheet closes before a new one can
        // open.
        if (*sheet && (!request || request->id != (*sheet)->request().id)) (*sheet)->reject();
        // A change that leaves the same request in place keeps the open sheet and what was picked
        // in it.
        if (!request || (*sheet && request->id == (*sheet)->request().id)) return;
        auto* shown = new EngineSheet(model, *request, window);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        *sheet = shown;
        // The id is copied because the handler runs after the model may have moved on. A sheet
        // closed by a newer request finds another id there and leaves that request alone.
        const UUID id = request->id;
        QObject::connect(shown, &QDialog::finished, &model, [&model, id] {
            if (model.engineSheet() && model.engineSheet()->id == id) model.setEngineSheet(std::nullopt);
        });
        shown->open();
    });
}

// Empty when no bike is chosen or the chosen id is no longer among the choices; refresh then hides
// the details and disables Analyze.
std::optional<EngineProfile> EngineSheet::bike() const {
    if (!bikeID_) return std::nullopt;
    for (const EngineProfile& choice : model_.bikeChoices())
        if (choice.id == *bikeID_) return choice;
    return std::nullopt;
}

void EngineSheet::refresh() {
    std::vector<EngineTexts::SheetRide> rides;
    // Rides that have left the model are skipped, so the texts and totals cover only those still
    // there.
    for (const UUID& id : request_.rides)
        if (const RideItem* item = model_.item(id)) {
            const auto& series = item->cameraRide()->series();
            rides.push_back({QString::fromStdString(item->ride()->name()), item->ride()->duration(),
                             series && series->isValid()});
        }
    rides_->setText(EngineTexts::sheetRides(rides));

    const auto choices = model_.bikeChoices();
    bikeArea_->setCurrentIndex(choices.empty() ? 0 : 1);
    {
        // Clearing and refilling moves the current index; the blocker keeps the box from
        // announcing that as changes. It ends with this block.
        const QSignalBlocker block(bikes_);
        bikes_->clear();
        for (const EngineProfile& choice : choices)
            bikes_->addItem(QString::fromStdString(choice.name), QString::fromStdString(choice.id.text()));
        // An id without an entry gives -1 from findData, which leaves the box without a selection.
        bikes_->setCurrentIndex(bikeID_ ? bikes_->findData(QString::fromStdString(bikeID_->text())) : -1);
    }
    const auto chosen = bike();
    edit_->setEnabled(chosen.has_value());
    grid_->setVisible(chosen.has_value());
    if (chosen) {
        engine_->setText(EngineTexts::sheetEngine(*chosen, QLocale()));
        gears_->setText(EngineTexts::sheetGears(*chosen));
        gps_->setText(EngineTexts::sheetGPS(rides));
    }
    double total = 0;
    // Durations that are not finite or not positive count as 0, the same rule as for the total in
    // the heading: 90 s and a NaN make 90 s.
    for (const auto& ride : rides)
        total += std::isfinite(ride.duration) && ride.duration > 0 ? ride.duration : 0;
    note_->setText(
        tr("Takes about %1. RPM, Gear and Sounds lanes show under the filmstrip, and the Engine tab in the "
           "inspector tunes it. Saved with the project.")
            .arg(EngineTexts::estimate(total)));
    analyze_->setEnabled(chosen.has_value() && !rides.empty());
}

void EngineSheet::editBike(const EngineProfile& bike, bool isNew) {
    // One bike sheet at a time: while the last one still exists, another call does nothing.
    if (bikeSheet_) return;
    // The callback belongs to the other sheet and checks this pointer before touching this one.
    QPointer<EngineSheet> self(this);
    bikeSheet_ = new BikeEditorSheet(
        bike, model_.overlay().units, isNew,
        [self](const EngineProfile& saved) {
            if (!self) return QString();
            // The returned text is the reason for a refusal; empty means saved, and only then does
            // the choice move to that bike.
            QString refused = self->model_.saveBike(saved);
            if (refused.isEmpty()) {
                self->bikeID_ = saved.id;
                // Needed even if saving has already caused a refresh, because that one ran with
                // the old id.
                self->refresh();
            }
            return refused;
        },
        this);
    bikeSheet_->open();
}

void EngineSheet::analyze() {
    // Looks the bike up again, so its current values are the ones sent. The sheet closes either
    // way.
    if (const auto chosen = bike(); chosen && analyze_->isEnabled())
        model_.analyzeEngine(request_.rides, *chosen);
    accept();
}

QStringList EngineSheet::texts() const {
    QStringList texts{rides_->text()};
    // Asks whether the grid would show along with the sheet, so the answer also holds before the
    // sheet is opened. It is false on the page without bikes.
    if (grid_->isVisibleTo(this)) texts << engine_->text() << gears_->text() << gps_->text();
    texts << note_->text();
    return texts;
}

} // namespace vexa::app
