// The sync bar and the ride pickers on a real model: what each shows for each
// sync method and pair, what choosing writes, and the two-row arrangement.
#include "app/Compare/SyncBar.h"

#include "CompareTestRide.h"
#include "app/Compare/RidePickers.h"
#include "app/Core/AppModel.h"
#include "app/Style/SegmentedControl.h"
#include "app/support/ModelSeed.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Starts each test from the pair a_ and b_, chosen before a bar or picker is built. The pickers
// therefore open on their rides, items 1 and 2, and not on the placeholder at 0.
class SyncBarTest : public vexa::app::test::ComparePairTest {
  protected:
    void SetUp() override { choosePair(); }
};

TEST_F(SyncBarTest, ManualMarksShowTheViewAndTheCount) {
    SyncBar bar(model_);
    bar.resize(1400, 60);
    bar.show();
    EXPECT_FALSE(bar.view()->isVisible());
    EXPECT_FALSE(bar.markCount()->isVisible());
    // Emitting the control's signal takes the place of a click; index 1 has to arrive in the model
    // as the manual method.
    emit bar.sync()->chosen(1);
    EXPECT_EQ(model_.compareSync(), RideAlignment::Method::manual);
    EXPECT_TRUE(bar.view()->isVisible());
    EXPECT_EQ(bar.markCount()->text(), "0 marks");
    model_.setCompareMarks({SyncMark(1, 1)});
    EXPECT_EQ(bar.markCount()->text(), "1 mark");
    // Index 1 of the view control turns marking off, which a new model has on, so the false below
    // comes from this signal.
    emit bar.view()->chosen(1);
    EXPECT_FALSE(model_.compareMarking());
    model_.setCompareSync(RideAlignment::Method::gps);
    EXPECT_FALSE(bar.view()->isVisible());
    EXPECT_FALSE(model_.compareMarking()); // kept for when marks come back
}

TEST_F(SyncBarTest, FormatAndLayoutWriteTheModel) {
    SyncBar bar(model_);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test sets the
    // index and then emits the signal itself. The last item has to map to the last preset, which
    // ties the box's order to ExportPreset::all().
    const int last = bar.format()->count() - 1;
    bar.format()->setCurrentIndex(last);
    emit bar.format()->activated(last);
    EXPECT_EQ(model_.presetID(), ExportPreset::all()[size_t(last)].id);
    emit bar.layoutChoice()->activated(2);
    EXPECT_EQ(model_.compareLayout(), LayoutChoice::stacked);
    EXPECT_EQ(bar.layoutChoice()->itemText(0), "Auto");
}

TEST_F(SyncBarTest, ANarrowBarPutsTheSyncControlsOnASecondRow) {
    // The two widths add up to 900. A bar of 1000 has 100 to spare and fits, while one of exactly
    // 900 is refused, so some room beyond the bare sum is required.
    EXPECT_TRUE(SyncBar::fitsOneRow(1000, 500, 400));
    EXPECT_FALSE(SyncBar::fitsOneRow(900, 500, 400));
    model_.setCompareSync(RideAlignment::Method::manual);
    SyncBar bar(model_);
    bar.resize(1600, 80);
    bar.show();
    EXPECT_TRUE(bar.isOneRow());
    bar.resize(500, 80);
    // Waiting runs the event loop, so the rows may be rearranged in an event after the resize and
    // need not be done when resize() returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar.isOneRow(); }, 5000));
    EXPECT_TRUE(bar.sync()->isVisible());
}

TEST_F(SyncBarTest, PickersListTheRidesAndSwap) {
    RidePickers pickers(model_);
    // Two rides and the placeholder make three items, so a ride's item index is one more than its
    // place in the ride list.
    ASSERT_EQ(pickers.pickerA()->count(), 3);
    EXPECT_EQ(pickers.pickerA()->itemText(0), "Choose…");
    EXPECT_EQ(pickers.pickerA()->itemText(1),
              QString::fromStdString(a_->ride()->name()) + "  " + a_->dateText());
    EXPECT_EQ(pickers.pickerA()->currentIndex(), 1);
    EXPECT_EQ(pickers.pickerB()->currentIndex(), 2);
    model_.setNameA("Ann");
    pickers.swapButton()->click();
    EXPECT_EQ(model_.compareAID(), b_->id());
    // A name belongs to its ride and not to the side: "Ann", given to A, is B's after the swap.
    EXPECT_EQ(model_.nameB(), "Ann");
    EXPECT_EQ(pickers.pickerA()->currentIndex(), 2);
    pickers.pickerB()->setCurrentIndex(0);
    emit pickers.pickerB()->activated(0);
    EXPECT_FALSE(model_.compareBID());
    // The pickers follow the model while they live: with the rides gone, the placeholder is the
    // one item left.
    vexa::app::test::ModelSeed::setRides(model_, {});
    EXPECT_EQ(pickers.pickerA()->count(), 1);
}

} // namespace
} // namespace vexa::app
