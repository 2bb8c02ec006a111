/*
 * Builds the overlay's settings page and keeps it in step with the model. Each control's handler
 * changes the model, usually by copying the overlay, altering one part and handing the whole back;
 * the model's change signals then run refresh, which writes the stored values into the controls.
 * Sections may be made later than the page itself, so refresh and refreshEngineNote have to cope
 * with controls that are still null. The output section is the exception: it must exist before the
 * first refresh.
 */
#include "app/Inspect/OverlayInspector.h"

#include "Engine/EngineAnalysis.h"
#include "Render/ExportPreset.h"
#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Core/SheetPresenters.h"
#include "app/Inspect/ExportText.h"
#include "app/Inspect/LogoSection.h"
#include "app/Inspect/OverlayText.h"
#include "app/Inspect/SpotMenu.h"
#include "app/Inspect/StyleSection.h"
#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa::app {
namespace {

using OverlayText::text;

// A header replaces the title, and with neither the content stands alone. The parts have no parent
// until the layout adopts them into the returned box, which in turn waits for its caller's layout.
QWidget* section(const QString& title, QWidget* header, QWidget* content, QWidget* footer) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (header) {
        layout->addWidget(header);
    } else if (!title.isEmpty()) {
        layout->addWidget(InspectStyle::heading(title));
    }
    layout->addWidget(content);
    if (footer) layout->addWidget(footer);
    return box;
}

// Returns the box and hands its layout back through the reference, so callers can go on adding
// rows.
QWidget* column(QVBoxLayout*& layout) {
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return box;
}

} // namespace

OverlaySections::OverlaySections(AppModel& model, bool compare, QList<RideItem*> rides, QWidget* parent,
                                 const Later& later)
    : QWidget(parent), model_(model), compare_(compare) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    // The order of this list is the order on the page, with or without `later`.
    std::vector<std::function<QWidget*()>> makers{[this] { return makeOutput(); },
                                                  [this] { return makeWidgets(); }};
    if (!compare_) {
        makers.emplace_back([this] { return makeRiderData(); });
        makers.emplace_back([this] {
            return makeKinds(
                QStringLiteral("Motion"), OverlayText::motionKinds(),
                QStringLiteral("From the camera's gravity sensor and accelerometer (GoPro). Lean "
                               "is zeroed to the ride's average, so a crooked mount reads level."));
        });
        makers.emplace_back([this] { return makeEngine(); });
    }
    makers.emplace_back([this] {
        return section(QStringLiteral("Style"), nullptr, new StyleSection(model_, compare_), nullptr);
    });
    makers.emplace_back(
        [this] { return section(QStringLiteral("Logo"), nullptr, new LogoSection(model_), nullptr); });
    for (size_t i = 0; i < makers.size(); ++i) {
        // The output section can't be put off: refresh uses format_ and formatNote_ without a null
        // check, and setRides below calls it before the constructor ends.
        if (i == 0 || !later) {
            layout->addWidget(makers[i]());
            continue;
        }
        // The page may be gone when this runs. The guard covers the layout and the maker's
        // captured this as well, since both depend on the page being alive.
        later([self = QPointer(this), layout, make = std::move(makers[i])] {
            if (!self) return;
            layout->addWidget(make());
            // Earlier refreshes ran before these controls existed, so they still need their first
            // values.
            self->refresh();
        });
    }

    connect(&model_, &AppModel::overlayChanged, this, &OverlaySections::refresh);
    connect(&model_, &AppModel::presetIDChanged, this, &OverlaySections::refresh);
    connect(&model_, &AppModel::engineJobsChanged, this, &OverlaySections::refreshEngineNote);
    // Comes last because it ends in refresh, which fills the sections made so far.
    setRides(std::move(rides));
}

void OverlaySections::setRides(QList<RideItem*> rides) {
    // Old rides are disconnected first; a ride in both the old and the new list would otherwise
    // call refreshEngineNote twice per change. Rides already destroyed have become null and are
    // skipped.
    for (const auto& ride : rides_)
        if (ride) disconnect(ride, nullptr, this, nullptr);
    rides_.clear();
    for (RideItem* ride : rides) {
        if (!ride) continue;
        rides_.emplace_back(ride);
        connect(ride, &RideItem::engineChanged, this, &OverlaySections::refreshEngineNote);
    }
    refresh();
}

