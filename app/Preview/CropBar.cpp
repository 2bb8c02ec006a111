/*
 * Keeps one group of zoom controls per lane in one of two rows, beside the hint or below it.
 * setLanes() stores the lanes and then updates the groups in place or rebuilds them; placeLanes()
 * picks the row by lane count and width, after a rebuild and on each resize. Slider moves and
 * Reset go out through onChange_ with the lane's id, and the bar's own lanes change only when
 * setLanes() is called again. Groups and lanes_ are paired by index, so moving groups between rows
 * must keep their order.
 */
#include "app/Preview/CropBar.h"

#include "app/Files/ElidedLabel.h"
#include "app/Preview/ModeBar.h"
#include "app/Style/EditIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vexa::app {

namespace {

constexpr int zoomSteps = 300;     // the slider's ticks over 1…4
constexpr int zoomButtonStep = 50; // − and + move the zoom by half

// Zoom 1 is tick 0, 2.5 is 150 and 4 is 300. The slider's handler in setLanes() does the reverse,
// so both must use the same hundredths.
int sliderValue(const Framing& framing) {
    return static_cast<int>(std::lround((framing.zoom - 1) * 100));
}

// − or + beside the slider: steps it as a page of the groove would.
QToolButton* zoomButton(const QString& iconName, const QString& name, QSlider* slider,
                        QAbstractSlider::SliderAction step, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(iconName);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(editIcon(iconName));
    button->setIconSize(QSize(14, 14));
    // triggerAction() holds the value within the slider's range and the change leaves through the
    // slider's valueChanged, so the buttons need no report of their own. Near an end the step is
    // shorter: from 280, + stops at 300.
    QObject::connect(button, &QToolButton::clicked, slider, [slider, step] { slider->triggerAction(step); });
    return button;
}

// Finds the buttons by the object names that zoomButton() took from the icon names; the names must
// stay the same in both places, as the results are used without a null check.
void enableZoomButtons(QWidget* group, int value) {
    group->findChild<QToolButton*>(QStringLiteral("zoom-out"))->setEnabled(value > 0);
    group->findChild<QToolButton*>(QStringLiteral("zoom-in"))->setEnabled(value < zoomSteps);
}

} // namespace

CropBar::CropBar(FramingChange onChange, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    besideRow_ =
        setUpModeBar(this, QStringLiteral("view-fullscreen"),
                     tr("Drag the picture to choose what's in frame · Ctrl+wheel or the slider to zoom"),
                     std::move(onDone));
    // The code below relies on what setUpModeBar() has built: a label named modeHint and a
    // vertical layout whose first item is the top row.
    hint_ = findChild<QLabel*>(QStringLiteral("modeHint"));
    belowRow_ = new QHBoxLayout;
    belowRow_->setSpacing(18);
    belowRow_->setAlignment(Qt::AlignRight);
    static_cast<QVBoxLayout*>(layout())->addLayout(belowRow_);
}

// The groups are all in one row at a time, so a filled besideRow_ is the answer. With no groups at
// all this gives belowRow_, so callers check the count.
QHBoxLayout* CropBar::lanesRow() const {
    return besideRow_->count() > 0 ? besideRow_ : belowRow_;
}

int CropBar::oneRowWidth() const {
    // Counted piece by piece: the rows' own hints leave out the hint, which they
    // may cut, and groups that are not shown yet.
    auto* topRow = static_cast<QHBoxLayout*>(layout()->itemAt(0)->layout());
    // For example, a hint of 400, one other item of 60 and one lane group of 250 make 710 in three
    // pieces; two spacings of 10 and margins of 8 on each side bring it to 746.
    int width = hint_->sizeHint().width();
    int pieces = 1;
    for (int i = 0; i < topRow->count(); ++i) {
        QLayoutItem* item = topRow->itemAt(i);
        // isEmpty() leaves out spacers and hidden widgets. The hint is already counted and the
        // lanes are added below, from whichever row holds them.
        if (item->widget() == hint_ || item->layout() == besideRow_ || item->isEmpty()) continue;
        width += item->sizeHint().width();
        ++pieces;
    }
    QHBoxLayout* lanes = lanesRow();
    for (int i = 0; i < lanes->count(); ++i)
        width += lanes->itemAt(i)->widget()->sizeHint().width() + (i > 0 ? lanes->spacing() : 0);
    if (lanes->count() > 0) ++pieces;
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + width + topRow->spacing() * (pieces - 1) + margins.right();
}

