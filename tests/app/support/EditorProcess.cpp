#include "EditorProcess.h"

#include <QProcess>

namespace vexa::test {

std::unique_ptr<QProcess> startEditor(const QTemporaryDir& home, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.insert("XDG_VIDEOS_DIR", home.filePath("Videos"));
    environment.insert("XDG_PICTURES_DIR", home.filePath("Pictures"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(home.path());
    process->start(QStringLiteral(VEXA_EDITOR_PATH), arguments);
    return process;
}

EditorRun runEditor(const QTemporaryDir& home, const QStringList& arguments, int timeoutMs) {
    const auto started = startEditor(home, arguments);
    QProcess& process = *started;
    EditorRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace vexa::test
