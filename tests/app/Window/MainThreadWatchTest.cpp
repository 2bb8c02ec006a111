#include "app/Window/MainThreadWatch.h"

#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using vexa::app::MainThreadWatch;

namespace {

// Runs the events until a timer started now has fired twice: any timer due
// before it, the watch's heartbeat or its start, has fired by then.
void runDueTimers() {
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&probe, &QTimer::timeout, [&ticks] { ++ticks; });
    probe.start(1);
    ASSERT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 2; }, 5000));
}

// Keeps the main thread from its events for `ms`, as long work would.
void block(qint64 ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
    runDueTimers();
}

} // namespace

// A block before the first paint is timed as the launch's, not as a stall.
TEST(MainThreadWatch, OnlyABlockAfterTheFirstPaintAndBeforeTheStopCounts) {
    QWidget window;
    window.resize(200, 100);
    auto* watch = new MainThreadWatch(&window);
    watch->watch(window);
    block(150);
    EXPECT_EQ(watch->longestBlock(), 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint(); // the first paint, if it has not come yet
    runDueTimers();
    EXPECT_GE(watch->toFirstPaint(), 140);
    block(150);
    EXPECT_GE(watch->longestBlock(), 140);
    const qint64 before = watch->longestBlock();
    watch->stop();
    block(before + 100);
    EXPECT_EQ(watch->longestBlock(), before);
}
