#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vexa::test {

// One run of the editor binary on the offscreen platform, with HOME and the XDG
// folders inside `home` and the working directory there too.
struct EditorRun {
    bool finished = false;
    int exitCode = -1;
    QStringList lines; // standard output, one report each
    QString errors;    // standard error
};

EditorRun runEditor(const QTemporaryDir& home, const QStringList& arguments, int timeoutMs = 60000);

// The same editor started and left running, for tests that watch what it writes.
std::unique_ptr<QProcess> startEditor(const QTemporaryDir& home, const QStringList& arguments);

} // namespace vexa::test