QWidget* OverlaySections::makeOutput() {
    auto* content = new QWidget;
    auto* form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    format_ = new QComboBox;
    // The preset's id travels as item data; refresh finds the current entry by that id, not by its
    // title or index.
    for (const ExportPreset& preset : ExportPreset::all())
        format_->addItem(QString::fromStdString(preset.title()), QString::fromStdString(preset.id));
    // activated fires for the user's choice only, not when refresh sets the index.
    connect(format_, &QComboBox::activated, this,
            [this](int index) { model_.setPresetID(format_->itemData(index).toString().toStdString()); });
    form->addRow(QStringLiteral("Format"), format_);
    formatNote_ = InspectStyle::note(QString(), this);
    form->addRow(formatNote_);
    return section(QStringLiteral("Output"), nullptr, content, nullptr);
}

QWidget* OverlaySections::widgetRow(WidgetKind kind) {
    auto* toggle = new QCheckBox;
    // toggled also fires when code sets the box, which is why refresh blocks signals around
    // setChecked. The set of widgets is read afresh here, so changes made elsewhere since the last
    // click are kept.
    connect(toggle, &QCheckBox::toggled, this, [this, kind](bool on) {
        OverlayConfig overlay = model_.overlay();
        if (on) {
            overlay.widgets.insert(kind);
        } else {
            overlay.widgets.erase(kind);
        }
        model_.setOverlay(std::move(overlay));
    });
    // With `compare` the row is a plain labelled checkbox with no spot menu.
    if (compare_) {
        toggle->setText(text(title(kind)));
        rows_.push_back({kind, toggle});
        return toggle;
    }
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* name = new QLabel(text(title(kind)));
    // The name is a separate label here, so the checkbox has no text of its own; the buddy and the
    // accessible name tie the two together for keyboard and screen reader use.
    name->setBuddy(toggle);
    toggle->setAccessibleName(name->text());
    layout->addWidget(name, 1);
    layout->addWidget(new SpotMenu(model_, kind));
    layout->addWidget(toggle);
    rows_.push_back({kind, toggle});
    return row;
}

QWidget* OverlaySections::makeWidgets() {
    QVBoxLayout* rows = nullptr;
    QWidget* content = column(rows);
    const auto kinds = compare_ ? OverlayText::compareKinds() : OverlayText::rideKinds();
    for (WidgetKind kind : kinds)
        rows->addWidget(widgetRow(kind));
    // Leaves traceRow_, trace_ and resetPositions_ null when comparing. refresh tests traceRow_
    // alone for all three, so they have to be made together.
    if (compare_) return section(QStringLiteral("Widgets"), nullptr, content, nullptr);

    traceRow_ = new QWidget;
    auto* traceForm = new QFormLayout(traceRow_);
    traceForm->setContentsMargins(0, 0, 0, 0);
    trace_ = new QComboBox;
    for (TraceChannel channel :
         {TraceChannel::speed, TraceChannel::power, TraceChannel::heartRate, TraceChannel::cadence,
          TraceChannel::lean, TraceChannel::gForce, TraceChannel::rpm})
        trace_->addItem(text(title(channel)), static_cast<int>(channel));
    // The channel is stored in each item as an int, and the handler below casts it back.
    trace_->setToolTip(
        QStringLiteral("The data trace draws this over the clip, with its low and high. Power, heart "
                       "rate and cadence need an activity file; lean and G-force come from the camera."));
    connect(trace_, &QComboBox::activated, this, [this](int index) {
        OverlayConfig overlay = model_.overlay();
        overlay.traceChannel = static_cast<TraceChannel>(trace_->itemData(index).toInt());
        model_.setOverlay(std::move(overlay));
    });
    traceForm->addRow(QStringLiteral("Data trace plots"), trace_);
    rows->addWidget(traceRow_);

    auto* header = new QWidget;
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->addWidget(InspectStyle::heading(QStringLiteral("Widgets")));
    headerLayout->addStretch();
    auto* presets = new QToolButton;
    presets->setText(QStringLiteral("Preset"));
    presets->setAutoRaise(true);
    presets->setPopupMode(QToolButton::InstantPopup);
    presets->setToolTip(QStringLiteral("Turn on a ready-made set of widgets for cycling or motorcycling"));
    auto* menu = new QMenu(presets);
    for (WidgetPreset preset : {WidgetPreset::cycling, WidgetPreset::motorcycling}) {
        connect(menu->addAction(text(title(preset))), &QAction::triggered, this, [this, preset] {
            OverlayConfig overlay = model_.overlay();
            // Replaces the whole set, so widgets outside the preset go off; the layout, zones and
            // trace channel stay as they are.
            overlay.widgets = presetWidgets(preset);
            model_.setOverlay(std::move(overlay));
        });
    }
    presets->setMenu(menu);
    headerLayout->addWidget(presets);

    auto* footer = new QWidget;
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(
        InspectStyle::note(QStringLiteral("Choose a spot with the icon next to a widget, or drag widgets in "
                                          "the preview with Widgets (W)."),
                           this),
        1, Qt::AlignTop);
    // refresh shows this button only while the overlay has a custom layout.
    resetPositions_ = new QPushButton(QStringLiteral("Reset Positions"));
    resetPositions_->setToolTip(QStringLiteral("Put every widget back in its usual spot"));
    connect(resetPositions_, &QPushButton::clicked, this, [this] {
        OverlayConfig overlay = model_.overlay();
        overlay.layout.clear();
        model_.setOverlay(std::move(overlay));
    });
    footerLayout->addWidget(resetPositions_, 0, Qt::AlignTop);
    return section(QString(), header, content, footer);
}

