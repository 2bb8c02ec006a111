/*
 * Lays out a mode's bar as icon, hint, controls and Done button, and returns the empty controls
 * row for the caller to fill.
 */
#include "app/Edit/ModeBar.h"

#include "app/Edit/EditIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vexa::app {

QHBoxLayout* setUpModeBar(QWidget* bar, const QString& iconName, const QString& hint,
                          std::function<void()> onDone) {
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::AlternateBase);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(18);
    auto* icon = new QLabel(bar);
    icon->setPixmap(editIcon(iconName).pixmap(16, 16));
    row->addWidget(icon);
    auto* hintLabel = new QLabel(hint, bar);
    hintLabel->setForegroundRole(QPalette::PlaceholderText);
    hintLabel->setMinimumWidth(0);
    // Ignoring the text's own width lets a long hint be cut off in a narrow window instead of
    // forcing the bar wider.
    hintLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(hintLabel, 1);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(18);
    row->addLayout(controls);
    auto* done = new QPushButton(QWidget::tr("Done"), bar);
    done->setDefault(true);
    // Clicking Done leaves the keyboard focus where it was.
    done->setFocusPolicy(Qt::NoFocus);
    // With the bar as context, the callback goes when the bar does.
    QObject::connect(done, &QPushButton::clicked, bar, [onDone = std::move(onDone)] { onDone(); });
    row->addWidget(done);
    return controls;
}

} // namespace vexa::app
