/*
 * Edits a private copy of an engine profile in a form and emits bikeChanged after each user edit,
 * with the copy already updated. Name, cycle and cylinders are written straight to the copy, while
 * the RPM and gearing fields are parsed again from their text. Gearing is optional: its checkbox
 * decides whether the text counts and whether its fields show. A preview line below those fields
 * follows what the text currently parses to.
 */
#include "app/Engine/BikeEditor.h"

#include "Core/TextCap.h"
#include "Engine/BikeFile.h"
#include "app/Core/AppSettings.h"
#include "app/Core/ListLimit.h"
#include "app/Style/FieldLimit.h"
#include "app/Style/InspectStyle.h"
#include "app/Style/SegmentedControl.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace vexa::app {

// Turns typed text into an RPM, with NaN standing for blank, unreadable or out-of-range input.
// Group separators are rejected rather than skipped, so in an English locale "9500" gives 9500 but
// "9,500" gives NaN. The limit itself is still accepted.
double readRPMField(const QString& text, const QLocale& locale) {
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = plain.toDouble(text.trimmed(), &ok);
    // The finite check is needed on its own, because a NaN would pass the comparison with the
    // limit.
    if (!ok || !std::isfinite(value) || std::abs(value) > BikeFile::maxRPM)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

// Counterpart of readRPMField: it leaves group separators out because the reader refuses them, so
// 9500 is shown as "9500". A NaN becomes an empty field, which lets the placeholder show. Twelve
// significant digits keep ordinary values free of rounding noise and exponents.
QString rpmFieldText(double rpm, const QLocale& locale) {
    if (!std::isfinite(rpm)) return {};
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(rpm, 'g', 12);
}

namespace {

// Small, dimmed, wrapping text at 85% of the label's font size, so 10 pt becomes 8.5 pt. The
// caller places it in a layout.
QLabel* footnote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

BikeEditor::BikeEditor(const EngineProfile& bike, UnitSystem units, QWidget* parent)
    : QWidget(parent), bike_(bike), units_(units) {
    const QLocale locale;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 8);
    column->setSpacing(8);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    name_ = new QLineEdit(QString::fromStdString(bike_.name), this);
    name_->setObjectName(QStringLiteral("name"));
    limitCharacters(*name_, longestName);
    name_->setPlaceholderText(QStringLiteral("KTM 300 XC-W"));
    form->addRow(tr("Name"), name_);

    // The shared segments: the chosen one in the accent, so a slip that halves
    // or doubles every RPM shows.
    QStringList cycleTitles;
    // Segments are added in allCycles order, and the index of a segment is cast to and from the
    // enum below. That order therefore has to match the enum's values, or the wrong cycle would be
    // selected and stored.
    for (EngineProfile::Cycle cycle : EngineProfile::allCycles)
        cycleTitles << QString::fromUtf8(title(cycle).data(), qsizetype(title(cycle).size()));
    cycle_ = new SegmentedControl(cycleTitles, this);
    cycle_->setObjectName(QStringLiteral("cycle"));
    cycle_->setCurrent(int(bike_.cycle));
    auto* cycles = new QHBoxLayout;
    cycles->addWidget(cycle_);
    cycles->addStretch();
    form->addRow(tr("Engine"), cycles);

    cylinders_ = new QSpinBox(this);
    cylinders_->setObjectName(QStringLiteral("cylinders"));
    cylinders_->setRange(1, 6);
    // Clamping happens in 64 bits, before the cast, since narrowing first could wrap a huge count
    // into range. A stored 8 shows as 6, but bike_ keeps 8 until the user changes the box.
    cylinders_->setValue(int(std::clamp<int64_t>(bike_.cylinders, 1, 6)));
    form->addRow(tr("Cylinders"), cylinders_);

    auto* range = new QHBoxLayout;
    range->setSpacing(6);
    idle_ = new QLineEdit(rpmFieldText(bike_.idleRPM, locale), this);
    idle_->setObjectName(QStringLiteral("idle"));
    idle_->setPlaceholderText(tr("Idle"));
    idle_->setFixedWidth(64);
    idle_->setAlignment(Qt::AlignRight);
    max_ = new QLineEdit(rpmFieldText(bike_.maxRPM, locale), this);
    max_->setObjectName(QStringLiteral("max"));
    max_->setPlaceholderText(tr("Max"));
    max_->setFixedWidth(72);
    max_->setAlignment(Qt::AlignRight);
    auto* to = new QLabel(tr("to"), this);
    to->setForegroundRole(QPalette::PlaceholderText);
    range->addWidget(idle_);
    range->addWidget(to);
    range->addWidget(max_);
    range->addStretch();
    form->addRow(tr("RPM range"), range);
    column->addLayout(form);
    column->addWidget(
        footnote(tr("Idle to the rev limit. A realistic top keeps the sound from being read at double "
                    "the real RPM. A two-stroke fires every turn, a four-stroke every other turn."),
                 this));

    column->addSpacing(8);
    column->addWidget(header(tr("Gearing"), this));
    const BikeGearing::Texts texts = BikeGearing::texts(bike_);
    knows_ = new QCheckBox(tr("I know the gearing"), this);
    knows_->setObjectName(QStringLiteral("knowsGearing"));
    knows_->setChecked(texts.knowsGearing);
    column->addWidget(knows_);
    // One container holds the gearing rows, so showPreview can hide or show them together.
    gearingFields_ = new QWidget(this);
    auto* gearing = new QFormLayout(gearingFields_);
    gearing->setContentsMargins(0, 0, 0, 0);
    gearing->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto field = [&](const char* name, const QString& text, const QString& placeholder) {
        auto* edit = new QLineEdit(text, gearingFields_);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    gears_ = field("gears", texts.gears, QStringLiteral("13:33, 16:30, 18:26, 22:26, 23:23, 26:22"));
    primary_ = field("primary", texts.primary, QStringLiteral("26:72"));
    final_ = field("final", texts.final, QStringLiteral("13:45"));
    tire_ = field("tire", texts.tire, QStringLiteral("140/80-18"));
    limitCharacters(*tire_, longestTire);
    gearing->addRow(tr("Gears, 1st first"), gears_);
    gearsLimit_ = footnote(QString(), gearingFields_);
    gearsLimit_->setObjectName(QStringLiteral("gearsLimit"));
    InspectStyle::setTextColor(gearsLimit_, InspectStyle::warningColor());
    gearsLimit_->hide();
    gearing->addRow(gearsLimit_);
    gearing->addRow(tr("Primary drive (crank : clutch)"), primary_);
    gearing->addRow(tr("Sprockets (front : rear)"), final_);
    gearing->addRow(tr("Rear tire"), tire_);
    preview_ = footnote(QString(), gearingFields_);
    preview_->setObjectName(QStringLiteral("preview"));
    gearing->addRow(preview_);
    column->addWidget(gearingFields_);
    column->addWidget(
        footnote(tr("Optional. It names the gears the app finds (2nd, 3rd…) and checks the engine "
                    "settings; RPM is read the same without it. Teeth as driving:driven."),
                 this));
    column->addStretch(1);

    // Signals are connected only after the fields are filled. The spin box and checkbox also
    // signal when set from code, so connecting earlier would emit bikeChanged during construction.
    // The line edits use textEdited, which reacts to the user's typing but not to setText.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bike_.name = text.toStdString();
        emit bikeChanged();
    });
    connect(cycle_, &SegmentedControl::chosen, this, [this](int id) {
        bike_.cycle = EngineProfile::Cycle(id);
        showPreview();
        emit bikeChanged();
    });
    connect(cylinders_, &QSpinBox::valueChanged, this, [this](int value) {
        bike_.cylinders = value;
        emit bikeChanged();
    });
    connect(idle_, &QLineEdit::textEdited, this, &BikeEditor::readRPM);
    connect(max_, &QLineEdit::textEdited, this, &BikeEditor::readRPM);
    connect(gears_, &QLineEdit::textEdited, this, &BikeEditor::gearsEdited);
    for (QLineEdit* edit : {primary_, final_, tire_})
        connect(edit, &QLineEdit::textEdited, this, &BikeEditor::gearingEdited);
    connect(knows_, &QCheckBox::toggled, this, &BikeEditor::gearingEdited);
    // Sets the first preview text and the visibility of the gearing fields, so it has to come
    // after all of them exist.
    showPreview();
}