// One field serves both zones: `ftp` selects which overlay value it writes, and the unit shows as
// a placeholder while the field is empty.
QLineEdit* OverlaySections::zoneField(const QString& unit, const QString& help, bool ftp) {
    auto* field = new QLineEdit;
    field->setFixedWidth(70);
    field->setAlignment(Qt::AlignRight);
    field->setPlaceholderText(unit);
    field->setToolTip(help);
    // Runs on Enter or when the field loses focus, not on each key, so half-typed numbers don't
    // reach the model.
    connect(field, &QLineEdit::editingFinished, this, [this, field, ftp] {
        OverlayConfig overlay = model_.overlay();
        (ftp ? overlay.ftp : overlay.maxHeartRate) = OverlayText::zoneValue(field->text());
        model_.setOverlay(std::move(overlay));
        // Shows the stored value in place of the typed text. After Enter the field still has
        // focus, so refresh leaves its text alone.
        refresh();
    });
    return field;
}

QWidget* OverlaySections::makeRiderData() {
    QVBoxLayout* rows = nullptr;
    QWidget* content = column(rows);
    for (WidgetKind kind : OverlayText::riderDataKinds())
        rows->addWidget(widgetRow(kind));
    auto* zones = new QFormLayout;
    ftp_ = zoneField(QStringLiteral("watts"),
                     QStringLiteral("Functional threshold power: colours the power widget by training zone"),
                     true);
    maxHeartRate_ =
        zoneField(QStringLiteral("bpm"), QStringLiteral("Colours the heart-rate widget by zone"), false);
    zones->addRow(QStringLiteral("FTP"), ftp_);
    zones->addRow(QStringLiteral("Max heart rate"), maxHeartRate_);
    rows->addLayout(zones);
    return section(
        QStringLiteral("Rider data"), nullptr, content,
        InspectStyle::note(QStringLiteral("From a FIT, GPX or TCX file lined up with the clip; each shows "
                                          "only when the file has it. Leave FTP and max heart rate empty "
                                          "for no zones."),
                           this));
}

// Builds a section that is nothing but widget rows and a footer note, for groups with no controls
// of their own.
QWidget* OverlaySections::makeKinds(const QString& title, const std::vector<WidgetKind>& kinds,
                                    const QString& footer) {
    QVBoxLayout* rows = nullptr;
    QWidget* content = column(rows);
    for (WidgetKind kind : kinds)
        rows->addWidget(widgetRow(kind));
    return section(title, nullptr, content, InspectStyle::note(footer, this));
}

QWidget* OverlaySections::makeEngine() {
    QVBoxLayout* rows = nullptr;
    QWidget* content = column(rows);
    for (WidgetKind kind : OverlayText::engineKinds())
        rows->addWidget(widgetRow(kind));

    // Holds the progress bar, text and button together, so refreshEngineNote can hide the whole
    // block when there is nothing to report.
    engineReading_ = new QWidget;
    auto* note = new QVBoxLayout(engineReading_);
    note->setContentsMargins(0, 6, 0, 0);
    note->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    engineProgress_ = new QProgressBar;
    engineProgress_->setFixedWidth(40);
    // Progress is multiplied by 1000 before it is set, so 0.5 becomes 500 and small steps still
    // move the bar.
    engineProgress_->setRange(0, 1000);
    engineProgress_->setTextVisible(false);
    line->addWidget(engineProgress_);
    engineText_ = new QLabel;
    engineText_->setWordWrap(true);
    InspectStyle::setTextColor(engineText_, InspectStyle::secondaryColor(this));
    line->addWidget(engineText_, 1);
    note->addLayout(line);
    analyze_ = new QPushButton(QStringLiteral("Analyze Engine Sound…"));
    analyze_->setToolTip(QStringLiteral("Work out RPM and gear from the engine's sound"));
    connect(analyze_, &QPushButton::clicked, this, [this] {
        // Works out the rides without a reading at the moment of the click. Only the missing list
        // is used, so the gear flag is passed as false and the job list is empty.
        std::vector<OverlayText::RideReading> rides;
        for (const auto& ride : rides_)
            if (ride) rides.push_back({ride->id(), ride->engine() != nullptr, false});
        const auto missing = OverlayText::engineNote(rides, {}).missing;
        QList<RideItem*> items;
        // The note deals in ids; any id the model has no item for is left out.
        for (const UUID& id : missing)
            if (RideItem* item = model_.item(id)) items << item;
        model_.askToAnalyzeEngine(items);
    });
    note->addWidget(analyze_, 0, Qt::AlignLeft);
    rows->addWidget(engineReading_);
    return section(
        QStringLiteral("Engine"), nullptr, content,
        InspectStyle::note(QStringLiteral("RPM and gear worked out from the engine's sound (Analyze Engine "
                                          "Sound); each shows only on rides that have a reading. Where wind "
                                          "covered the engine, the RPM comes from the gear and speed and "
                                          "the needle is hollow. The gear needs GPS speed."),
                           this));
}

