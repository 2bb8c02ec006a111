/*
 * Builds a form that edits the model's overlay settings and follows them. A control's handler
 * copies the overlay, changes its part and hands the copy to setOverlay(); refresh() goes the
 * other way and shows the model's state whenever the overlay or the map tiles change. Some
 * controls also signal when code sets them, so refresh() blocks those signals, or showing a value
 * would write it back. The controls must exist before refresh() first runs, which is why the
 * constructor calls it last.
 */
#include "app/Inspect/StyleSection.h"

#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Inspect/OverlayText.h"
#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace vexa::app {
namespace {

// The size slider works in hundredths over 0.6...1.6.
constexpr int sizeTicks = 100;

QIcon swatch(const QColor& color) {
    QPixmap picture(28, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 13), 3, 3);
    return QIcon(picture);
}

} // namespace

StyleSection::StyleSection(AppModel& model, bool compare, QWidget* parent)
    : QWidget(parent), model_(model), compare_(compare) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    units_ = new QComboBox;
    // Each item carries its enum value as data. The handler and refresh() go by that value, so
    // items can be reordered without changing what they select.
    units_->addItem(QStringLiteral("mph · mi"), static_cast<int>(UnitSystem::imperial));
    units_->addItem(QStringLiteral("km/h · km"), static_cast<int>(UnitSystem::metric));
    // `activated` fires only on the user's choice, not when refresh() sets the index.
    connect(units_, &QComboBox::activated, this, [this](int index) {
        OverlayConfig overlay = model_.overlay();
        overlay.units = static_cast<UnitSystem>(units_->itemData(index).toInt());
        model_.setOverlay(std::move(overlay));
    });
    form->addRow(QStringLiteral("Units"), units_);

    map_ = new QComboBox;
    map_->addItem(QStringLiteral("Route only"), static_cast<int>(MapStyle::route));
    map_->addItem(QStringLiteral("Standard"), static_cast<int>(MapStyle::standard));
    map_->addItem(QStringLiteral("Satellite"), static_cast<int>(MapStyle::satellite));
    map_->addItem(QStringLiteral("Hybrid"), static_cast<int>(MapStyle::hybrid));
    connect(map_, &QComboBox::activated, this, [this](int index) {
        OverlayConfig overlay = model_.overlay();
        overlay.mapStyle = static_cast<MapStyle>(map_->itemData(index).toInt());
        model_.setOverlay(std::move(overlay));
    });
    form->addRow(QStringLiteral("Map"), map_);
    mapNote_ = InspectStyle::note(QString());
    mapNote_->setObjectName(QStringLiteral("mapNote"));
    form->addRow(QString(), mapNote_);

    size_ = new QSlider(Qt::Horizontal);
    // These are the limits 0.6 and 1.6 times sizeTicks; refresh() clamps to the same two values,
    // so change them together.
    size_->setRange(60, 160);
    size_->setAccessibleName(QStringLiteral("Size"));
    // Unlike `activated`, valueChanged also fires when code sets the value. Without the blocker in
    // refresh(), a stored scale of 1.234 would show as tick 123 and be written back as 1.23.
    connect(size_, &QSlider::valueChanged, this, [this](int value) {
        OverlayConfig overlay = model_.overlay();
        overlay.scale = static_cast<double>(value) / sizeTicks;
        model_.setOverlay(std::move(overlay));
    });
    form->addRow(QStringLiteral("Size"), size_);

    averageStops_ = new QCheckBox(QStringLiteral("Average includes stops"));
    connect(averageStops_, &QCheckBox::toggled, this, [this](bool on) {
        OverlayConfig overlay = model_.overlay();
        overlay.averageIncludesStops = on;
        model_.setOverlay(std::move(overlay));
    });
    form->addRow(averageStops_);

    // One button serves both modes: the accent is also rider A's colour, so only its title differs
    // when comparing.
    accent_ = colorButton(compare_ ? QStringLiteral("Rider A color") : QStringLiteral("Accent color"), false);
    form->addRow(accent_->accessibleName(), accent_);
    if (compare_) {
        riderB_ = colorButton(QStringLiteral("Rider B color"), true);
        form->addRow(riderB_->accessibleName(), riderB_);
    }

    autoRange_ = new QCheckBox(QStringLiteral("Auto speedometer range"));
    // `toggled` fires on setChecked() too. With a stored full scale of 80, an unblocked refresh()
    // that clears the box would come through here and replace the 80 with 60.
    connect(autoRange_, &QCheckBox::toggled, this, [this](bool on) {
        OverlayConfig overlay = model_.overlay();
        // An empty gaugeMax means the automatic range. Switching that off starts the fixed scale
        // at 60, whatever it was before.
        overlay.gaugeMax = on ? std::nullopt : std::optional<double>(60);
        model_.setOverlay(std::move(overlay));
    });
    form->addRow(autoRange_);

    scaleRow_ = new QWidget;
    auto* scale = new QHBoxLayout(scaleRow_);
    scale->setContentsMargins(0, 0, 0, 0);
    scaleText_ = new QLabel;
    down_ = new QToolButton;
    down_->setText(QStringLiteral("−"));
    down_->setAccessibleName(QStringLiteral("Lower full scale"));
    up_ = new QToolButton;
    up_->setText(QStringLiteral("+"));
    up_->setAccessibleName(QStringLiteral("Higher full scale"));
    scale->addWidget(scaleText_);
    scale->addStretch();
    scale->addWidget(down_);
    scale->addWidget(up_);
    for (auto [button, steps] : {std::pair{down_, -1}, std::pair{up_, 1}}) {
        // `steps = steps` makes a copy for the lambda, because a structured binding can't be
        // captured by its plain name before C++20.
        connect(button, &QToolButton::clicked, this, [this, steps = steps] {
            OverlayConfig overlay = model_.overlay();
            // With the automatic range there is no value to step.
            if (!overlay.gaugeMax) return;
            overlay.gaugeMax = OverlayText::steppedScale(*overlay.gaugeMax, steps);
            model_.setOverlay(std::move(overlay));
        });
    }
    form->addRow(scaleRow_);

    connect(&model_, &AppModel::overlayChanged, this, &StyleSection::refresh);
    // Setting a tile server leaves the overlay as it is but can make the map note obsolete, so
    // this signal needs its own connection.
    connect(&model_.settings(), &AppSettings::mapTilesChanged, this, &StyleSection::refresh);
    refresh();
}

