/*
 * Shows a transition and edits it through the binding's get and set. A tile click or a slider move
 * writes through set and then calls refresh, which reads the value back through get, so the
 * widgets show what was stored rather than what was asked for. tiles_ and allTransitionKinds run
 * in the same order, and both the tile lookup and refresh rely on it.
 */
#include "app/Timeline/TransitionControls.h"

#include "app/Core/QtText.h"
#include "app/Style/InspectStyle.h"
#include "app/Timeline/TimelineText.h"
#include "app/Timeline/TransitionTile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

// The slider counts milliseconds, so its travel is as smooth as a continuous one.
constexpr int sliderScale = 1000;

} // namespace

TransitionControls::TransitionControls(Binding binding, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    for (size_t i = 0; i < allTransitionKinds.size(); ++i) {
        const TransitionKind kind = allTransitionKinds[i];
        auto* tile = new TransitionTile(qText(title(kind)), qText(symbol(kind)), this);
        tile->setObjectName(QStringLiteral("tile-") + qText(rawValue(kind)));
        tile->setToolTip(qText(vexa::help(kind)));
        tile->setFocusPolicy(Qt::TabFocus);
        connect(tile, &TransitionTile::clicked, this, [this, kind] {
            // The kind already chosen keeps its length.
            if (binding_.get().kind != kind) binding_.set(ClipTransition::make(kind));
            // Needed even when nothing was set: the click has already toggled the checkable tile,
            // so without this a click on the chosen kind would leave it unchecked.
            refresh();
        });
        grid->addWidget(tile, static_cast<int>(i / 3), static_cast<int>(i % 3));
        tiles_[i] = tile;
    }
    column->addLayout(grid);
    help_ = InspectStyle::note(QString(), this);
    column->addWidget(help_);

    lengthRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(lengthRow_);
    row->setContentsMargins(0, 0, 0, 0);
    lengthLabel_ = new QLabel(lengthRow_);
    lengthLabel_->setMinimumWidth(lengthLabel_->fontMetrics().horizontalAdvance(timeline::lengthLabel(0.8)) +
                                  4);
    slider_ = new QSlider(Qt::Horizontal, lengthRow_);
    slider_->setObjectName(QStringLiteral("transitionLength"));
    slider_->setRange(static_cast<int>(TransitionDurationRange::lower * sliderScale),
                      static_cast<int>(TransitionDurationRange::upper * sliderScale));
    // Keys, the wheel and groove clicks move by the tenths the length keeps;
    // a millisecond step would round straight back.
    slider_->setSingleStep(sliderScale / 10);
    slider_->setPageStep(sliderScale / 2);
    // Connected after setRange, which lifts the slider's value from 0 to the lower bound and would
    // otherwise write that length through the binding.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        binding_.set(timeline::withLength(binding_.get(), double(value) / sliderScale));
        refresh();
    });
    row->addWidget(lengthLabel_);
    row->addWidget(slider_, 1);
    column->addWidget(lengthRow_);
    refresh();
}

// Null for a kind missing from allTransitionKinds.
TransitionTile* TransitionControls::tile(TransitionKind kind) const {
    for (size_t i = 0; i < allTransitionKinds.size(); ++i)
        if (allTransitionKinds[i] == kind) return tiles_[i];
    return nullptr;
}

void TransitionControls::refresh() {
    const ClipTransition transition = binding_.get();
    for (size_t i = 0; i < allTransitionKinds.size(); ++i) {
        const QSignalBlocker block(tiles_[i]);
        tiles_[i]->setChecked(allTransitionKinds[i] == transition.kind);
    }
    help_->setText(qText(vexa::help(transition.kind)));
    lengthRow_->setVisible(!transition.isCut());
    lengthLabel_->setText(timeline::lengthLabel(transition.duration));
    // A handle being dragged is left alone, or it would jump to the stored tenth under the
    // pointer. Otherwise the slider takes the stored length, so 1.2 s puts it at 1200, with its
    // signals blocked so that showing a value does not write one back.
    if (!slider_->isSliderDown()) {
        const QSignalBlocker block(slider_);
        slider_->setValue(static_cast<int>(std::lround(transition.duration * sliderScale)));
    }
}

} // namespace vexa::app
