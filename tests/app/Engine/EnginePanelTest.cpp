// The Engine tab offscreen: the working copy, its debounced re-tune through
// the model, the range fields, the gear lines and the fixes.
#include "app/Engine/EnginePanel.h"

#include "Core/CountCap.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Engine/PinEditor.h"
#include "app/Style/WrappedItemsArea.h"
#include "app/support/FakeEngineWork.h"
#include "app/support/LayoutFaults.h"
#include "app/support/ModelSeed.h"
#include "app/support/QtPrinting.h"
#include "app/support/TaskDrain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::app;
using vexa::app::test::fakeBike;
using vexa::app::test::FakeEngineWork;

namespace {

// A 60 s ride of one chapter file that the fake work never opens.
RideItem* rideItem(AppModel& model) {
    Ride::Fields fields;
    fields.name = "Morning loop";
    Ride::Chapter chapter;
    chapter.url = "/media/a/GX010001.MP4";
    chapter.duration = 60;
    fields.chapters.push_back(chapter);
    return new RideItem(std::make_shared<const Ride>(std::move(fields)), &model);
}

GearLine gearLine(double rpmPerMps, int64_t gear) {
    GearLine line;
    line.rpmPerMps = rpmPerMps;
    line.gear = gear;
    line.offset = -0.03;
    return line;
}

// 4321 rpm at 10 m/s all along, on the second of two named gear lines.
std::shared_ptr<const EngineAnalysis> reading(const EngineProfile& bike) {
    auto reading = std::make_shared<EngineAnalysis>();
    reading->profile = bike;
    reading->duration = 60;
    reading->rate = 10;
    reading->rpm.assign(600, 4321);
    reading->confidence.assign(600, 80);
    reading->source.assign(600, 1);
    reading->line.assign(600, 1);
    reading->speed.assign(600, 100);
    reading->lines = {gearLine(600, 1), gearLine(432.1, 2)};
    return reading;
}

// Fixture for the tab on a real model whose engine work is faked, so that a test decides when
// progress and results arrive. The model and the fake are declared before the panel and therefore
// outlive it. The tests edit through the panel's own widgets and then look at three places: the
// panel's working copy, the item's reading and the fake's count of tracks.
struct EngineTab : testing::Test {
    void SetUp() override {
        model.engineWork().setWork(fake.work());
        item = rideItem(model);
        vexa::app::test::ModelSeed::setRides(model, {item});
    }
    void TearDown() override {
        // The panel goes first, because closing it can still send a waiting edit to the model.
        // Then the engine is stopped, the fake lets go of what is running, and the wait and the
        // drain make sure that no job is left when the model and the fake are destroyed.
        panel.reset();
        model.stopEngine();
        fake.succeed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return fake.running() == 0; }));
        vexa::app::test::drainTasks();
    }
    EnginePanel& open() {
        // The playhead is passed as a function, so the panel gets the fixture's value at the time
        // it asks.
        panel = std::make_unique<EnginePanel>(model, *item, [this] { return playhead; });
        panel->resize(320, 900);
        panel->show();
        return *panel;
    }
    // Opens the tab on a ride with a reading and lets its evidence arrive.
    EnginePanel& openReady() {
        // The reading is set before the tab opens, so the panel starts on it and asks for its
        // evidence; succeed then lets that job finish.
        item->setEngine(reading(bike));
        open();
        fake.succeed();
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
        return *panel;
    }
    template <class T> T* child(const char* name) const {
        return panel->findChild<T*>(QString::fromUtf8(name));
    }
    // Lets every re-tune asked for so far arrive.
    void settle() {
        // An edit first waits out its delay and then runs as work, so both have to be over.
        // Checking one alone could return while an edit is in the other stage.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->applyPending() && !panel->isWorking(); }, 20000));
    }

    FakeEngineWork fake;
    AppModel model;
    RideItem* item = nullptr;
    EngineProfile bike = fakeBike("KTM 300");
    double playhead = 12;
    std::unique_ptr<EnginePanel> panel;
};

