/*
 * Shows one panel at a time under a tab bar, while the model holds which tab is chosen: a click
 * writes the tab to the model, and the model's signal runs showTab, which replaces the panel. A
 * tab chosen elsewhere takes the same path. Two things reach an open panel without remaking it:
 * the playhead for the Data tab, and a new picture from the clip's middle for the Adjust tab, sent
 * once the clip has rested.
 */
#include "app/Edit/EditorInspector.h"

#include "app/Core/AppModel.h"
#include "app/Core/RideItem.h"
#include "app/Edit/ClipAutoAdjust.h"
#include "app/Files/FileChooser.h"
#include "app/Inspect/AdjustPanel.h"
#include "app/Inspect/OverlayInspector.h"
#include "app/Inspect/SensorInspector.h"

#include <QProxyStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa::app {

namespace {

constexpr EditorInspectorTab tabOrder[] = {EditorInspectorTab::widgets, EditorInspectorTab::adjust,
                                           EditorInspectorTab::engine, EditorInspectorTab::data};

// Tabs with half the style's room beside their titles: all four fit the
// narrowest column whole.
class CompactTabs final : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

// Dragging In or Out moves the clip's middle many times a second: the looks are made
// again once it rests.
constexpr int posterSettleMs = 300;

} // namespace

EditorInspector::EditorInspector(AppModel& model, RideItem& item, EngineTab engineTab, QWidget* parent)
    : QWidget(parent), model_(model), item_(&item), engineTab_(std::move(engineTab)) {
    Q_ASSERT(engineTab_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setFocusPolicy(Qt::NoFocus);
    auto* compact = new CompactTabs;
    // setStyle takes no ownership, so the tab bar is made the style's parent and deletes it along
    // with itself.
    compact->setParent(tabs_);
    tabs_->setStyle(compact);
    for (EditorInspectorTab tab : tabOrder)
        tabs_->addTab(title(tab));
    auto* tabRow = new QVBoxLayout;
    tabRow->setContentsMargins(12, 10, 12, 6);
    tabRow->addWidget(tabs_);
    column->addLayout(tabRow);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < 4) model_.setEditorInspectorTab(tabOrder[index]);
    });
    connect(&model, &AppModel::editorInspectorTabChanged, this, &EditorInspector::showTab);
    clipMoved_ = new QTimer(this);
    clipMoved_->setSingleShot(true);
    clipMoved_->setInterval(posterSettleMs);
    connect(clipMoved_, &QTimer::timeout, this, [this] {
        if (auto* adjust = qobject_cast<AdjustPanel*>(panel_)) adjust->setPoster(clipPoster());
    });
    // start() on a running timer starts it over, so each move of In or Out puts the new picture
    // off by another 300 ms.
    connect(&item, &RideItem::clipStartChanged, clipMoved_, qOverload<>(&QTimer::start));
    connect(&item, &RideItem::clipEndChanged, clipMoved_, qOverload<>(&QTimer::start));
    showTab();
}

void EditorInspector::setPlayhead(double seconds) {
    playhead_ = seconds;
    if (auto* sensors = qobject_cast<SensorInspector*>(panel_)) sensors->setPlayhead(seconds);
}

void EditorInspector::showTab() {
    // The enum's value serves as the tab's index, so the enum and tabOrder must keep the same
    // order.
    const int index = static_cast<int>(model_.editorInspectorTab());
    // Without the blocker, setCurrentIndex would send the tab back to the model from within the
    // model's own signal.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
    if (panel_) {
        layout()->removeWidget(panel_);
        panel_->deleteLater();
    }
    panel_ = makePanel();
    static_cast<QVBoxLayout*>(layout())->addWidget(panel_, 1);
}

// The action keeps the ride and the middle it was made with: for a clip from 10 to 20 it asks for
// 15. After a move of In or Out a new one has to be made.
AdjustPanel::PosterAction EditorInspector::clipPoster() const {
    if (!item_) return {};
    const auto ride = item_->ride();
    const double middle = (item_->clipStart() + item_->clipEnd()) / 2;
    return [ride, middle](QObject* context, auto done) {
        AppModel::requestThumbnail(ride, middle, context, std::move(done));
    };
}

QWidget* EditorInspector::makePanel() {
    if (!item_) return new QWidget(this);
    switch (model_.editorInspectorTab()) {
    case EditorInspectorTab::adjust: {
        // The closures hold a guarded pointer, so once the ride is gone reading gives default
        // adjustments and writing does nothing.
        QPointer<RideItem> item = item_;
        AdjustPanel::Binding own{
            [item] { return item ? item->adjust() : ImageAdjustments{}; },
            [item](const ImageAdjustments& value) {
                if (item) item->setAdjust(value);
            },
        };
        AdjustPanel::AutoAction autoAction = [item](QObject* context, auto done) {
            if (!item) return;
            autoAdjustClip(*item, context, std::move(done));
        };
        return new AdjustPanel(model_, own, tr("clip"), item_->id(), clipPoster(), autoAction, this);
    }
    case EditorInspectorTab::widgets:
        return new OverlayInspector(model_, false, {item_.data()}, this);
    case EditorInspectorTab::engine:
        return engineTab_(
            model_, *item_, [this] { return playhead_; }, this);
    case EditorInspectorTab::data: {
        auto* sensors = new SensorInspector(model_, *item_, FileChooser::dialogs(), this);
        // setPlayhead reaches just the panel that is open, so a new one starts from the stored
        // time.
        sensors->setPlayhead(playhead_);
        return sensors;
    }
    }
    return new QWidget(this);
}

} // namespace vexa::app