QPushButton* StyleSection::colorButton(const QString& title, bool riderB) {
    auto* button = new QPushButton;
    button->setAccessibleName(title);
    button->setToolTip(title);
    // The overlay is read at the click, so the dialog opens on the current colour. open() returns
    // at once and the result arrives through colorSelected; the dialog therefore deletes itself on
    // closing, or goes with this section as its child.
    connect(button, &QPushButton::clicked, this, [this, title, riderB] {
        const OverlayConfig& overlay = model_.overlay();
        auto* dialog = new QColorDialog(
            OverlayText::qColor(riderB ? OverlayText::riderColor(overlay, 1) : overlay.accent), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(title);
        dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        connect(dialog, &QColorDialog::colorSelected, this,
                riderB ? &StyleSection::pickRiderB : &StyleSection::pickAccent);
        dialog->open();
    });
    return button;
}

// The colour is kept in two places, as the accent and as rider 0's colour, and both take the new
// value.
void StyleSection::pickAccent(const QColor& color) {
    const OverlayColor picked = OverlayText::overlayColor(color);
    OverlayConfig overlay = model_.overlay();
    overlay.accent = picked;
    model_.setOverlay(overlay);
    OverlayText::setRiderColor(overlay, 0, picked);
    model_.setOverlay(std::move(overlay));
}

void StyleSection::pickRiderB(const QColor& color) {
    OverlayConfig overlay = model_.overlay();
    OverlayText::setRiderColor(overlay, 1, OverlayText::overlayColor(color));
    model_.setOverlay(std::move(overlay));
}

void StyleSection::refresh() {
    const OverlayConfig& overlay = model_.overlay();
    // Covers the controls whose signals also fire on changes made by code, and the two combo
    // boxes. The blocks last until the function returns.
    const QSignalBlocker blockUnits(units_), blockMap(map_), blockSize(size_), blockStops(averageStops_),
        blockRange(autoRange_);
    // findData() gives -1 for a value that has no item, which leaves the box without a selection.
    units_->setCurrentIndex(units_->findData(static_cast<int>(overlay.units)));
    map_->setCurrentIndex(map_->findData(static_cast<int>(overlay.mapStyle)));
    // The route style draws no map pictures, so it never asks for a server.
    const bool needsServer =
        overlay.mapStyle != MapStyle::route && model_.settings().mapTiles(overlay.mapStyle).isEmpty();
    // The note takes the style's name from the combo box, so the map index must be set before
    // this.
    mapNote_->setText(needsServer ? QStringLiteral("Map pictures need a tile server: set one for %1 in "
                                                   "Settings. Until then the map shows the route alone.")
                                        .arg(map_->currentText())
                                  : QString());
    mapNote_->setVisible(needsServer);
    // std::clamp passes NaN through and lround has no defined result for it, so a scale that isn't
    // finite is shown as 1.0, tick 100. Finite values outside the range stop at an end: 2.0 shows
    // as tick 160.
    const double scale = std::isfinite(overlay.scale) ? overlay.scale : 1.0;
    size_->setValue(static_cast<int>(std::lround(std::clamp(scale, 0.6, 1.6) * sizeTicks)));
    averageStops_->setChecked(overlay.averageIncludesStops);
    accent_->setIcon(swatch(OverlayText::qColor(overlay.accent)));
    // Rider B's button exists only when comparing.
    if (riderB_) riderB_->setIcon(swatch(OverlayText::qColor(OverlayText::riderColor(overlay, 1))));
    autoRange_->setChecked(!overlay.gaugeMax);
    scaleRow_->setVisible(overlay.gaugeMax.has_value());
    if (overlay.gaugeMax) {
        scaleText_->setText(OverlayText::fullScale(*overlay.gaugeMax, overlay.units));
        // Stepping stops at the ends: at 20 or less only + works, at 300 or more only −.
        down_->setEnabled(*overlay.gaugeMax > 20);
        up_->setEnabled(*overlay.gaugeMax < 300);
    }
}

} // namespace vexa::app