TEST_F(EngineTab, WithoutAReadingItOffersOneAndShowsItsJob) {
    open();
    auto* analyze = child<QPushButton>("analyzeEngine");
    ASSERT_NE(analyze, nullptr);
    EXPECT_TRUE(analyze->isVisible());
    EXPECT_TRUE(analyze->isEnabled());
    // The click opens the model's engine sheet for this ride and starts no job itself; the test
    // starts the job directly below.
    QTest::mouseClick(analyze, Qt::LeftButton);
    ASSERT_TRUE(model.engineSheet());
    EXPECT_EQ(model.engineSheet()->rides, std::vector<UUID>{item->id()});

    model.analyzeEngine({item->id()}, bike);
    EXPECT_FALSE(analyze->isEnabled());
    fake.progress(0.5);
    // Progress reaches the model through the event loop, so it has to be waited for rather than
    // read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.engineJobs().front().progress > 0; }));
    fake.succeed();
    // The reading arrives: the tab shows it, not ready until the evidence is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->engine() != nullptr; }, 20000));
    EXPECT_FALSE(analyze->isVisible());
    EXPECT_TRUE(child<QLabel>("bikeName")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
}

TEST_F(EngineTab, ControlsWaitForTheEvidenceWhoseProgressShows) {
    item->setEngine(reading(bike));
    open();
    // The fake has not been told to succeed, so the evidence stays outstanding. The tuning
    // controls are off until it comes, while a new analysis can already be asked for.
    EXPECT_FALSE(panel->isReady());
    EXPECT_FALSE(child<QSlider>("smoothing")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>("gearLine0")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("analyzeAgain")->isEnabled());
    // 0.425 is shown as 42%, not as 43%.
    fake.progress(0.425);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return child<QLabel>("evidenceProgress")->text() ==
               QStringLiteral("Reading the sound so it can be tuned… 42%");
    }));
    EXPECT_TRUE(child<QLabel>("evidenceProgress")->isVisible());
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
    EXPECT_TRUE(child<QSlider>("smoothing")->isEnabled());
    EXPECT_FALSE(child<QLabel>("evidenceProgress")->isVisible());
    EXPECT_EQ(child<QLabel>("summary")->text(), QStringLiteral("Heard 100% · from gear 0% · no reading 0%"));
}

TEST_F(EngineTab, TheSummaryIsWorkedOutOncePerReadingNotOnEveryProgressTick) {
    // The tab is not told when this reading changes, so a summary worked out
    // again on a tick would show the change.
    const auto changing = std::const_pointer_cast<EngineAnalysis>(reading(bike));
    item->setEngine(changing);
    open();
    // The first summary must be finished before the frames change below, or it could be worked out
    // from the changed ones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->deriving(); }, 20000));
    const QString heard = QStringLiteral("Heard 100% · from gear 0% · no reading 0%");
    EXPECT_EQ(child<QLabel>("summary")->text(), heard);
    changing->source.assign(600, 2);
    for (const int percent : {10, 20, 30}) {
        fake.progress(percent / 100.0);
        // Waiting until each percentage is on screen proves that the tick reached the panel.
        // Without that the summary might be unchanged simply because no tick had arrived.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return child<QLabel>("evidenceProgress")->text().endsWith(QStringLiteral("… %1%").arg(percent));
        }));
    }
    EXPECT_EQ(child<QLabel>("summary")->text(), heard);

    // A copy with the same frames is a different object, which the item takes as a new reading, so
    // the summary is worked out again and shows the source set above.
    item->setEngine(std::make_shared<const EngineAnalysis>(*changing));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return child<QLabel>("summary")->text() ==
               QStringLiteral("Heard 0% · from gear 100% · no reading 0%");
    }));
}

TEST_F(EngineTab, TheSummaryShownIsTheOneWorkedOutWithTheReadingsLanes) {
    // Changed after its summary was worked out, the reading shows whether the
    // tab went through its frames again.
    const auto changing = std::const_pointer_cast<EngineAnalysis>(reading(bike));
    item->setEngine(changing);
    // No panel exists yet: the item works out the summary by itself once it has a reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->engineSummary().has_value(); }, 20000));
    EXPECT_EQ(*item->engineSummary(), changing->summary());
    // A panel that counted the frames again on opening would now show 0% heard. The text must be
    // the summary the item already holds.
    changing->source.assign(600, 2);
    open();
    EXPECT_EQ(child<QLabel>("summary")->text(), QStringLiteral("Heard 100% · from gear 0% · no reading 0%"));
}

