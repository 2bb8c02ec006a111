/*
 * Builds a row of checkable buttons and leaves the choice to an exclusive button group, whose ids
 * are the places of the titles in the list. A click goes from the group out through the chosen
 * signal, while a choice made in code goes straight to the button. Nothing is checked until one of
 * the two happens.
 */
#include "app/Style/SegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace vexa::app {

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    group_->setExclusive(true);
    for (int segment = 0; segment < titles.size(); ++segment) {
        auto* button = new QToolButton(this);
        button->setText(titles.at(segment));
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        group_->addButton(button, segment);
        layout->addWidget(button);
    }
    setStyleSheet(QStringLiteral("QToolButton { padding: 4px 10px; border: 1px solid palette(mid);"
                                 " background: palette(button); }"
                                 "QToolButton:checked { background: palette(highlight);"
                                 " color: palette(highlighted-text); border-color: palette(highlight); }"));
    // idClicked answers clicks and not setChecked, which keeps setCurrent silent. Clicking the
    // segment already chosen announces it again.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
}

void SegmentedControl::setTitle(int segment, const QString& title) {
    if (QAbstractButton* button = group_->button(segment)) button->setText(title);
}

QString SegmentedControl::title(int segment) const {
    const QAbstractButton* button = group_->button(segment);
    return button ? button->text() : QString();
}

// Checking one button makes the group uncheck the previous one; a segment that does not exist
// leaves the choice as it was.
void SegmentedControl::setCurrent(int segment) {
    if (QAbstractButton* button = group_->button(segment)) button->setChecked(true);
}

// This is -1 while no segment is checked.
int SegmentedControl::current() const {
    return group_->checkedId();
}

} // namespace vexa::app
