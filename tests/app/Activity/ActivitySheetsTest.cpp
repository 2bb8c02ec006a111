// The Align Data and Adjust Activity Time sheets as a rider meets them, and
// the line-up badge on a sidebar row.
#include "ActivityTestMedia.h"
#include "TaskDrain.h"
#include "app/Activity/ActivityTimeSheet.h"
#include "app/Activity/AlignSheet.h"
#include "app/Activity/DetailChart.h"
#include "app/Core/AppModel.h"
#include "app/Style/CapsuleBadge.h"
#include "app/support/ModelSeed.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace vexa::app {
namespace {

using Method = ActivityAlignment::Method;

Date afterNoon(double seconds) {
    return vexa::app::test::noon() + std::chrono::duration<double>(seconds);
}

struct Sheets : ::testing::Test {
    Sheets() {
        activity =
            new ActivityItem("/data/loop.fit",
                             vexa::app::test::testActivity("Loop", vexa::app::test::noon(), 3600), 0, &model);
        vexa::app::test::ModelSeed::setActivities(model, {activity});
        ride = new RideItem(vexa::app::test::cameraRide("GX01", 300, "HERO11 Black", afterNoon(600)), &model);
        byHand =
            new RideItem(vexa::app::test::cameraRide("GX02", 300, "HERO11 Black", afterNoon(1500)), &model);
        noData = new RideItem(
            vexa::app::test::cameraRide("GX03", 300, "HERO9", std::nullopt, afterNoon(2400)), &model);
        vexa::app::test::ModelSeed::setRides(model, {ride, byHand, noData});
        byHand->apply(DataLink{activity->id(), {1400, Method::manual, std::nullopt, 1500, std::nullopt}},
                      activity->activity(), model.overlay().units);
    }
    // A sheet shown at its own size, its first placement done.
    std::unique_ptr<AlignSheet> alignSheet(RideItem* which = nullptr) {
        auto sheet = std::make_unique<AlignSheet>(model, which ? *which : *ride);
        sheet->show();
        vexa::app::test::drainTasks();
        QCoreApplication::processEvents();
        return sheet;
    }
    AppModel model;
    ActivityItem* activity = nullptr;
    RideItem* ride = nullptr;
    RideItem* byHand = nullptr;
    RideItem* noData = nullptr; // no GPS and no motion data: nothing to match
};

// Every named control lies whole inside the sheet, at least its minimum size,
// and clear of the others but those it holds.
void expectLaidOut(const QWidget& sheet, const QList<const QWidget*>& controls, const std::string& when) {
    QList<const QWidget*> placed;
    for (const QWidget* control : controls) {
        ASSERT_TRUE(control) << when;
        if (!control->isVisible()) continue;
        const std::string name = when + ": " + control->objectName().toStdString();
        const QRect place(control->mapTo(&sheet, QPoint(0, 0)), control->size());
        EXPECT_TRUE(sheet.rect().contains(place))
            << name << " ends " << place.bottom() - sheet.rect().bottom() << " px below the sheet";
        EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
        // A wrapped caption squeezed below its lines draws them over its neighbours.
        const int needed = control->hasHeightForWidth() ? control->heightForWidth(control->width())
                                                        : control->minimumSizeHint().height();
        EXPECT_GE(control->height(), needed) << name;
        for (const QWidget* other : placed) {
            if (other->isAncestorOf(control) || control->isAncestorOf(other)) continue;
            const QRect otherPlace(other->mapTo(&sheet, QPoint(0, 0)), other->size());
            EXPECT_FALSE(place.intersects(otherPlace))
                << name << " overlaps " << other->objectName().toStdString();
        }
        placed << control;
    }
}

TEST_F(Sheets, TheOffsetRowGivesTheSliderTheRoomAndTheClockFixGrowsTheSheet) {
    for (RideItem* which : {ride, noData}) {
        const auto sheet = alignSheet(which);
        const std::string name = which->ride()->name();
        ASSERT_TRUE(sheet->state().clockOffset) << name;
        auto* slider = sheet->findChild<QSlider*>(QStringLiteral("offsetSlider"));
        QList<const QWidget*> row{slider};
        for (QToolButton* nudge : sheet->findChildren<QToolButton*>())
            if (nudge->objectName().startsWith(QStringLiteral("nudge"))) row << nudge;
        ASSERT_EQ(row.size(), 9);
        // One row: the eight nudges stay compact and the slider takes the rest.
        // Centred on one line; controls whose heights differ by an odd number of
        // pixels can only be centred within one.
        const auto centre = [&](const QWidget* control) {
            return control->mapTo(sheet.get(), QPoint(0, 0)).y() + control->height() / 2.0;
        };
        for (const QWidget* control : row)
            EXPECT_LE(std::abs(centre(control) - centre(slider)), 1.0) << control->objectName().toStdString();
        EXPECT_GT(slider->width(), sheet->width() / 3);

        const auto controls = [&] {
            QList<const QWidget*> all = row;
            all << sheet->findChild<DetailChart*>() << sheet->findChild<QLabel*>(QStringLiteral("detailNote"))
                << sheet->findChild<QLabel*>(QStringLiteral("startText"))
                << sheet->findChild<QWidget*>(QStringLiteral("clockFix"))
                << sheet->findChild<QLabel*>(QStringLiteral("clockFixNote"))
                << sheet->findChild<QPushButton*>(QStringLiteral("done"));
            return all;
        };
        expectLaidOut(*sheet, controls(), name + " placed");
        // Two minutes off the clock: the clock fix shows, and the sheet grows to hold it.
        sheet->set(*sheet->state().clockOffset + 120);
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("clockFix"))->isVisible()) << name;
        expectLaidOut(*sheet, controls(), name + " with the clock fix");
        sheet->set(*sheet->state().clockOffset);
        QCoreApplication::processEvents();
        expectLaidOut(*sheet, controls(), name + " without it again");
    }
}