TEST_F(EngineTab, ABurstOfSliderMovesRetunesOnceWithTheLastValues) {
    openReady();
    auto* smoothing = child<QSlider>("smoothing");
    for (int move = 0; move < 3; ++move)
        QTest::keyClick(smoothing, Qt::Key_PageUp);
    // Three key presses have changed the working copy, but no track has started: they share one
    // delay.
    EXPECT_TRUE(panel->applyPending());
    EXPECT_EQ(fake.tracks(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->engine()->tuning.smoothing == 0.8; }, 20000));
    settle();
    EXPECT_EQ(fake.tracks(), 1);
    // The re-tuned reading keeps the working copy as it is.
    EXPECT_EQ(panel->tuning().smoothing, 0.8);
    EXPECT_EQ(item->engine()->profile, bike);
}

TEST_F(EngineTab, AMoveAndBackRetunesNothing) {
    openReady();
    auto* readings = child<QSlider>("readings");
    QTest::keyClick(readings, Qt::Key_PageUp);
    EXPECT_TRUE(panel->applyPending());
    QTest::keyClick(readings, Qt::Key_PageDown);
    // Back at the values the reading was made with there is nothing to apply, so the waiting
    // re-tune is called off rather than run for the same result.
    EXPECT_FALSE(panel->applyPending());
    settle();
    EXPECT_EQ(fake.tracks(), 0);
    EXPECT_FALSE(child<QPushButton>("restoreDefaults")->isEnabled());
}

TEST_F(EngineTab, RangeFieldsKeepTheMaximumAboveTwiceTheIdle) {
    openReady();
    auto* idle = child<QLineEdit>("idleRPM");
    auto* max = child<QLineEdit>("maxRPM");
    EXPECT_EQ(idle->text(), QStringLiteral("1500"));
    const auto type = [](QLineEdit* field, const char* text) {
        // Selecting the whole text first makes the typing replace it, and Return commits the
        // field.
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Return);
    };
    // Twice 7000 is 14000, above the maximum of 12000, so the entry is refused and the field goes
    // back to the value in use.
    type(idle, "7000");
    EXPECT_EQ(panel->profile()->idleRPM, 1500);
    EXPECT_EQ(idle->text(), QStringLiteral("1500"));
    // Exactly twice the idle of 1500 is still refused; 3001 is the first whole number that passes.
    type(max, "3000");
    EXPECT_EQ(panel->profile()->maxRPM, 12000);
    type(max, "3001");
    EXPECT_EQ(panel->profile()->maxRPM, 3001);
    EXPECT_TRUE(panel->applyPending());
    // Restoring takes the saved bike's range back when the bike is among the choices.
    model.settings().saveBike(bike);
    // Moves a slider too, so that restoring has both a tuning and a rev range to put back.
    QTest::keyClick(child<QSlider>("smoothing"), Qt::Key_PageUp);
    QTest::mouseClick(child<QPushButton>("restoreDefaults"), Qt::LeftButton);
    EXPECT_EQ(panel->profile()->maxRPM, 12000);
    EXPECT_TRUE(panel->tuning().hasDefaultSettings());
    // Takes the bike saved above out of the settings again.
    model.settings().setBikes({});
    settle();
}

TEST_F(EngineTab, HidingAGearLineShowsAtOnceAndReachesTheReading) {
    openReady();
    QTest::mouseClick(child<QCheckBox>("gearLine1"), Qt::LeftButton);
    // A hidden line is remembered by its rpm per m/s, not by its place in the list. The working
    // copy has it at once, and the item's reading follows when the re-tune is done.
    EXPECT_EQ(panel->tuning().hiddenLines, std::vector<double>{432.1});
    EXPECT_FALSE(child<QCheckBox>("gearLine1")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("gearLine0")->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item->engine()->tuning.hiddenLines.empty(); }, 20000));
    settle();
}

