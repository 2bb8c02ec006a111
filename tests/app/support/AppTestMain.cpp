// The app tests' entry: a QApplication on the offscreen platform, with HOME
// and the XDG folders inside a temporary folder so no test reads or writes
// the user's settings, projects or trash.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vexa-app-test-XXXXXX"));
    if (!home.isValid()) {
        return 2;
    }
    const QByteArray root = home.path().toUtf8();
    setenv("HOME", root.constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_VIDEOS_DIR", (root + "/Videos").constData(), 1);
    setenv("XDG_PICTURES_DIR", (root + "/Pictures").constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