void CropBar::placeLanes() {
    QHBoxLayout* from = lanesRow();
    // Two or more lanes go below at any width; a single lane stays beside the hint only if
    // everything fits.
    QHBoxLayout* to = lanes_.size() >= 2 || width() < oneRowWidth() ? belowRow_ : besideRow_;
    if (from == to) return;
    // Deleting a layout item leaves its widget alive. The groups are collected first and then
    // added in the same order, which keeps them matched to lanes_.
    std::vector<QWidget*> groups;
    while (auto* item = from->takeAt(0)) {
        groups.push_back(item->widget());
        delete item;
    }
    for (QWidget* group : groups)
        to->addWidget(group);
}

void CropBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLanes();
}

void CropBar::setLanes(const std::vector<CropLane>& lanes) {
    const bool sameShape = lanes.size() == lanes_.size();
    lanes_ = lanes;
    if (sameShape && lanesRow()->count() > 0) {
        // Only the values changed: move the sliders and buttons without rebuilding them.
        for (size_t i = 0; i < lanes_.size(); ++i) {
            auto* group = lanesRow()->itemAt(static_cast<int>(i))->widget();
            auto* slider = group->findChild<QSlider*>();
            auto* reset = group->findChild<QPushButton*>();
            // Without the block, setValue() would report the value just received back through
            // onChange_.
            const QSignalBlocker block(slider);
            // A handle the user is holding isn't moved under the pointer; the buttons still follow
            // the lane's framing.
            if (!slider->isSliderDown()) slider->setValue(sliderValue(lanes_[i].framing));
            enableZoomButtons(group, sliderValue(lanes_[i].framing));
            reset->setEnabled(!lanes_[i].framing.isCentered());
        }
        return;
    }
    for (QHBoxLayout* row : {besideRow_, belowRow_}) {
        while (auto* item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    for (size_t i = 0; i < lanes_.size(); ++i) {
        auto* group = new QWidget(this);
        // A row to itself stays compact; a narrow bar shortens the lane's name.
        group->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const CropLane& lane = lanes_[i];
        // A single lane needs no dot or name to tell it apart.
        if (lanes_.size() >= 2) {
            auto* dot = new QLabel(group);
            dot->setFixedSize(8, 8);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(lane.color.name()));
            auto* title = new ElidedLabel(group, Qt::ElideRight);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            title->setFullText(lane.title);
            row->addWidget(dot);
            row->addWidget(title);
        }
        auto* slider = new QSlider(Qt::Horizontal, group);
        slider->setRange(0, zoomSteps);
        slider->setPageStep(zoomButtonStep);
        slider->setMinimumWidth(70);
        slider->setMaximumWidth(110);
        slider->setFocusPolicy(Qt::NoFocus);
        // Set before the signal is connected, so building the controls reports no change.
        slider->setValue(sliderValue(lane.framing));
        auto* minus = zoomButton(QStringLiteral("zoom-out"), tr("Zoom Out"), slider,
                                 QAbstractSlider::SliderPageStepSub, group);
        auto* plus = zoomButton(QStringLiteral("zoom-in"), tr("Zoom In"), slider,
                                QAbstractSlider::SliderPageStepAdd, group);
        auto* reset = new QPushButton(tr("Reset"), group);
        reset->setFocusPolicy(Qt::NoFocus);
        reset->setEnabled(!lane.framing.isCentered());
        const int id = lane.id;
        // Reads the framing from lanes_ at the time of the move, so the zoom applies to the latest
        // position and not to the one at build time. Tick 150 gives zoom 2.5. The index is checked
        // because lanes_ may have become shorter since.
        connect(slider, &QSlider::valueChanged, this, [this, i, id](int value) {
            if (i >= lanes_.size()) return;
            onChange_(id, lanes_[i].framing.zoomed(1 + value / 100.0));
        });
        connect(reset, &QPushButton::clicked, this, [this, id] { onChange_(id, Framing::centered()); });
        row->addWidget(minus);
        row->addWidget(slider);
        row->addWidget(plus);
        row->addWidget(reset);
        enableZoomButtons(group, slider->value());
        // New groups start in besideRow_, where lanesRow() finds them; placeLanes() then moves
        // them below if needed.
        besideRow_->addWidget(group);
    }
    placeLanes();
}

} // namespace vexa::app