TEST_F(EngineTab, PinsAndSpansAreListedAndRemoved) {
    openReady();
    panel->openPinEditor();
    PinEditor* editor = panel->pinEditor();
    ASSERT_NE(editor, nullptr);
    // The editor opens with the reading's rpm at the playhead as its starting value.
    EXPECT_EQ(editor->field().text(), QStringLiteral("4321"));
    editor->field().selectAll();
    // This value is too low to pin. Return has to obey the same rule as the disabled button, so it
    // adds nothing.
    QTest::keyClicks(&editor->field(), QStringLiteral("299.9"));
    EXPECT_FALSE(editor->pinButton().isEnabled());
    QTest::keyClick(&editor->field(), Qt::Key_Return);
    EXPECT_TRUE(panel->tuning().pins.empty());
    editor->field().selectAll();
    QTest::keyClicks(&editor->field(), QStringLiteral("4321.7"));
    QTest::keyClick(&editor->field(), Qt::Key_Return);
    ASSERT_EQ(panel->tuning().pins.size(), 1u);
    EXPECT_EQ(panel->tuning().pins.front().rpm, 4321.7);
    // The pin sits at the playhead's 12 s and keeps the fraction of the typed rpm.
    EXPECT_EQ(panel->tuning().pins.front().time, 12);

    EXPECT_FALSE(panel->inOutButton().isEnabled());
    // The button needs a stretch to work on, so it becomes usable after the ride has both an In
    // and an Out.
    item->setClipStart(5);
    item->setClipEnd(12.25);
    ASSERT_TRUE(panel->inOutButton().isEnabled());
    QMenu* menu = panel->inOutButton().menu();
    // The menu's entries are made when it is about to show. Sending the signal by hand fills it
    // without opening a popup.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 4); // no engine, the section, two gears
    // The first entry marks the stretch as having no engine and the last gives it 2nd gear. Both
    // cover 5–12.25 s, and the second does not replace the first.
    menu->actions().front()->trigger();
    menu->actions().back()->trigger();
    ASSERT_EQ(panel->tuning().spans.size(), 2u);
    EXPECT_EQ(panel->tuning().spans[1].gear, 2);

    // The summary line uses the same separator and is collected as well, so the checks look for
    // single rows and do not compare the whole list. Shown values are cut, not rounded up: 12.25 s
    // reads 0:12.2 and 4321.7 rpm reads 4,321.
    QStringList rows;
    for (auto* label : panel->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral(" · "))) rows << label->text();
    EXPECT_TRUE(rows.contains(QStringLiteral("0:05.0–0:12.2 · no engine"))) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("0:12.0 · 4,321 rpm")));
    EXPECT_TRUE(rows.contains(QStringLiteral("0:05.0–0:12.2 · 2nd gear")));

    auto removes = panel->findChildren<QToolButton*>(QStringLiteral("removeFix"));
    ASSERT_EQ(removes.size(), 3);
    QTest::mouseClick(removes.front(), Qt::LeftButton);
    // Pins and spans are counted together, so the check does not depend on which kind of fix is
    // listed first.
    EXPECT_EQ(panel->tuning().spans.size() + panel->tuning().pins.size(), 2u);
    settle();
}

TEST_F(EngineTab, ANewReadingReloadsTheWorkingCopyOnlyForAnotherBike) {
    openReady();
    QTest::keyClick(child<QSlider>("smoothing"), Qt::Key_PageUp);
    EngineTuning edited = panel->tuning();
    // A reading of the same bike arriving meanwhile leaves the edit alone.
    item->setEngine(reading(bike));
    EXPECT_EQ(panel->tuning(), edited);
    EXPECT_TRUE(panel->isReady());
    const EngineProfile other = fakeBike("Other");
    // A reading of another bike replaces both the profile and the tuning, which drops the edit.
    // The evidence at hand belongs to the earlier reading, so the panel is not ready until new
    // evidence comes.
    item->setEngine(reading(other));
    EXPECT_EQ(panel->profile(), other);
    EXPECT_FALSE(panel->isReady());
    EXPECT_TRUE(panel->tuning().hasDefaultSettings());
    fake.succeed();
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
    settle();
}

