/*
 * Puts up a one-row bar with a hint, a reset button and a done button, and reports clicks through
 * two callbacks. Reset sends a copy of the held config with its layout cleared, leaving the held
 * one as it was, so the caller has to hand the new state back through setConfig.
 */
#include "app/Edit/WidgetLayoutBar.h"

#include "app/Edit/EditIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace vexa::app {

WidgetLayoutBar::WidgetLayoutBar(OverlayChange onChange, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(18);
    auto* icon = new QLabel(this);
    icon->setPixmap(editIcon(QStringLiteral("view-grid")).pixmap(16, 16));
    row->addWidget(icon);
    auto* hint = new QLabel(tr("Drag a widget to another spot · right-click to move or hide it"), this);
    hint->setForegroundRole(QPalette::PlaceholderText);
    // Ignoring the width hint keeps this long text from forcing a minimum width on the bar.
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(hint, 1);
    reset_ = new QPushButton(tr("Reset Positions"), this);
    reset_->setToolTip(tr("Put every widget back in its usual spot"));
    reset_->setFocusPolicy(Qt::NoFocus);
    connect(reset_, &QPushButton::clicked, this, [this] {
        OverlayConfig copy = config_;
        copy.layout.clear();
        onChange_(copy);
    });
    row->addWidget(reset_);
    auto* done = new QPushButton(tr("Done"), this);
    done->setDefault(true);
    done->setFocusPolicy(Qt::NoFocus);
    connect(done, &QPushButton::clicked, this, [onDone] { onDone(); });
    // The button refuses focus, so Return is caught for the whole window and routed through the
    // same click.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    returnKey->setContext(Qt::WindowShortcut);
    connect(returnKey, &QShortcut::activated, done, &QPushButton::click);
    row->addWidget(done);
}

void WidgetLayoutBar::setConfig(OverlayConfig config) {
    config_ = std::move(config);
    // Ask the member, since the parameter has been moved from.
    reset_->setEnabled(config_.hasCustomLayout());
}

} // namespace vexa::app
