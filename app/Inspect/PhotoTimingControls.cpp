/*
 * Keeps a slider, a spin box and a check box in step with a duration and a zoom flag that live
 * elsewhere and are reached through the functions in Binding. A change of duration goes to the
 * setter first, and refresh() then reads the value back, so the controls show what was stored and
 * not what was asked for. Each binding function may be empty.
 */
#include "app/Inspect/PhotoTimingControls.h"

#include "app/Style/InspectStyle.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

namespace vexa::app {
namespace {

// The slider moves in hundredths of a second so a drag passes between half seconds.
constexpr int ticksPerSecond = 100;
constexpr double shortest = 1;
constexpr double longest = 30;

} // namespace

PhotoTimingControls::PhotoTimingControls(Binding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)), slider_(new QSlider(Qt::Horizontal)),
      stepper_(new QDoubleSpinBox), slowZoom_(new QCheckBox(QStringLiteral("Slow zoom"))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    auto* label = new QLabel(QStringLiteral("Show for"));
    InspectStyle::setTextColor(label, InspectStyle::secondaryColor(this));
    layout->addWidget(label);
    slider_->setRange(static_cast<int>(shortest * ticksPerSecond),
                      static_cast<int>(longest * ticksPerSecond));
    slider_->setMaximumWidth(260);
    slider_->setAccessibleName(QStringLiteral("Show for"));
    layout->addWidget(slider_, 1);
    stepper_->setRange(shortest, longest);
    stepper_->setSingleStep(0.5);
    stepper_->setDecimals(1);
    stepper_->setSuffix(QStringLiteral(" s"));
    stepper_->setAccessibleName(QStringLiteral("Seconds shown"));
    QFont digits = stepper_->font();
    digits.setFamily(QStringLiteral("monospace"));
    stepper_->setFont(digits);
    stepper_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(stepper_);
    slowZoom_->setToolTip(QStringLiteral("Zoom in gently while the photo shows"));
    layout->addWidget(slowZoom_);
    layout->addStretch();

    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // The slider stores half seconds: 237 ticks are 2.37 s, which is stored as 2.5.
        if (binding_.setDuration) binding_.setDuration(showFor(static_cast<double>(value) / ticksPerSecond));
        refresh();
    });
    connect(stepper_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // The spin box value is passed on without that rounding, so a typed 2.3 stays 2.3.
        if (binding_.setDuration) binding_.setDuration(value);
        refresh();
    });
    connect(slowZoom_, &QCheckBox::toggled, this, [this](bool on) {
        if (binding_.setSlowZoom) binding_.setSlowZoom(on);
    });
    refresh();
}

double PhotoTimingControls::showFor(double seconds) {
    if (!std::isfinite(seconds)) return shortest;
    // Both limits are themselves half-second steps, so clamping after rounding cannot produce a
    // value between steps.
    return std::clamp(std::round(seconds * 2) / 2, shortest, longest);
}

void PhotoTimingControls::refresh() {
    const double duration = binding_.duration ? binding_.duration() : 4.0;
    const double shown = std::isfinite(duration) ? duration : shortest;
    // The blockers last until the function returns. Without them, the setValue calls below would
    // emit valueChanged and run the setters and this function again.
    const QSignalBlocker blockSlider(slider_), blockStepper(stepper_), blockZoom(slowZoom_);
    // The slider moves only if its position stands for a different duration. At 237 ticks with 2.5
    // stored it stays put, so a drag is not pulled to 250; with 2.3 stored it goes to 230.
    if (std::abs(showFor(static_cast<double>(slider_->value()) / ticksPerSecond) - shown) > 1e-9)
        slider_->setValue(
            static_cast<int>(std::lround(std::clamp(shown, shortest, longest) * ticksPerSecond)));
    stepper_->setValue(shown);
    slowZoom_->setChecked(binding_.slowZoom && binding_.slowZoom());
}

} // namespace vexa::app
