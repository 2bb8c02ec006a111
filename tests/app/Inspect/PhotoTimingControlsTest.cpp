/*
 * Checks that photo durations snap to half seconds from 1 to 30 and that the slider, stepper and
 * check box write through the callbacks they are given.
 */
#include "app/Inspect/PhotoTimingControls.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa::app;

TEST(PhotoTimingControls, ShowForStoresHalfSecondsWithinItsRange) {
    struct Case {
        double delivered, stored;
    };
    // 4.25 lies halfway between 4.0 and 4.5 and goes up. Infinity gives the minimum 1.0 like NaN,
    // whereas the finite 31 stops at 30.
    for (const Case c :
         {Case{4.26, 4.5}, Case{4.24, 4.0}, Case{4.25, 4.5}, Case{1.0, 1.0}, Case{0.2, 1.0}, Case{31, 30},
          Case{std::nan(""), 1.0}, Case{std::numeric_limits<double>::infinity(), 1.0}})
        EXPECT_EQ(PhotoTimingControls::showFor(c.delivered), c.stored) << c.delivered;
}

TEST(PhotoTimingControls, SliderStepperAndToggleWriteTheBinding) {
    double duration = 4.0;
    bool slowZoom = true;
    int writes = 0;
    PhotoTimingControls controls({[&] { return duration; },
                                  [&](double value) {
                                      duration = value;
                                      ++writes;
                                  },
                                  [&] { return slowZoom; }, [&](bool on) { slowZoom = on; }});
    EXPECT_EQ(controls.stepper()->text(), QStringLiteral("4.0 s"));
    // The slider counts hundredths of a second: 426 means 4.26 s, stored as 4.5.
    controls.slider()->setValue(426);
    EXPECT_EQ(duration, 4.5);
    EXPECT_EQ(controls.stepper()->text(), QStringLiteral("4.5 s"));
    controls.slider()->setValue(424);
    EXPECT_EQ(duration, 4.0);
    controls.stepper()->stepUp();
    EXPECT_EQ(duration, 4.5);
    controls.stepper()->setValue(40);
    EXPECT_EQ(duration, 30);
    controls.findChild<QCheckBox*>()->click();
    EXPECT_FALSE(slowZoom);
    // Two slider moves, one step and one set value; the zoom toggle has its own setter.
    EXPECT_EQ(writes, 4);
}
