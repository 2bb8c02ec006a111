#include "app/Core/DefaultsWriter.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace vexa::app;

// Settings of a thousand saved bikes run to megabytes of text: encoding them
// on the main thread would stall the window at every change.
TEST(DefaultsWriterTest, AWriteBehindEncodesTheValuesOffTheMainThread) {
    QTemporaryDir dir;
    std::atomic<QThread*> encodedOn = nullptr;
    DefaultsWriter writer(dir.filePath(QStringLiteral("settings.json")), [&encodedOn] {
        return [&encodedOn] {
            encodedOn = QThread::currentThread();
            return vexa::JSON{{"editorPanelHeight", 240}};
        };
    });
    writer.changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !writer.isDue(); }, 10000));
    ASSERT_NE(encodedOn.load(), nullptr);
    EXPECT_NE(encodedOn.load(), QThread::currentThread());
}
