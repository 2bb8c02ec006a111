#include "app/Window/MainThreadWatch.h"

#include <QTest>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

using vexa::app::MainThreadWatch;

namespace {

// Keeps the main thread from its events for `ms`, as long work would.
void block(qint64 ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
    QTest::qWait(30);
}

} // namespace

TEST(MainThreadWatch, OnlyABlockAfterTheFirstPaintAndBeforeTheStopCounts) {
    QWidget window;
    window.resize(200, 100);
    auto* watch = new MainThreadWatch(window);
    block(150);
    EXPECT_EQ(watch->longestBlock(), 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(30);
    block(150);
    EXPECT_GE(watch->longestBlock(), 140);
    const qint64 before = watch->longestBlock();
    watch->stop();
    block(before + 100);
    EXPECT_EQ(watch->longestBlock(), before);
}
