/*
 * Ties a checkbox and a slider to one number of seconds, reached through a getter and a setter and
 * not copied here. Either widget writes through the setter and then calls refresh, which reads the
 * value back and shows it with signals blocked.
 */
#include "app/Timeline/FadeControl.h"

#include "app/Timeline/TimelineText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

FadeControl::FadeControl(const QString& title, Binding seconds, double standard, QWidget* parent)
    : QWidget(parent), seconds_(std::move(seconds)), standard_(standard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    toggle_ = new QCheckBox(title, this);
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        seconds_.set(on ? standard_ : 0.0);
        refresh();
    });
    column->addWidget(toggle_);
    lengthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(lengthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    lengthLabel_ = new QLabel(lengthRow_);
    lengthLabel_->setMinimumWidth(lengthLabel_->fontMetrics().horizontalAdvance(timeline::lengthLabel(4.0)) +
                                  4);
    slider_ = new QSlider(Qt::Horizontal, lengthRow_);
    slider_->setRange(2, 40); // tenths of a second
    slider_->setPageStep(5);
    connect(slider_, &QSlider::valueChanged, this, [this](int tenths) {
        seconds_.set(tenths / 10.0);
        refresh();
    });
    row->addWidget(lengthLabel_);
    row->addWidget(slider_, 1);
    column->addWidget(lengthRow_);
    refresh();
}

void FadeControl::refresh() {
    const double seconds = seconds_.get();
    const bool on = seconds > 0;
    {
        // Unblocked, showing a stored 2.5 s fade would fire toggled and overwrite it with the
        // standard length.
        const QSignalBlocker block(toggle_);
        toggle_->setChecked(on);
    }
    lengthRow_->setVisible(on);
    lengthLabel_->setText(timeline::lengthLabel(seconds));
    const QSignalBlocker block(slider_);
    // 2.5 s becomes 25. At 0 s the slider stops at its minimum of 2, which unblocked would write
    // 0.2 s and turn the fade on again. A value that isn't finite counts as 0, as it can't be
    // rounded to an integer.
    slider_->setValue(static_cast<int>(std::lround(std::isfinite(seconds) ? seconds * 10 : 0)));
}

} // namespace vexa::app
