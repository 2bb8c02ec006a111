/*
 * Pairs an integer QSlider with a decimal adjustment value shown as text beside the title. value_
 * is the value that counts; the slider only shows the tick nearest to it. A drag runs through the
 * valueChanged handler, which snaps, stores and announces, while setValue is the owner's way in
 * and stays silent.
 */
#include "app/Inspect/AdjustSlider.h"

#include "app/Core/QtText.h"
#include "app/Inspect/AdjustText.h"
#include "app/Style/InspectStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {
namespace {

// The slider counts steps: its whole numbers times the key's step are the values.
int ticks(ImageAdjustments::Key key, double value) {
    // Rounds rather than truncates: 0.15 / 0.05 comes out just under 3 in binary, and a plain cast
    // would give tick 2.
    return static_cast<int>(std::lround(value / ImageAdjustments::step(key)));
}

} // namespace

AdjustSlider::AdjustSlider(ImageAdjustments::Key key, QWidget* parent)
    : QWidget(parent), key_(key), title_(new QLabel(qText(ImageAdjustments::title(key)))),
      valueText_(new QLabel), slider_(new QSlider(Qt::Horizontal)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(title_);
    row->addStretch();
    QFont digits = valueText_->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    valueText_->setFont(digits);
    row->addWidget(valueText_);
    layout->addLayout(row);
    const auto range = ImageAdjustments::range(key);
    // Set before valueChanged is connected, so a position moved by the new range announces no
    // edit.
    slider_->setRange(ticks(key, range.lower), ticks(key, range.upper));
    slider_->setAccessibleName(title_->text());
    layout->addWidget(slider_);
    setToolTip(qText(ImageAdjustments::help(key)));
    title_->installEventFilter(this);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        const double chosen = AdjustText::snapped(key_, position * ImageAdjustments::step(key_));
        if (chosen == value_) return;
        value_ = chosen;
        showValue();
        emit edited(chosen);
    });
    showValue();
}

void AdjustSlider::setValue(double value) {
    value_ = value;
    // Without the blocker the handler would snap a value lying between two ticks, replace the one
    // just stored and emit edited.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(ticks(key_, value));
    showValue();
}

void AdjustSlider::showValue() {
    valueText_->setText(QString::fromStdString(ImageAdjustments::format(key_, value_)));
    InspectStyle::setTextColor(valueText_, value_ != 0 ? palette().color(QPalette::WindowText)
                                                       : InspectStyle::secondaryColor(this));
}

bool AdjustSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick) {
        setValue(0);
        // setValue is silent, so the reset is announced here.
        emit edited(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vexa::app