TEST_F(Sheets, PickingTheChosenActivityAgainKeepsThePlacement) {
    const auto sheet = alignSheet();
    sheet->set(640.5);
    auto* picker = sheet->findChild<QComboBox*>(QStringLiteral("activityPicker"));
    emit picker->activated(picker->currentIndex());
    vexa::app::test::drainTasks();
    EXPECT_FALSE(sheet->state().working);
    EXPECT_EQ(sheet->state().offset, 640.5);
    EXPECT_EQ(sheet->state().method, Method::manual);
}

TEST_F(Sheets, AdjustActivityTimeShowsTheShiftAndAppliesTheWholeOfIt) {
    struct Case {
        double storedShift;
        std::vector<const char*> buttons;
        QString shiftText; // empty: hidden
        bool resetEnabled;
    };
    const Case cases[] = {
        {3600, {}, QStringLiteral("· +1:00:00"), true},
        {0, {}, QString(), false},
        {0, {"shift1"}, QStringLiteral("· +1.0 s"), true},
        {0, {"shift1", "shift-1"}, QString(), false},
        {0, {"shift-86400"}, QStringLiteral("· \u22121 d 0:00"), true},
    };
    for (const Case& c : cases) {
        activity->setTimeShift(c.storedShift);
        ActivityTimeSheet sheet(model, *activity);
        sheet.show();
        for (const char* name : c.buttons)
            sheet.findChild<QPushButton*>(QString::fromLatin1(name))->click();
        auto* shiftText = sheet.findChild<QLabel*>(QStringLiteral("shiftText"));
        EXPECT_EQ(shiftText->isVisible() ? shiftText->text() : QString(), c.shiftText) << c.storedShift;
        auto* reset = sheet.findChild<QPushButton*>();
        ASSERT_EQ(reset->text(), QStringLiteral("Reset"));
        EXPECT_EQ(reset->isEnabled(), c.resetEnabled) << c.storedShift;
        // The explanation wraps inside the sheet's width.
        EXPECT_EQ(sheet.width(), 520);
    }

    // An hour's shift: Reset goes back to the recording, Apply stores 0 and lines
    // the clips up again, the one placed by hand staying where it was.
    activity->setTimeShift(3600);
    ActivityTimeSheet sheet(model, *activity);
    sheet.show();
    sheet.findChild<QPushButton*>()->click();
    EXPECT_EQ(sheet.shift(), 0);
    QSignalSpy closed(&sheet, &QDialog::accepted);
    sheet.findChild<QPushButton*>(QStringLiteral("apply"))->click();
    EXPECT_EQ(closed.count(), 1);
    vexa::app::test::drainTasks();
    EXPECT_EQ(activity->timeShift(), 0);
    ASSERT_TRUE(ride->link());
    EXPECT_EQ(ride->link()->alignment.method, Method::gpsClock);
    EXPECT_NEAR(ride->link()->alignment.offset, 600, 1);
    EXPECT_EQ(byHand->link()->alignment.offset, 1400);
}

TEST(CapsuleBadgeTest, AClickOnAClickableBadgeStaysWithTheBadge) {
    // The badge sits on a row that selects its ride on a press.
    class Row : public QWidget {
      public:
        int presses = 0;

      protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    for (const bool clickable : {true, false}) {
        Row row;
        auto* badge = new CapsuleBadge(QStringLiteral("FIT · GPS clock"), QStringLiteral("waveform.path.ecg"),
                                       {}, &row);
        badge->setClickable(clickable);
        badge->adjustSize();
        row.resize(200, 40);
        row.show();
        QSignalSpy clicked(badge, &CapsuleBadge::clicked);
        QTest::mouseClick(badge, Qt::LeftButton, {}, badge->rect().center());
        EXPECT_EQ(clicked.count(), clickable ? 1 : 0);
        EXPECT_EQ(row.presses, clickable ? 0 : 1);
    }
}

} // namespace
} // namespace vexa::app
