#include "app/Style/ToolbarButton.h"

#include "app/Style/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vexa::app {

QToolButton* toolbarButton(QWidget* parent, const QString& text, const QString& symbol, const QString& help) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(symbolIcon(symbol));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QHBoxLayout* workspaceToolbar(QWidget* toolbar, const QString& title) {
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(4);
    auto* label = new QLabel(title, toolbar);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    row->addStretch(1);
    return row;
}

QToolButton* publishToolbarButton(QWidget* parent) {
    return toolbarButton(parent, QObject::tr("Publish"), QStringLiteral("paperplane"),
                         QObject::tr("Make posts of this video for YouTube, Instagram, Facebook or Strava"));
}

QToolButton* settingsToolbarButton(QWidget* parent, QWidget* inspector) {
    auto* button = toolbarButton(parent, QObject::tr("Settings"), QStringLiteral("sidebar.right"), QString());
    button->setCheckable(true);
    button->setChecked(true);
    QObject::connect(button, &QToolButton::toggled, inspector, &QWidget::setVisible);
    return button;
}

} // namespace vexa::app
