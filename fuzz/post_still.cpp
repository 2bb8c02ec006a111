// A post's still as kept in the cache folder, read back through the
// application's own code: nothing escapes, and a still that is used is one the
// cache could have written (within 640×640). What is not used is decoded from
// the video again: here a video that is none, so there is no still.
#include "app/Core/PostStills.h"
#include "support/FuzzContract.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    // A "video" of its own for each input: stills are kept in memory by the
    // video's path, size and time, so a new one is read from the cache folder.
    static int inputs = 0;
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("video.mp4"));
    QFile placeholder(video);
    if (!placeholder.open(QIODevice::WriteOnly)) return 0;
    placeholder.write(QByteArray::number(++inputs));
    placeholder.close();
    const QString kept = *app::PostStills::keptFile(video);
    QFile still(kept);
    if (!still.open(QIODevice::WriteOnly)) return 0;
    still.write(reinterpret_cast<const char*>(data), qint64(size));
    still.close();
    fuzz::expectOnly<>([&] {
        if (const auto read = app::PostStills::read(video))
            fuzz::check(read->width() <= 640 && read->height() <= 640, "a still within 640×640");
    });
    QFile::remove(kept);
    return 0;
}