// Called by the model when its engine jobs change and by each ride when its engine does, as well
// as by refresh. Those calls can come before the Engine section is made, and when comparing it is
// never made, hence the early return.
void OverlaySections::refreshEngineNote() {
    if (!engineReading_) return;
    std::vector<OverlayText::RideReading> rides;
    for (const auto& ride : rides_)
        if (ride)
            rides.push_back(
                {ride->id(), ride->engine() != nullptr, ride->engine() && ride->engine()->gearsNamed()});
    std::vector<OverlayText::QueuedReading> jobs;
    for (const EngineJob& job : model_.engineJobs())
        jobs.push_back({job.id, job.name, job.progress});
    const auto note = OverlayText::engineNote(rides, jobs);
    using Kind = OverlayText::EngineNote::Kind;
    engineReading_->setVisible(note.kind != Kind::none);
    engineProgress_->setVisible(note.kind == Kind::reading);
    engineProgress_->setValue(static_cast<int>(note.progress * 1000));
    engineText_->setText(note.text);
    // The button needs both a ride without a reading and a presenter that shows the engine sheet.
    analyze_->setVisible(note.kind == Kind::missing &&
                         SheetPresenters::of(model_).shows(SheetPresenters::Sheet::engine));
}

// Copies the model's state into the controls made so far, and may be called repeatedly. It must
// not set off their handlers, since those write to the model and would lead back here.
void OverlaySections::refresh() {
    const OverlayConfig& overlay = model_.overlay();
    {
        const QSignalBlocker blocker(format_);
        // An id that isn't in the list gives -1 and leaves the box blank, while the note below
        // goes through presetOrDefault.
        format_->setCurrentIndex(format_->findData(QString::fromStdString(model_.presetID())));
    }
    formatNote_->setText(
        ExportText::presetSummary(ExportText::presetOrDefault(QString::fromStdString(model_.presetID()))));
    for (const WidgetRow& row : rows_) {
        // Unblocked, a setChecked that changes the box would write the overlay back to the model
        // in the middle of this loop, while `overlay` still refers to the model's own copy.
        const QSignalBlocker blocker(row.toggle);
        row.toggle->setChecked(overlay.contains(row.kind));
    }
    if (traceRow_) {
        traceRow_->setVisible(overlay.contains(WidgetKind::trace));
        const QSignalBlocker blocker(trace_);
        trace_->setCurrentIndex(trace_->findData(static_cast<int>(overlay.traceChannel)));
        resetPositions_->setVisible(overlay.hasCustomLayout());
    }
    // A field with focus is left alone, so an overlay change arriving after "25" of "250" doesn't
    // overwrite what is being typed.
    if (ftp_ && !ftp_->hasFocus()) ftp_->setText(OverlayText::zoneText(overlay.ftp));
    if (maxHeartRate_ && !maxHeartRate_->hasFocus())
        maxHeartRate_->setText(OverlayText::zoneText(overlay.maxHeartRate));
    refreshEngineNote();
}

// The sections are made without a parent and pass to the column's layout below. No `later` is
// given, so they are all built at once.
OverlayInspector::OverlayInspector(AppModel& model, bool compare, QList<RideItem*> rides, QWidget* parent)
    : QWidget(parent), sections_(new OverlaySections(model, compare, std::move(rides))) {
    QVBoxLayout* layout = InspectStyle::scrollingColumn(this);
    layout->addWidget(sections_);
    // Takes up spare height, keeping the sections at the top when they are shorter than the
    // column.
    layout->addStretch();
}

void OverlayInspector::setRides(QList<RideItem*> rides) {
    sections_->setRides(std::move(rides));
}

} // namespace vexa::app
