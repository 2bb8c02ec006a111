// The engine jobs row and the engine badge in the sidebar.
#include "QtPrinting.h"
#include "SampleMedia.h"
#include "TaskDrain.h"
#include "app/Core/AppModel.h"
#include "app/Core/SheetPresenters.h"
#include "app/Window/EngineBadge.h"
#include "app/Window/RideList.h"
#include "app/support/FakeEngineWork.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// A ride list over a model with three sample rides, where a fake does the engine work so a test
// decides when a read moves on. The list is declared last and so goes first, before the options
// and model it was built with; the fake goes last.
struct Sidebar {
    Sidebar() : options({QStringLiteral("vexa-editor")}), list(model, options) {
        list.resize(280, 700);
        // Replaced before the rides are added, so no job can start on the real work.
        model.engineWork().setWork(fake.work());
        // The window shows the Analyze Engine Sound sheet.
        SheetPresenters::of(model).add(SheetPresenters::Sheet::engine);
        vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 3, 0);
    }
    ~Sidebar() {
        // The destructor body runs while every member is still alive, so stopped jobs can finish
        // their remaining tasks against a valid model and fake.
        model.stopEngine();
        vexa::app::test::drainTasks();
    }
    app::test::FakeEngineWork fake;
    AppModel model;
    LaunchOptions options;
    RideList list;
};

// The row names the running job and counts those behind it: three rides give the first name and "2
// more".
TEST(EngineRows, JobsRowShowsTheFirstJobAndStopEndsTheQueue) {
    Sidebar sidebar;
    AppModel& model = sidebar.model;
    const auto rides = model.rides();
    model.analyzeEngine({rides[0]->id(), rides[1]->id(), rides[2]->id()}, app::test::fakeBike());
    const QString name = QString::fromStdString(rides[0]->ride()->name());
    EXPECT_EQ(sidebar.list.progressTexts(), (QStringList{"Reading engine sound… 0%", name + " · 2 more"}));
    // Progress is reported only once the fake has been asked to read.
    ASSERT_TRUE(sidebar.fake.waitForReads(1));
    sidebar.fake.progress(0.5);
    // The report reaches the model later, so the wait keeps events running until it lands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.engineJobs().front().progress > 0; }, 20000));
    // Half of the read shows as 47%, so the row's figure is not the read's own fraction.
    EXPECT_EQ(sidebar.list.progressTexts().front(), QStringLiteral("Reading engine sound… 47%"));

    // Searching inside the named row keeps a stop button elsewhere in the list from being picked.
    auto* stop = sidebar.list.findChild<QWidget*>(QStringLiteral("engineJobsRow"))
                     ->findChild<QToolButton*>(QStringLiteral("stop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Stop reading the engine sound"));
    stop->click();
    // One click drops the waiting jobs along with the running one, with no wait in between.
    EXPECT_TRUE(model.engineJobs().empty());
    EXPECT_TRUE(sidebar.list.progressTexts().isEmpty());
}

// The badge follows the ride's reading, and a click selects the ride and leads to its engine tab.
TEST(EngineRows, BadgeShowsWithAReadingAndOpensTheEngineTab) {
    Sidebar sidebar;
    AppModel& model = sidebar.model;
    RideItem& ride = *model.rides()[1];
    EngineBadge badge(model, ride);
    EXPECT_TRUE(badge.isHidden());
    EngineAnalysis reading;
    reading.profile.name = "KTM 300";
    ride.setEngine(std::make_shared<const EngineAnalysis>(reading));
    EXPECT_FALSE(badge.isHidden());
    EXPECT_EQ(badge.text(), QStringLiteral("RPM · no GPS"));
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Engine sound read for KTM 300. Click to tune it."));

    // Starting from compare gives the click a mode to change.
    model.setMode(WorkspaceMode::compare);
    badge.show();
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(model.selectedRideID(), ride.id());
    EXPECT_EQ(model.mode(), WorkspaceMode::edit);
    EXPECT_EQ(model.editorInspectorTab(), EditorInspectorTab::engine);

    // Already there: only the selection is written.
    model.setListSelection(model.rides()[0]->id());
    // The spies start after the selection moves away, so they count only what the second click
    // emits.
    QSignalSpy modes(&model, &AppModel::modeChanged);
    QSignalSpy tabs(&model, &AppModel::editorInspectorTabChanged);
    QTest::mouseClick(&badge, Qt::LeftButton);
    EXPECT_EQ(model.selectedRideID(), ride.id());
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(tabs.count(), 0);
}

TEST(EngineRows, RideMenuOffersAReadingOnceAndAgainAfterwards) {
    Sidebar sidebar;
    AppModel& model = sidebar.model;
    RideItem& ride = *model.rides()[0];
    // Builds a new menu on each call, since texts and enabled states are read from a menu made
    // after the latest change. An absent entry gives an empty text and false.
    const auto engineAction = [&] {
        std::unique_ptr<QMenu> menu(sidebar.list.menuFor(ride.id()));
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Analyze Engine Sound")))
                return std::make_pair(action->text(), action->isEnabled());
        return std::make_pair(QString(), false);
    };
    EXPECT_EQ(engineAction(), std::make_pair(QStringLiteral("Analyze Engine Sound…"), true));
    model.analyzeEngine({ride.id()}, app::test::fakeBike());
    EXPECT_EQ(engineAction(), std::make_pair(QStringLiteral("Analyze Engine Sound…"), false));
    model.stopEngine();
    // An empty analysis is enough, because having a reading is what changes the label. The job is
    // stopped first, as a queued ride keeps the entry disabled.
    ride.setEngine(std::make_shared<const EngineAnalysis>());
    EXPECT_EQ(engineAction(), std::make_pair(QStringLiteral("Analyze Engine Sound Again…"), true));
    {
        std::unique_ptr<QMenu> menu(sidebar.list.menuFor(ride.id()));
        // Picks the third action by position, so an entry inserted above it would break this step.
        menu->actions()[2]->trigger();
    }
    ASSERT_TRUE(model.engineSheet());
    EXPECT_EQ(model.engineSheet()->rides, std::vector<UUID>{ride.id()});
}

} // namespace
