/*
 * Builds a bar whose reset button reports a copy of the configuration last passed to setConfig(),
 * with its layout emptied, and leaves the stored one for the receiver to replace.
 */
#include "app/Preview/WidgetLayoutBar.h"

#include "app/Preview/ModeBar.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace vexa::app {

WidgetLayoutBar::WidgetLayoutBar(OverlayChange onChange, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    QHBoxLayout* controls =
        setUpModeBar(this, QStringLiteral("view-grid"),
                     tr("Drag a widget to another spot · right-click to move or hide it"), std::move(onDone));
    reset_ = new QPushButton(tr("Reset Positions"), this);
    reset_->setToolTip(tr("Put every widget back in its usual spot"));
    reset_->setFocusPolicy(Qt::NoFocus);
    connect(reset_, &QPushButton::clicked, this, [this] {
        OverlayConfig copy = config_;
        copy.layout.clear();
        onChange_(copy);
    });
    controls->addWidget(reset_);
}

void WidgetLayoutBar::setConfig(OverlayConfig config) {
    config_ = std::move(config);
    // Resetting is offered only while the configuration holds a custom layout, so a repeat click
    // has nothing to clear.
    reset_->setEnabled(config_.hasCustomLayout());
}

} // namespace vexa::app
