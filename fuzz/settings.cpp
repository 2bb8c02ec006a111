// The settings file as the editor reads it at start, through the application's
// own code: nothing escapes, and a file that reads is written back (with what
// reading it changed) as a file that reads again, to the same bikes and looks.
// A file that does not read is kept aside, one read to a list's most or with
// a name cut is kept whole; neither is lost.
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
        if (settings.defaults().wasUnreadable()) {
            fuzz::check(QFileInfo::exists(file + QStringLiteral(".unreadable")),
                        "an unreadable file is kept");
            return;
        }
        // What reads but not whole (a list read to its most, a name cut) is
        // kept whole before it is written over.
        if (!settings.startNotice().isEmpty())
            fuzz::check(QFileInfo::exists(file + QStringLiteral(".whole")), "a cut file is kept whole");
        fuzz::check(settings.flush(), "settings that read are written");
        app::AppSettings again(file);
        fuzz::check(!again.defaults().wasUnreadable(), "the written file reads back");
        fuzz::check(again.bikes() == settings.bikes() && again.savedLooks() == settings.savedLooks(),
                    "the same bikes and looks read back");
    });
    // Many inputs share the one file name, and so its copies.
    const QFileInfo input(file);
    const QStringList copies{input.fileName() + QStringLiteral(".unreadable*"),
                             input.fileName() + QStringLiteral(".whole*")};
    for (const QString& kept : input.dir().entryList(copies))
        QFile::remove(input.dir().filePath(kept));
    return 0;
}