QString BikeEditor::preview() const {
    return preview_->text();
}

// Reads both fields whichever one changed. Text that can't be parsed stays in the field while the
// profile gets NaN, and bikeChanged is still emitted, so listeners have to expect NaN here.
void BikeEditor::readRPM() {
    const QLocale locale;
    bike_.idleRPM = readRPMField(idle_->text(), locale);
    bike_.maxRPM = readRPMField(max_->text(), locale);
    emit bikeChanged();
}

QString BikeEditor::gearsLimit() const {
    return gearsLimit_->text();
}

void BikeEditor::gearsEdited() {
    // The field keeps no gear the bike could not hold, so what shows is saved;
    // the note stays until the gears are edited again.
    QString gears = gears_->text();
    // keepGears shortens the string in place and returns how many gears it left out.
    const std::size_t left = BikeGearing::keepGears(gears);
    // Written back only when something was cut, because setText moves the cursor to the end and
    // would disturb normal typing. It doesn't emit textEdited, so this slot isn't entered again.
    if (left) gears_->setText(gears);
    gearsLimit_->setText(left ? listLimitText(QStringLiteral("A bike"), EngineProfile::Gearing::mostGears,
                                              QStringLiteral("gears"), left, QStringLiteral("added"))
                              : QString());
    gearsLimit_->setVisible(left > 0);
    // Runs last because it reads the gears from the field, which by now holds the shortened list.
    gearingEdited();
}

// Rebuilds the whole gearing from the four texts. Unticking the checkbox clears it in the profile
// but leaves the texts alone, so ticking it again brings the same gearing back.
void BikeEditor::gearingEdited() {
    bike_.gearing =
        knows_->isChecked()
            ? BikeGearing::read({true, gears_->text(), primary_->text(), final_->text(), tire_->text()})
            : std::nullopt;
    showPreview();
    emit bikeChanged();
}

void BikeEditor::showPreview() {
    gearingFields_->setVisible(knows_->isChecked());
    // Parsed regardless of the checkbox, so the preview text stays current even while the fields
    // are hidden.
    const auto gearing =
        BikeGearing::read({true, gears_->text(), primary_->text(), final_->text(), tire_->text()});
    preview_->setText(BikeGearing::preview(gearing, units_));
    QPalette palette = preview_->palette();
    // Dimmed when the texts give a gearing, orange when they don't. The label was created with the
    // placeholder role, so it is switched to WindowText, the role whose color is set here.
    palette.setColor(QPalette::WindowText,
                     gearing ? this->palette().color(QPalette::PlaceholderText) : QColor(0xff, 0x9f, 0x0a));
    preview_->setForegroundRole(QPalette::WindowText);
    preview_->setPalette(palette);
}

} // namespace vexa::app
