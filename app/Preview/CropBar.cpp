#include "app/Preview/CropBar.h"

#include "app/Edit/EditIcons.h"
#include "app/Preview/ModeBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <cmath>

namespace vexa::app {

namespace {
constexpr int zoomSteps = 300; // the slider's ticks over 1…4
}

CropBar::CropBar(FramingChange onChange, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    lanesRow_ =
        setUpModeBar(this, QStringLiteral("view-fullscreen"),
                     tr("Drag the picture to choose what's in frame · Ctrl+wheel or the slider to zoom"),
                     std::move(onDone));
}

void CropBar::setLanes(const std::vector<CropLane>& lanes) {
    const bool sameShape = lanes.size() == lanes_.size();
    lanes_ = lanes;
    if (sameShape && lanesRow_->count() > 0) {
        // Only the values changed: move the sliders and buttons without rebuilding them.
        for (size_t i = 0; i < lanes_.size(); ++i) {
            auto* group = lanesRow_->itemAt(static_cast<int>(i))->widget();
            auto* slider = group->findChild<QSlider*>();
            auto* reset = group->findChild<QPushButton*>();
            const QSignalBlocker block(slider);
            if (!slider->isSliderDown())
                slider->setValue(static_cast<int>(std::lround((lanes_[i].framing.zoom - 1) * 100)));
            reset->setEnabled(!lanes_[i].framing.isCentered());
        }
        return;
    }
    while (auto* item = lanesRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < lanes_.size(); ++i) {
        auto* group = new QWidget(this);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const CropLane& lane = lanes_[i];
        if (lanes_.size() >= 2) {
            auto* dot = new QLabel(group);
            dot->setFixedSize(8, 8);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(lane.color.name()));
            auto* title = new QLabel(lane.title, group);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            row->addWidget(dot);
            row->addWidget(title);
        }
        auto* minus = new QLabel(group);
        minus->setPixmap(editIcon(QStringLiteral("zoom-out")).pixmap(14, 14));
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setRange(0, zoomSteps);
        slider->setMinimumWidth(70);
        slider->setMaximumWidth(110);
        slider->setFocusPolicy(Qt::NoFocus);
        slider->setValue(static_cast<int>(std::lround((lane.framing.zoom - 1) * 100)));
        auto* plus = new QLabel(group);
        plus->setPixmap(editIcon(QStringLiteral("zoom-in")).pixmap(14, 14));
        auto* reset = new QPushButton(tr("Reset"), group);
        reset->setFocusPolicy(Qt::NoFocus);
        reset->setEnabled(!lane.framing.isCentered());
        const int id = lane.id;
        connect(slider, &QSlider::valueChanged, this, [this, i, id](int value) {
            if (i >= lanes_.size()) return;
            onChange_(id, lanes_[i].framing.zoomed(1 + value / 100.0));
        });
        connect(reset, &QPushButton::clicked, this, [this, id] { onChange_(id, Framing::centered()); });
        row->addWidget(minus);
        row->addWidget(slider);
        row->addWidget(plus);
        row->addWidget(reset);
        lanesRow_->addWidget(group);
    }
}

} // namespace vexa::app
