/*
 * Lays out one button per title and lets the button group hold the choice, with a title's position
 * as its button's id.
 */
#include "app/Publish/SegmentedChoice.h"

#include "app/Style/InspectStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace vexa::app {

SegmentedChoice::SegmentedChoice(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(titles[i]);
        InspectStyle::makeSegment(button);
        group_->addButton(button, i);
        row->addWidget(button);
    }
    row->addStretch(1);
    // idClicked comes from clicks, not from setChecked, so setCurrent does not emit chosen.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedChoice::chosen);
}

// An index without a button, such as -1, leaves the choice as it is.
void SegmentedChoice::setCurrent(int index) {
    if (QAbstractButton* button = group_->button(index)) button->setChecked(true);
}

// -1 while no button is checked.
int SegmentedChoice::current() const {
    return group_->checkedId();
}

QAbstractButton* SegmentedChoice::segment(int index) const {
    return group_->button(index);
}

} // namespace vexa::app