TEST_F(EngineTab, EveryControlFitsANarrowInspector) {
    // Copied into a non-const analysis so that fixes can be added before the item gets it. The
    // long name, a pin and a span give the narrow width something to squeeze.
    auto fixed = std::make_shared<EngineAnalysis>(
        *reading(fakeBike("Evening loop bike with a name far longer than the inspector is wide")));
    fixed->tuning.pins.push_back({UUID::random(), 3, 5200});
    fixed->tuning.spans.push_back(EngineTuning::Span::make(5, 8, std::nullopt));
    item->setEngine(fixed);
    open();
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
    // The width is what is tested; the height is generous, so that a lack of vertical room does
    // not add faults of its own.
    panel->resize(250, 1600);
    // The narrow width laid out: the layouts the resize asked for, and any they ask for in turn.
    vexa::app::test::drainTasks();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList faults;
    for (const auto& fault : vexa::app::test::layoutFaults(panel.get()))
        faults << fault.describe();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    auto removes = panel->findChildren<QToolButton*>(QStringLiteral("removeFix"));
    ASSERT_EQ(removes.size(), 2);
    QTest::mouseClick(removes.front(), Qt::LeftButton);
    EXPECT_EQ(panel->tuning().spans.size() + panel->tuning().pins.size(), 1u);
    settle();
}

// The most pins and spans make only the rows in view: the list scrolls to the last.
TEST_F(EngineTab, TheMostFixesMakeOnlyTheRowsInView) {
    auto fixed = std::make_shared<EngineAnalysis>(*reading(fakeBike("KTM")));
    // The pins start at 0 s, a thousandth of a second apart, while all the spans lie at 50 s. The
    // spans' text, no engine, is what the test looks for at the far end of the list.
    for (size_t i = 0; i < mostMarks; ++i) {
        fixed->tuning.pins.push_back(EngineTuning::Pin::make(0.001 * double(i), 5000));
        fixed->tuning.spans.push_back(EngineTuning::Span::make(50, 50.5, std::nullopt));
    }
    item->setEngine(fixed);
    open();
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
    panel->resize(300, 1600);
    panel->show();
    QCoreApplication::processEvents();
    const auto removes = [&] {
        // Rows dropped with deleteLater stay children of the panel until their delete event is
        // delivered. Without this they would still be found and counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel->findChildren<QToolButton*>(QStringLiteral("removeFix"));
    };
    EXPECT_GT(removes().size(), 0);
    // A fixed bound, far below two fixes for each of mostMarks, so a list that made all its rows
    // would exceed it.
    EXPECT_LT(removes().size(), 50);
    auto* area = panel->findChild<WrappedItemsArea*>();
    ASSERT_TRUE(area);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QStringList last;
    for (auto* label : panel->findChildren<QLabel*>())
        if (label->isVisibleTo(panel.get()) && label->text().contains(QStringLiteral("no engine")))
            last << label->text();
    EXPECT_FALSE(last.isEmpty());
    // Counted again at the bottom, because rows left behind while scrolling would add up.
    EXPECT_LT(removes().size(), 50);
    settle();
}

TEST_F(EngineTab, AStoredBikeNameOfOneHugeWordShowsCutWithinThePanel) {
    // The name is put into the encoded text, so it comes in through decoding, as a stored reading
    // does, and not through a field set in memory.
    auto stored = JSON::parse(reading(bike)->encoded());
    stored["profile"]["name"] = std::string(longestParsedString, 'n');
    item->setEngine(std::make_shared<const EngineAnalysis>(EngineAnalysis::decoded(stored.dump())));
    open();
    fake.succeed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isReady(); }, 20000));
    auto* name = child<QLabel>("bikeName");
    // The name comes out cut to longestName characters. As one word without a break it gives the
    // label no place to wrap, so its width is checked as well.
    EXPECT_EQ(name->text(), QString(longestName, QLatin1Char('n')));
    EXPECT_LE(name->width(), panel->width());
}

TEST_F(EngineTab, AnEditStillWaitingWhenTheTabGoesReachesTheRide) {
    openReady();
    // The slider counts in thousandths, so 900 means a smoothing of 0.9.
    child<QSlider>("smoothing")->setValue(900);
    ASSERT_TRUE(panel->applyPending());
    // Closing the tab during the delay must hand the edit to the model at once. An edit that lived
    // only in the panel's timer would be lost with the panel.
    panel.reset();
    // The tab shown again at once has no edits of its own, so it follows the re-tune.
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->engine()->tuning.smoothing == 0.9; }, 20000));
    EXPECT_EQ(panel->tuning().smoothing, 0.9);
    EXPECT_EQ(child<QSlider>("smoothing")->value(), 900);
}

} // namespace
