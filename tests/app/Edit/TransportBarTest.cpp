// The transport bar's zoom slider: a click on its track zooms the filmstrip to that place.
#include "app/Edit/TransportBar.h"

#include "app/Edit/TrimViewport.h"
#include "app/Preview/Transport.h"

#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

TEST(TransportBarTest, AClickOnTheZoomTrackZooms) {
    TrimViewport viewport;
    TransportBar bar(viewport, {[](int) {}, [](double) {}, [] {}, [](double) {}});
    bar.setState(0, 30, 600, false, {0, 600});
    bar.resize(1200, 60);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    auto* slider = bar.findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(slider->isVisible());
    EXPECT_FALSE(viewport.span().has_value()); // the whole ride
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
    ASSERT_TRUE(viewport.span().has_value());
    // Straight to the clicked place, three quarters of the way to the closest zoom.
    EXPECT_NEAR(*viewport.span(), *Transport::zoomSliderSpan(0.75, 600), 3);
}

} // namespace
} // namespace vexa::app
