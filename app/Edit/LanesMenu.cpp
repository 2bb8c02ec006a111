/*
 * Rebuilds the lanes menu from a fixed table of groups, reading the checked state from the model.
 * Toggling a lane writes a whole new set of lanes back to the model, while the entries at the end
 * open an inspector tab or ask for engine analysis. The connections use the menu as context, so
 * they end with it.
 */
#include "app/Edit/LanesMenu.h"

#include "app/Core/AppModel.h"
#include "app/Core/QtText.h"
#include "app/Core/RideItem.h"
#include "app/Core/SheetPresenters.h"
#include "app/Preview/DataLaneLayout.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <set>
#include <vector>

namespace vexa::app {

namespace {

// The lane groups of the lanes menu, in menu order.
struct LaneGroup {
    const char* name;
    std::vector<DataLaneKind> kinds;
};
const std::vector<LaneGroup>& laneGroups() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later calls.
    static const std::vector<LaneGroup> groups{
        {"Motion", {DataLaneKind::lean, DataLaneKind::gForce}},
        {"Audio", {DataLaneKind::audio}},
        {"Content", {DataLaneKind::scene, DataLaneKind::brightness}},
        {"Activity",
         {DataLaneKind::power, DataLaneKind::heartRate, DataLaneKind::cadence, DataLaneKind::elevation,
          DataLaneKind::gradient, DataLaneKind::temperature}},
        {"Engine", {DataLaneKind::rpm, DataLaneKind::gear, DataLaneKind::sounds}},
    };
    return groups;
}

} // namespace

void fillLanesMenu(QMenu& menu, AppModel& model, RideItem* item,
                   std::function<void(EditorInspectorTab)> openTab) {
    // Drops the entries of the last filling; without this each call would add a second set.
    menu.clear();
    for (const LaneGroup& group : laneGroups()) {
        menu.addSection(QObject::tr(group.name));
        for (DataLaneKind kind : group.kinds) {
            QAction* action = menu.addAction(qText(title(kind)));
            action->setCheckable(true);
            // Set before the connection below, so that filling the menu does not write to the
            // model.
            action->setChecked(model.visibleLanes().contains(kind));
            QObject::connect(action, &QAction::toggled, &menu, [&model, kind](bool on) {
                // Read again at each toggle, so changes made since the menu was filled are kept.
                auto lanes = model.visibleLanes();
                if (on) {
                    lanes.insert(kind);
                } else {
                    lanes.erase(kind);
                }
                model.setVisibleLanes(lanes);
            });
        }
    }
    menu.addSeparator();
    menu.addAction(QObject::tr("Show All"), &menu, [&model] {
        model.setVisibleLanes(std::set<DataLaneKind>(allDataLaneKinds.begin(), allDataLaneKinds.end()));
    });
    menu.addAction(QObject::tr("Hide All"), &menu, [&model] { model.setVisibleLanes({}); });
    menu.addSeparator();
    menu.addAction(QObject::tr("All Sensor Data…"), &menu, [openTab] { openTab(EditorInspectorTab::data); });
    // A ride without an engine gets the analysis entry, and only if that sheet can be shown; a
    // null item takes the other branch.
    if (item && !item->engine()) {
        if (SheetPresenters::of(model).shows(SheetPresenters::Sheet::engine))
            menu.addAction(QObject::tr("Analyze Engine Sound…"), &menu,
                           [&model, item = QPointer<RideItem>(item)] {
                               // The ride may be destroyed between filling the menu and the click.
                               if (item) model.askToAnalyzeEngine({item.data()});
                           });
    } else {
        menu.addAction(QObject::tr("Tune Engine Reading…"), &menu,
                       [openTab] { openTab(EditorInspectorTab::engine); });
    }
}

} // namespace vexa::app
