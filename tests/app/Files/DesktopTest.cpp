// The system desktop tells the person when nothing opens a file: xdg-open is
// replaced by scripts on PATH that fail as the real one does.
#include "app/Files/Desktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using vexa::app::Desktop;

namespace {

// A PATH whose only xdg-open ends with `code`; the old PATH comes back after.
struct FakeOpener {
    QTemporaryDir bin;
    QByteArray path = qgetenv("PATH");

    explicit FakeOpener(int code) {
        QFile script(bin.filePath("xdg-open"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(code) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8());
    }
    ~FakeOpener() {
        qputenv("PATH", path);
        Desktop::setFailureReport({});
    }
};

} // namespace

TEST(Desktop, NothingToOpenAFileWithIsReported) {
    for (const int code : {3, 4}) { // no tool found, the tool failed
        FakeOpener opener(code);
        QStringList reports;
        Desktop::setFailureReport([&](const QString& message) { reports << message; });
        Desktop::current().open(QStringLiteral("/tmp/Ride 1.fit"));
        Desktop::current().openFolder(QStringLiteral("/tmp/Trip"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 2; }, 10000)) << code;
        reports.sort();
        EXPECT_EQ(reports[0], QStringLiteral("No application is set up to open “Ride 1.fit”."));
        EXPECT_EQ(reports[1], QStringLiteral("No file manager could open “Trip”."));
    }
}

TEST(Desktop, AMissingOpenerIsReportedToo) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    QStringList reports;
    Desktop::setFailureReport([&](const QString& message) { reports << message; });
    Desktop::current().open(QStringLiteral("/tmp/a.mp4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 10000));
    qputenv("PATH", path);
    Desktop::setFailureReport({});
}
