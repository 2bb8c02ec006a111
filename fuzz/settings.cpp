// The settings file as the editor reads it at start, through the application's
// own code: nothing escapes, and a file that reads is written back (with what
// reading it changed) as a file that reads again, to the same bikes and looks.
// A file that does not read is kept aside, never lost.
#include "app/Core/AppSettings.h"
#include "support/FuzzContract.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa;
    const QString file = QString::fromStdString(fuzz::inputFile(std::span(data, size), ".json").string());
    fuzz::expectOnly<>([&] {
        app::AppSettings settings(file);
        if (!settings.startNotice().isEmpty()) {
            fuzz::check(QFileInfo::exists(file + QStringLiteral(".unreadable")),
                        "an unreadable file is kept");
            return;
        }
        fuzz::check(settings.flush(), "settings that read are written");
        const app::AppSettings again(file);
        fuzz::check(again.startNotice().isEmpty(), "the written file reads back");
        fuzz::check(again.bikes() == settings.bikes() && again.savedLooks() == settings.savedLooks(),
                    "the same bikes and looks read back");
    });
    // Many inputs share the one file name.
    const QFileInfo input(file);
    for (const QString& kept : input.dir().entryList({input.fileName() + QStringLiteral(".unreadable*")}))
        QFile::remove(input.dir().filePath(kept));
    return 0;
}
